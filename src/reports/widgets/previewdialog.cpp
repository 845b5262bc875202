/*
 * Shows a prepared report in a print preview and lets the user print it, change its page or save
 * it to a file. The member printer holds the current page layout: the preview paints on it, page
 * setup edits it, and Print copies the layout to a second printer made for the chosen device. Both
 * exports end in WriteAndTell, one with a path picked in a dialog and the other with a generated
 * one, and the extension of the path goes with it to the report. A ReportError raised while
 * painting or writing is caught here and told to the user.
 */
#include "reports/widgets/previewdialog.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The extension is kept without its dot and in lower case: it labels the menu entry, finds the
// format again in Export and ends the suggested file name.
struct ExportFormat {
    QString extension;
    QString filter;
};

const QList<ExportFormat> &ExportFormats()
{
    // A single static list, so iterators taken from separate calls belong together, as the search
    // in Export needs. The menu shows the formats in this order.
    static const QList<ExportFormat> formats{
        {QStringLiteral("pdf"), QStringLiteral("Документ PDF (*.pdf)")},
        {QStringLiteral("odt"), QStringLiteral("Текстовый документ ODF (*.odt)")},
        {QStringLiteral("ods"), QStringLiteral("Электронная таблица ODF (*.ods)")},
        {QStringLiteral("docx"), QStringLiteral("Документ Word (*.docx)")},
        {QStringLiteral("xlsx"), QStringLiteral("Книга Excel (*.xlsx)")},
        {QStringLiteral("html"), QStringLiteral("Веб-страница HTML (*.html)")},
    };
    return formats;
}

// The quick export writes the format every computer can open and print as it is.
const QString QuickExportExtension = QStringLiteral("pdf");

const QString NoPrinterMessage = QStringLiteral(
    "В системе не установлен ни один принтер. Установите принтер или сохраните отчет в файл кнопкой «Экспорт».");

// A report's name as a file name: the characters Windows refuses in names become "_".
QString FileNameOf(const QString &title)
{
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    // "A/B: 1" becomes "A_B_ 1". Spaces are trimmed after the replacement, so a title of nothing
    // but spaces ends up empty and gets the general name below.
    const QString name = QString(title).replace(refused, QStringLiteral("_")).trimmed();
    return name.isEmpty() ? QStringLiteral("Отчет") : name;
}

} // namespace

PreviewDialog::PreviewDialog(PreparedReport report, PreviewContext context, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_context(std::move(context)), m_pageNumber(new QLabel(this))
{
    // From here on the title comes from the member, because the parameter has been moved from.
    setWindowTitle(m_report.Title().isEmpty() ? QStringLiteral("Просмотр отчета") : m_report.Title());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_printer.setDocName(m_report.Title());
    // The printer gets the report's paper before the preview is created on it, so the first pages
    // are already laid out on the right size.
    m_printer.setPageLayout(m_report.PageLayout());
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    // The preview does not draw the report itself: it asks for the pages through this signal
    // whenever it has to build them, first and after each update.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PreviewDialog::PaintOn);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewDialog::ShowPageNumber);
    // The zoom and paging actions are connected to m_preview, so the preview must exist by now.
    // The call also creates m_toolBar, which the layout below takes.
    CreateToolBar();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_preview);
    resize(1000, 800);
}

// The preview's pages belong to the printer, which as a member outlives the body of this destructor
// but not the deletion of the children that follows it.
PreviewDialog::~PreviewDialog()
{
    delete m_preview;
}

// Appends to m_toolBar, so the order of the calls is the order of the buttons, and the toolbar has
// to be created first.
QAction *PreviewDialog::AddAction(const QString &caption, const QString &toolTip, const QString &themeIcon,
                                  int fallbackIcon)
{
    // Windows has no icon theme: the style's own icons stand in there.
    const QIcon icon = QIcon::fromTheme(themeIcon, style()->standardIcon(QStyle::StandardPixmap(fallbackIcon)));
    QAction *action = m_toolBar->addAction(icon, caption);
    action->setToolTip(toolTip);
    return action;
}

// The actions a user looks for first (print, export, close) come first, so that a narrow window
// hides the paging buttons before them.
void PreviewDialog::CreateToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));

    QAction *print = AddAction(QStringLiteral("Печать"), QStringLiteral("Печать на принтере"),
                               QStringLiteral("document-print"), QStyle::SP_ComputerIcon);
    print->setObjectName(QStringLiteral("actPrint"));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &PreviewDialog::Print);

    QAction *exportAction = AddAction(QStringLiteral("Экспорт"), QStringLiteral("Сохранить отчет в файл"),
                                      QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton);
    exportAction->setObjectName(QStringLiteral("actExport"));
    auto *formats = new QMenu(this);
    // Each entry keeps its own copy of the format, and choosing it hands Export an extension that
    // is certain to be in the list.
    for (const ExportFormat &format : ExportFormats())
        formats->addAction(format.extension.toUpper(), this, [this, format] { Export(format.extension); });
    exportAction->setMenu(formats);
    // The export action has only a menu and no handler of its own, so the button opens the menu at
    // once instead of waiting for a long press.
    if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(exportAction)))
        button->setPopupMode(QToolButton::InstantPopup);

    QAction *quick = AddAction(QStringLiteral("Быстрый экспорт"),
                               QStringLiteral("Сохранить отчет в PDF в папку экспорта под его названием и датой"),
                               QStringLiteral("document-save"), QStyle::SP_DriveHDIcon);
    quick->setObjectName(QStringLiteral("actQuickExport"));
    connect(quick, &QAction::triggered, this, &PreviewDialog::QuickExport);

    QAction *close = AddAction(QStringLiteral("Закрыть"), QStringLiteral("Закрыть просмотр"),
                               QStringLiteral("window-close"), QStyle::SP_DialogCloseButton);
    close->setObjectName(QStringLiteral("actClose"));
    connect(close, &QAction::triggered, this, &QDialog::accept);
    m_toolBar->addSeparator();

    connect(AddAction(QStringLiteral("Страница"), QStringLiteral("Параметры страницы"),
                      QStringLiteral("document-properties"), QStyle::SP_FileDialogDetailedView),
            &QAction::triggered, this, &PreviewDialog::PageSetup);
    // With the preview as context, this connection and the ones below end when the destructor
    // deletes it, although the toolbar and its actions live a little longer.
    connect(AddAction(QStringLiteral("Крупнее"), QStringLiteral("Увеличить"), QStringLiteral("zoom-in"),
                      QStyle::SP_ArrowUp),
            &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    connect(AddAction(QStringLiteral("Мельче"), QStringLiteral("Уменьшить"), QStringLiteral("zoom-out"),
                      QStyle::SP_ArrowDown),
            &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    connect(AddAction(QStringLiteral("По ширине"), QStringLiteral("По ширине окна"), QStringLiteral("zoom-fit-width"),
                      QStyle::SP_TitleBarMaxButton),
            &QAction::triggered, m_preview, &QPrintPreviewWidget::fitToWidth);
    connect(AddAction(QStringLiteral("Целиком"), QStringLiteral("Страница целиком"), QStringLiteral("zoom-fit-best"),
                      QStyle::SP_TitleBarNormalButton),
            &QAction::triggered, m_preview, &QPrintPreviewWidget::fitInView);
    m_toolBar->addSeparator();

    // Pages are counted from 1. On the first page this asks for page 0, and the widget ignores
    // numbers outside its range, as it does for a step past the last page.
    connect(AddAction(QStringLiteral("Назад"), QStringLiteral("Предыдущая страница"), QStringLiteral("go-previous"),
                      QStyle::SP_ArrowBack),
            &QAction::triggered, m_preview, [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    // Added between the two paging actions, so the number stands between their buttons.
    m_toolBar->addWidget(m_pageNumber);
    connect(AddAction(QStringLiteral("Вперед"), QStringLiteral("Следующая страница"), QStringLiteral("go-next"),
                      QStyle::SP_ArrowForward),
            &QAction::triggered, m_preview, [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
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

// Prints through the system's print service on the printer the user picks. The paper, orientation
// and margins stay the report's (or what page setup made of them), whatever the printer's defaults.
void PreviewDialog::Print()
{
    // Checked before the dialog opens, because without a printer there is nothing to choose in it;
    // the message points to the export instead.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        m_context.notify(NoPrinterMessage, true, {});
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report.Title());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Applied after the dialog, since choosing a printer there can bring in that printer's own
    // paper and margins. The layout comes from the preview's printer and so includes what page
    // setup changed.
    const QPageLayout layout = m_printer.pageLayout();
    printer.setPageSize(layout.pageSize());
    printer.setPageOrientation(layout.orientation());
    // The margins come last because they are checked against the paper and orientation already
    // set. They are passed with their units, so no conversion is needed.
    printer.setPageMargins(layout.margins(), layout.units());
    try {
        // The same Paint fills the preview, so the printed pages follow the same drawing code,
        // here at the resolution of the chosen printer.
        m_report.Paint(printer);
        m_context.notify(
            QStringLiteral("Отчет «%1» отправлен на принтер «%2»").arg(m_report.Title(), printer.printerName()), false,
            {});
    } catch (const ReportError &error) {
        m_context.notify(error.Message(), true, {});
    }
}

void PreviewDialog::PageSetup()
{
    // The dialog edits the preview's printer directly. Updating the preview makes it request its
    // pages again through PaintOn, and a later Print reads the same layout.
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_preview->updatePreview();
}

void PreviewDialog::Export(const QString &extension)
{
    // The extension must be one of ExportFormats(), since the format found is used for the filter
    // without a further check; the export menu passes no others.
    const auto format = std::find_if(ExportFormats().begin(), ExportFormats().end(),
                                     [&](const ExportFormat &f) { return f.extension == extension; });
    const QString suggested = QDir(m_context.exportFolder).filePath(FileNameOf(m_report.Title()) + u'.' + extension);
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в %1").arg(extension.toUpper()),
                                                suggested, format->filter);
    if (path.isEmpty())
        return;
    // A dot in the name can look like an extension: for pdf, "Report.v2" has the suffix "v2" and
    // becomes "Report.v2.pdf", while "Report.PDF" stays as it is. The file's type thus always
    // matches the menu entry, whatever was typed.
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        path += u'.' + extension;
    WriteAndTell(path);
}

QString PreviewDialog::QuickExportPath(const QString &folder, const QString &title, const QDate &day)
{
    // The title is cleaned before it is joined to the folder, otherwise a slash in it would point
    // into another folder.
    const QString stem = QDir(folder).filePath(FileNameOf(title) + u' ' + day.toString(QStringLiteral("dd.MM.yyyy")));
    QString path = stem + u'.' + QuickExportExtension;
    // The file without a number counts as the first, so numbering starts at 2. If "Plan
    // 05.03.2024.pdf" exists the next is "Plan 05.03.2024 (2).pdf", then "(3)", and an earlier
    // export keeps its file.
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = QStringLiteral("%1 (%2).%3").arg(stem).arg(number).arg(QuickExportExtension);
    return path;
}

void PreviewDialog::QuickExport()
{
    // No dialog is shown on this way, so the folder may not exist yet. mkpath creates missing
    // parents too and succeeds when the folder is already there.
    if (!QDir().mkpath(m_context.exportFolder)) {
        m_context.notify(QStringLiteral("Не удалось создать папку экспорта %1")
                             .arg(QDir::toNativeSeparators(m_context.exportFolder)),
                         true, {});
        return;
    }
    WriteAndTell(QuickExportPath(m_context.exportFolder, m_report.Title(), QDate::currentDate()));
}

void PreviewDialog::WriteAndTell(const QString &path)
{
    try {
        // Both callers pass a path that already ends in the wanted extension, which is all that
        // tells the report the format.
        m_report.WriteByExtension(path);
        // The path goes along only on success; a failure is reported with the error flag set and
        // no file.
        m_context.notify(QStringLiteral("Отчет сохранен в файл %1").arg(QDir::toNativeSeparators(path)), false, path);
    } catch (const ReportError &error) {
        m_context.notify(error.Message(), true, {});
    }
}

void PreviewDialog::ShowPageNumber()
{
    // Runs on each change of the preview, not just on paging, because a new page setup can change
    // the number of pages as well.
    m_pageNumber->setText(
        QStringLiteral(" Страница %1 из %2 ").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

void RegisterReportTemplates()
{
    // When resources are linked in from a static library, the linker may leave out their automatic
    // registration, so they are registered by this call, which has to come before a template is
    // read from them. The macro declares a function and therefore must stand outside any
    // namespace.
    Q_INIT_RESOURCE(reports);
}
