#pragma once
// The preview window of a prepared report: its pages as they will be printed, a toolbar of icons
// with short captions for printing through the system's print service, page setup, zoom, paging,
// export to PDF, ODT, ODS, DOCX, XLSX and HTML, and a quick export to the export folder. The report
// cannot be edited here.
#include "reports/engine/reportengine.h"

#include <QDialog>
#include <QPrinter>
#include <functional>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QToolBar;

// What the preview needs from the window that opens it.
struct PreviewContext {
    // Where the quick export writes.
    QString exportFolder;
    // Tells the user how printing or an export went; file, when not empty, is the written file,
    // which the notification opens.
    std::function<void(const QString &text, bool failed, const QString &file)> notify;
};

class PreviewDialog : public QDialog {
    Q_OBJECT

public:
    PreviewDialog(PreparedReport report, PreviewContext context, QWidget *parent = nullptr);
    ~PreviewDialog() override;

    QPrintPreviewWidget *Preview() const { return m_preview; }
    QToolBar *ToolBar() const { return m_toolBar; }

    // The file a quick export on that day writes: the report's name and the date, in the folder,
    // numbered when an earlier export of the day is there.
    static QString QuickExportPath(const QString &folder, const QString &title, const QDate &day);

private:
    void CreateToolBar();
    QAction *AddAction(const QString &caption, const QString &toolTip, const QString &themeIcon, int fallbackIcon);
    void PaintOn(QPrinter *printer);
    void Print();
    void PageSetup();
    void Export(const QString &extension);
    void QuickExport();
    void WriteAndTell(const QString &path);
    void ShowPageNumber();

    PreparedReport m_report;
    PreviewContext m_context;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget *m_preview;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_pageNumber;
};

// The report templates live in the window's static library, whose resources are registered by hand.
void RegisterReportTemplates();
