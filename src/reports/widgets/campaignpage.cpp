/*
 * Runs the dialog that reads a season's figures once, draws a tab for each chart and exports or
 * prints the charts on request. The constructor starts the read, on a worker thread if a separate
 * reader can be opened and otherwise from the event loop, and both ways end in ShowFigures or
 * ShowFailure on the window's thread. The figures are then kept, and each redraw, export or print
 * makes its charts anew from them and the deadline chosen at that moment. The actions that need
 * charts stay disabled until the figures have arrived.
 */
#include "reports/widgets/campaignpage.h"

#include "reports/widgets/campaigncharts.h"
#include "storage/storageclient.h"

#include <QAction>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString PageTitle = QStringLiteral("Ход диспансеризации");

// What the worker thread hands back: the figures, or why there are none.
struct ReadOutcome {
    std::optional<CampaignFigures> figures;
    QString failure;
};

ReadOutcome readOutcome(const FormContext &form)
{
    // An exception leaving a thread's function would end the program, so it is turned into text
    // here and travels back as the outcome.
    try {
        return {ReadCampaignFigures(form), {}};
    } catch (const std::exception &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

QString filterOf(const QString &extension)
{
    // For "png" this gives "PNG (*.png)".
    return QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension);
}

} // namespace

CampaignDialog::CampaignDialog(const FormContext &form, CampaignPageContext context, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_toolBar(new QToolBar(this)), m_deadline(new QDateEdit(this)),
      m_stack(new QStackedWidget(this)), m_status(new QLabel(QStringLiteral("Подготовка…"), this)),
      m_tabs(new QTabWidget(this))
{
    setWindowTitle(PageTitle);
    setObjectName(QStringLiteral("dlgCampaign"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_status->setObjectName(QStringLiteral("lblCampaignStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_tabs->setObjectName(QStringLiteral("tabCampaign"));
    m_deadline->setObjectName(QStringLiteral("deDeadline"));
    m_deadline->setCalendarPopup(true);
    m_deadline->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The date is set before dateChanged is connected, so the default does not count as a change
    // by the user.
    m_deadline->setDate(DefaultCampaignDeadline(m_context.today));
    m_deadline->setToolTip(
        QStringLiteral("Дата, к которой нужно выполнить план: по ней считается нужный темп осмотров"));
    connect(m_deadline, &QDateEdit::dateChanged, this, [this] {
        // Before the figures arrive there is nothing to redraw; ShowFigures picks up whatever
        // deadline is set by then.
        if (m_figures)
            ShowCharts();
    });
    // The first widget added is the one a stack shows, so the status stays visible until
    // ShowFigures switches to the tabs.
    m_stack->addWidget(m_status);
    m_stack->addWidget(m_tabs);
    CreateToolBar();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_stack, 1);
    resize(1100, 680);
    // Neither way of reading reports back before the event loop runs, so the caller still has time
    // to connect to prepared() after the constructor returns.
    StartReading(form);
}

// A dialog closed while its figures are read waits for the read, which uses its own client.
CampaignDialog::~CampaignDialog()
{
    // The pointer is set only until the finished handler has run, which clears it and leaves the
    // deletion to deleteLater; the thread is thus never deleted twice. If the handler's call is
    // still queued here, it is dropped together with the dialog.
    if (m_reader) {
        m_reader->wait();
        delete m_reader;
    }
}

void CampaignDialog::AddExportMenu(const QString &caption, const QString &name,
                                   void (CampaignDialog::*exporter)(const QString &))
{
    QAction *action = m_toolBar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), caption);
    action->setObjectName(name);
    auto *formats = new QMenu(this);
    // The handler keeps copies of the extension and the member pointer, because both are gone when
    // the user opens the menu.
    for (const QString &extension : CampaignFileExtensions())
        formats->addAction(extension.toUpper(), this, [this, exporter, extension] { (this->*exporter)(extension); });
    action->setMenu(formats);
    // The action itself has no handler, so a click anywhere on the button must open the menu.
    if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action)))
        button->setPopupMode(QToolButton::InstantPopup);
    m_needCharts << action;
}

void CampaignDialog::CreateToolBar()
{
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AddExportMenu(QStringLiteral("Экспорт графика"), QStringLiteral("actExportChart"), &CampaignDialog::ExportChart);
    AddExportMenu(QStringLiteral("Экспорт страницы"), QStringLiteral("actExportPage"), &CampaignDialog::ExportPage);
    QAction *print = m_toolBar->addAction(style()->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("actPrint"));
    connect(print, &QAction::triggered, this, &CampaignDialog::Print);
    m_needCharts << print;
    // This has to follow the last addition to m_needCharts; an action added later would start
    // enabled. Closing and the deadline are left usable during the read.
    for (QAction *action : m_needCharts)
        action->setEnabled(false);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(QStringLiteral(" План выполнить к: "), this));
    m_toolBar->addWidget(m_deadline);
    m_toolBar->addSeparator();
    QAction *close =
        m_toolBar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("actClose"));
    connect(close, &QAction::triggered, this, &QDialog::close);
}

// The figures are read on a thread of their own with a reader of the database, so the window
// repaints meanwhile. A client that has no reader (a network computer's) reads once the page has
// shown "Подготовка…".
void CampaignDialog::StartReading(const FormContext &form)
{
    std::shared_ptr<StorageClient> reader;
    try {
        reader = form.client.OpenReader();
    } catch (const StorageError &) {
        // read on the window's client below
    }
    // The reader is empty both when OpenReader returned none and when it threw, and the same
    // fallback serves both.
    if (!reader) {
        // A timer of zero fires once control is back in the event loop. With the dialog as its
        // context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this, form] {
            const ReadOutcome outcome = readOutcome(form);
            outcome.figures ? ShowFigures(*outcome.figures) : ShowFailure(outcome.failure);
        });
        return;
    }
    auto outcome = std::make_shared<ReadOutcome>();
    // The thread holds its own share of the reader, which keeps the client alive during the read.
    // The context is rebuilt around that reader from copied fields, so the worker does not use the
    // window's client.
    m_reader = QThread::create([reader, outcome, mo = form.mo, folder = form.programFolder, rows = form.studentListRows,
                                centre = form.centre] {
        *outcome = readOutcome(FormContext{*reader, mo, folder, rows, centre});
    });
    // The dialog as context makes this run on the window's thread, where widgets may be touched.
    // The worker has ended by then, so the outcome needs no lock.
    connect(m_reader, &QThread::finished, this, [this, outcome] {
        // The thread object is the sender of this very signal, so it is deleted later rather than
        // at once.
        m_reader->deleteLater();
        m_reader = nullptr;
        outcome->figures ? ShowFigures(*outcome->figures) : ShowFailure(outcome->failure);
    });
    m_reader->start();
}

void CampaignDialog::ShowFigures(const CampaignFigures &figures)
{
    // Stored first, because ShowCharts gets its charts through Charts(), which is empty without
    // figures.
    m_figures = figures;
    ShowCharts();
    m_stack->setCurrentWidget(m_tabs);
    for (QAction *action : m_needCharts)
        action->setEnabled(true);
    // Set before the signal, so that a slot asking Prepared() already gets true.
    m_prepared = true;
    emit prepared();
}

void CampaignDialog::ShowFailure(const QString &reason)
{
    // The status is still the page on show, so changing its text is enough, and the export and
    // print actions stay disabled.
    m_status->setText(QStringLiteral("Не удалось подготовить графики: %1").arg(reason));
    m_prepared = true;
    emit prepared();
}

// Redrawn whole when the deadline changes: the tab the user looks at stays chosen.
void CampaignDialog::ShowCharts()
{
    // Read before the tabs go, since removing them changes the index. It is -1 on the first
    // drawing, which becomes 0 below.
    const int current = m_tabs->currentIndex();
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        // Removing a tab does not delete its page, so each is deleted here; otherwise every change
        // of the deadline would leave the old charts behind.
        m_tabs->removeTab(0);
        delete page;
    }
    for (const CampaignChart &chart : Charts()) {
        auto *scroll = new QScrollArea(m_tabs);
        // The view is stretched to the window, but not below the minimum height a tall bar chart
        // sets, and from there on the area scrolls.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(CreateCampaignChartView(chart));
        m_tabs->addTab(scroll, chart.title);
    }
    m_tabs->setCurrentIndex(std::max(current, 0));
}

CampaignDates CampaignDialog::Dates() const
{
    return {m_context.today, m_deadline->date()};
}

QList<CampaignChart> CampaignDialog::Charts() const
{
    return m_figures ? MakeCampaignCharts(*m_figures, Dates()) : QList<CampaignChart>{};
}

void CampaignDialog::ExportChart(const QString &extension)
{
    const QList<CampaignChart> charts = Charts();
    const int current = m_tabs->currentIndex();
    // Tabs are added in the order of Charts(), so the tab's index is also the chart's. Without
    // tabs the index is -1 and nothing is exported.
    if (current >= 0 && current < charts.size())
        Export({charts[current]}, PageTitle + QStringLiteral(" — ") + charts[current].title, extension);
}

void CampaignDialog::ExportPage(const QString &extension)
{
    Export(Charts(), PageTitle, extension);
}

void CampaignDialog::Export(const QList<CampaignChart> &charts, const QString &name, const QString &extension)
{
    if (charts.isEmpty())
        return;
    const QString suggested = QDir(m_context.preview.exportFolder).filePath(name + u'.' + extension);
    QString path = m_context.chooseSaveFile(QStringLiteral("Экспорт в %1").arg(extension.toUpper()), suggested,
                                            filterOf(extension));
    if (path.isEmpty())
        return;
    // WriteCampaignCharts chooses the format by the extension, so the name must end in the one
    // picked from the menu. For png, "season.v2" becomes "season.v2.png", while "season.PNG" is
    // kept.
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        path += u'.' + extension;
    try {
        WriteCampaignCharts(charts, path);
        m_context.preview.notify(QStringLiteral("Графики сохранены в файл %1").arg(QDir::toNativeSeparators(path)),
                                 false, path);
    } catch (const std::runtime_error &error) {
        m_context.preview.notify(QString::fromUtf8(error.what()), true, {});
    }
}

// As a report's preview prints: the system's print dialog, a computer without a printer told so.
void CampaignDialog::Print()
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        m_context.preview.notify(QStringLiteral("В системе не установлен ни один принтер. Установите принтер или "
                                                "сохраните графики в файл кнопкой «Экспорт страницы»."),
                                 true, {});
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PageTitle);
    // Only a preset for the dialog: PaintCampaignPages takes the page size from the printer as it
    // is after the user has confirmed.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        PaintCampaignPages(Charts(), printer);
        m_context.preview.notify(
            QStringLiteral("Графики «%1» отправлены на принтер «%2»").arg(PageTitle, printer.printerName()), false, {});
    } catch (const std::runtime_error &error) {
        m_context.preview.notify(QString::fromUtf8(error.what()), true, {});
    }
}
