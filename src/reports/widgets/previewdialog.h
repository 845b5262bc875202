#pragma once
// The preview window of a prepared report: its pages as they will be printed, zoom, page setup,
// printing on the default printer and export to PDF, ODT and XLSX. The report cannot be edited here.
#include "reports/engine/reportengine.h"

#include <QDialog>
#include <QPrinter>

class QLabel;
class QPrintPreviewWidget;
class QToolBar;

class PreviewDialog : public QDialog {
    Q_OBJECT

public:
    explicit PreviewDialog(PreparedReport report, QWidget *parent = nullptr);
    ~PreviewDialog() override;

    QPrintPreviewWidget *Preview() const { return m_preview; }

private:
    QToolBar *CreateToolBar();
    void PaintOn(QPrinter *printer);
    void PageSetup();
    void Export(const QString &caption, const QString &filter, const QString &extension);
    void ShowPageNumber();

    PreparedReport m_report;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget *m_preview;
    QLabel *m_pageNumber;
};

// The report templates live in the window's static library, whose resources are registered by hand.
void RegisterReportTemplates();

// Prepares the template with the datasets and shows it in the modal preview window; a report that
// cannot be prepared throws ReportError before anything is shown.
void ShowReport(QWidget *parent, const QString &templateResource, const ReportDatasets &datasets,
                const QHash<QString, QString> &cells = {});
