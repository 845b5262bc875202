#include "reports/widgets/previewdialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

PreviewDialog::PreviewDialog(PreparedReport report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_pageNumber(new QLabel(this))
{
    setWindowTitle(m_report.Title().isEmpty() ? QStringLiteral("Просмотр отчета") : m_report.Title());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_printer.setDocName(m_report.Title());
    m_printer.setPageLayout(m_report.PageLayout());
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PreviewDialog::PaintOn);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewDialog::ShowPageNumber);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CreateToolBar());
    layout->addWidget(m_preview);
    resize(1000, 800);
}

// The preview's pages belong to the printer, which as a member outlives the body of this destructor
// but not the deletion of the children that follows it.
PreviewDialog::~PreviewDialog()
{
    delete m_preview;
}

QToolBar *PreviewDialog::CreateToolBar()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addAction(QStringLiteral("Печать"), m_preview, qOverload<>(&QPrintPreviewWidget::print));
    toolBar->addAction(QStringLiteral("Параметры страницы"), this, &PreviewDialog::PageSetup);
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("Увеличить"), m_preview, [this] { m_preview->zoomIn(); });
    toolBar->addAction(QStringLiteral("Уменьшить"), m_preview, [this] { m_preview->zoomOut(); });
    toolBar->addAction(QStringLiteral("По ширине"), m_preview, &QPrintPreviewWidget::fitToWidth);
    toolBar->addAction(QStringLiteral("Страница целиком"), m_preview, &QPrintPreviewWidget::fitInView);
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("<<"), m_preview, [this] { m_preview->setCurrentPage(1); });
    toolBar->addAction(QStringLiteral("<"), m_preview, [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    toolBar->addWidget(m_pageNumber);
    toolBar->addAction(QStringLiteral(">"), m_preview, [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    toolBar->addAction(QStringLiteral(">>"), m_preview, [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("Экспорт в PDF"), this,
                       [this] { Export(QStringLiteral("Экспорт в PDF"), QStringLiteral("Документ PDF (*.pdf)"), "pdf"); });
    toolBar->addAction(QStringLiteral("Экспорт в ODT"), this, [this] {
        Export(QStringLiteral("Экспорт в ODT"), QStringLiteral("Текстовый документ ODF (*.odt)"), "odt");
    });
    toolBar->addAction(QStringLiteral("Экспорт в XLSX"), this,
                       [this] { Export(QStringLiteral("Экспорт в XLSX"), QStringLiteral("Книга Excel (*.xlsx)"), "xlsx"); });
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);
    return toolBar;
}

// Signals must not carry exceptions back into Qt; a failure to paint is shown as a message instead.
void PreviewDialog::PaintOn(QPrinter *printer)
{
    try {
        m_report.Paint(*printer);
    } catch (const ReportError &error) {
        QMessageBox::critical(this, windowTitle(), error.Message());
    }
}

void PreviewDialog::PageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_preview->updatePreview();
}

void PreviewDialog::Export(const QString &caption, const QString &filter, const QString &extension)
{
    QString path = QFileDialog::getSaveFileName(this, caption, m_report.Title() + QLatin1Char('.') + extension, filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + extension;
    try {
        m_report.WriteByExtension(path);
    } catch (const ReportError &error) {
        QMessageBox::critical(this, caption, error.Message());
    }
}

void PreviewDialog::ShowPageNumber()
{
    m_pageNumber->setText(
        QStringLiteral(" Страница %1 из %2 ").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

void RegisterReportTemplates()
{
    Q_INIT_RESOURCE(reports);
}

void ShowReport(QWidget *parent, const QString &templateResource, const ReportDatasets &datasets,
                const QHash<QString, QString> &cells)
{
    RegisterReportTemplates();
    PreviewDialog dialog(ReportEngine::Prepare(templateResource, datasets, cells), parent);
    dialog.exec();
}
