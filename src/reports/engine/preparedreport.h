#pragma once
// A report with its values filled in, ready to be shown, printed or written to a file. Each page of
// the template becomes a document of its own that starts on a new sheet of paper and flows onto as
// many sheets as it needs; a page footer is printed at the foot of each of them.
#include "reports/engine/documentcontent.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

struct PreparedPage {
    QString content; // HTML of the page body
    QString footer; // HTML of the page footer, empty when the page has none
};

class PreparedReport {
public:
    PreparedReport(QString title, QPageLayout layout, QString style, QList<PreparedPage> pages);

    const QString &Title() const { return m_title; }
    // The title names the files an export proposes; a printout of one person adds whose it is.
    void SetTitle(QString title) { m_title = std::move(title); }
    const QPageLayout &PageLayout() const { return m_layout; }
    qsizetype PageCount() const { return m_pages.size(); }

    // Lays the pages out for the device's paper and paints them, each template page from a new sheet.
    void Paint(QPagedPaintDevice &device) const;

    // A page as one document, footer after the content (the shape the text and sheet writers read).
    std::unique_ptr<QTextDocument> PageDocument(qsizetype page) const;
    // The pages' plain text, a form feed on a line of its own between two pages.
    QString PlainText() const;

    // Each writer writes beside the file and puts it in place only when whole; it throws
    // ReportError when the file cannot be written, an older file of that name staying as it was.
    void WritePdf(const QString &path) const;
    void WriteOdt(const QString &path) const;
    void WriteOds(const QString &path) const;
    void WriteDocx(const QString &path) const;
    void WriteHtml(const QString &path) const;
    void WriteText(const QString &path) const;
    void WriteXlsx(const QString &path) const;
    // Chooses the writer by the extension: .pdf, .odt, .ods, .docx, .html, .txt or .xlsx.
    void WriteByExtension(const QString &path) const;

private:
    std::unique_ptr<QTextDocument> Document(const QString &bodyHtml) const;
    QString Html(const QString &bodyHtml, const QString &pageStyle = {}) const;
    // All pages in one HTML text, each after the first beginning a new sheet.
    QString MergedHtml() const;
    QList<QList<ContentItem>> PageContents() const;

    QString m_title;
    QPageLayout m_layout;
    QString m_style; // HTML of the template's head
    QList<PreparedPage> m_pages;
};
