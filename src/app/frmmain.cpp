/*
 * Drives the main window: one tab widget holds the student list, the pages of a student's data and
 * the settings pages, and ShowPage decides which tabs are seen and which buttons work. The
 * constructor builds the controls and wires the menu by object name, then FormCreate runs the
 * start-up as a list of steps that stops at the first failure. Page changes and saving go through
 * guarded, which turns an exception into a notification. Saving is chosen by the page that is
 * current.
 */
#include "app/frmmain.h"

#include "app/aboutdialog.h"
#include "app/cancelkey.h"
#include "app/mainmenu.h"
#include "app/notifications.h"
#include "app/windowgeometry.h"
#include "platform/keyboardlayout.h"
#include "platform/shell.h"
#include "records/widgets/anketapage.h"
#include "records/widgets/datespage.h"
#include "records/widgets/diagnosispage.h"
#include "records/widgets/examinationpage.h"
#include "records/widgets/keyfilterinstaller.h"
#include "records/widgets/personalpage.h"
#include "records/widgets/studentform.h"
#include "records/widgets/studentlistpage.h"
#include "records/widgets/studentvalidator.h"
#include "storage/installationdata.h"
#include "storage/widgets/connectionpage.h"
#include "storage/widgets/generaldatapage.h"
#include "storage/widgets/mopage.h"
#include "ui_frmmain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>

namespace {

// Indexed by the page constants, so the order here, in PageNames and in the `pages` array of
// createPages must stay the same.
const char *const PageCaptions[PageCount] = {"Выбор МО",     "Списки подростков",      "Данные по подростку",
                                             "Обследование", "Даты осмотра и причины", "Диагноз",
                                             "Общие данные", "Настройки соединения",   "Анамнестическая анкета"};
const char *const PageNames[PageCount] = {"tsMO", "tsList",    "tsVrach1",     "tsVrach2", "tsDates",
                                          "tsDS", "tsOptions", "tsConnection", "tsAnketa"};

// Pages shown alone, as settings pages, rather than as part of the list or the form.
bool isSettingsPage(int page)
{
    return page == piMO || page == piOptions || page == piConnection;
}

// Tabs visible for a browse or edit page type: the list while browsing, the data pages while editing.
bool tabVisible(int tab, bool browse)
{
    if (isSettingsPage(tab))
        return false;
    // With `browse` true just the list shows; with it false the five pages of a student's data do.
    return tab == piList ? browse : !browse;
}

} // namespace

TfrmMain::TfrmMain(Installation &installation, Dialogs &dialogs, const QString &programFolder, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()), m_installation(installation), m_dialogs(dialogs)
{
    ui->setupUi(this);
    // The menu has to exist before wireMenu, which finds its actions by name, and the tabs before
    // StudentForm and StudentValidator receive the tab widget.
    BuildMainMenu(ui->mnuMain, this);
    createPages();
    m_form = std::make_unique<StudentForm>(ui->pcMain);
    m_validator = std::make_unique<StudentValidator>(ui->pcMain);
    wireMenu();
    connectStudentControls();
    wireRoster();
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmMain::btnSaveClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
    // "Отменить" is the window's cancel button: Esc presses it while it is enabled.
    InstallCancelKey(this, ui->btnCancel);
    RestoreWindowGeometry(this);
    // Comes last, because its steps use the pages, the validator and the menu made above.
    FormCreate(programFolder);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Typing not saved outlives the window; the next start offers it.
    if (formHoldsTyping()) {
        // Works on a copy of the record the edit was opened with, into which Save puts the form's
        // contents. The anketa is encoded separately by its own page.
        TSQLPatients student = m_edit->Opened();
        m_form->Save(student);
        student.Anketa = findChild<AnketaPage *>()->EncodeAnketa();
        keepDraft(student);
    }
    SaveWindowGeometry(this);
    QMainWindow::closeEvent(event);
}

QTabWidget *TfrmMain::Pages() const
{
    return ui->pcMain;
}

void TfrmMain::createPages()
{
    m_connectionPage = new ConnectionPage;
    m_listPage = new StudentListPage;
    m_moPage = new MoPage;
    m_generalPage = new GeneralDataPage;
    // The page gets a function rather than a client, as the pages are made before FormCreate opens
    // the connection.
    m_diagnosisPage =
        new DiagnosisPage([this]() -> StorageClient & { return client(); },
                          [this](const QString &text, NotificationKind kind) { ShowNotification(text, kind); });
    QWidget *pages[PageCount] = {m_moPage,        m_listPage,    new PersonalPage, new ExaminationPage, new DatesPage,
                                 m_diagnosisPage, m_generalPage, m_connectionPage, new AnketaPage};
    for (int i = 0; i < PageCount; ++i)
        ui->pcMain->addTab(pages[i], QString::fromUtf8(PageCaptions[i]));
    // Connected after the tabs are added, since adding the first one already emits currentChanged
    // and would run onPageShown before the start-up.
    connect(ui->pcMain, &QTabWidget::currentChanged, this, &TfrmMain::onPageShown);
    connect(m_connectionPage, &ConnectionPage::typeChosen, this, &TfrmMain::btnChangeConnectionClick);
    connect(m_connectionPage, &ConnectionPage::modeChosen, this, &TfrmMain::SelectConnection);
    connect(m_moPage, &MoPage::moChanged, this, &TfrmMain::cbbMOChange);
    // `activated` comes only from a choice of the user, so filling or setting this box in code
    // does not reach cbbMOChange.
    connect(m_generalPage->HospitalBox(), &QComboBox::activated, this, &TfrmMain::cbbMOChange);
}

QAction *TfrmMain::action(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void TfrmMain::onAction(const char *name, void (TfrmMain::*handler)())
{
    // A name with no action in the window is passed over without an error.
    if (QAction *item = action(name))
        connect(item, &QAction::triggered, this, handler);
}

void TfrmMain::wireMenu()
{
    onAction("miInstruction", &TfrmMain::miInstructionClick);
    onAction("miAbout", &TfrmMain::miAboutClick);
    onAction("miConnectionSetting", &TfrmMain::miConnectionSettingClick);
    onAction("miSelectMO", &TfrmMain::SelectMO);
    onAction("miGlobalData", &TfrmMain::miGlobalDataClick);
    onAction("miShortAnketa", &TfrmMain::SetOptionToCheckbox);
    onAction("miMergeDate", &TfrmMain::SetOptionToCheckbox);
    for (const char *name : {"miColorVTPom", "miColorNoSchet", "miColorGridZebra"})
        onAction(name, &TfrmMain::miColorGridClick);
    onAction("miCheckUpdates", &TfrmMain::miCheckUpdatesClick);
    onAction("miCard", &TfrmMain::miCardClick);
    onAction("N13", &TfrmMain::N13Click);
    wireFormMenus();
    wireCampaignMenus();
    onAction("N1", &TfrmMain::N1Click);
    onAction("N2", &TfrmMain::N2Click);
    onAction("N4", &TfrmMain::N4Click);
    onAction("N5", &TfrmMain::N5Click);
}

void TfrmMain::FormCreate(const QString &programFolder)
{
    // Each step may fail; the sequence then stops there with the step's message and the window
    // stays usable in the state reached.
    const QList<std::function<void()>> steps{
        [&] { m_installation.InitializePaths(programFolder); },
        [&] { AttachKeyFilters(ui->pcMain); },
        [&] {
            // Needs the export folder, so it follows InitializePaths; until it has run,
            // ShowNotification shows nothing.
            m_notifications = std::make_unique<NotificationStack>(m_installation.Paths().Folder(TPathDir::pdExport),
                                                                  [this](const QString &path) { OpenDocument(path); });
        },
        [&] {
            const QString folder = m_installation.Paths().ProgramFolder();
            findChild<PersonalPage *>()->setInstitutions(Institutions(folder));
            m_generalPage->SetHospitals(ContractedHospitalChoices(folder));
            m_centre = CentreOrganisationOf(folder);
            if (m_centre)
                showCentreMenus();
        },
        [&] { m_installation.LoadConfig(); },
        [&] {
            m_installation.OpenConnection([this](const QString &text, NotificationKind kind) {
                ShowNotification(text, kind, ExchangeNotice::LongMs);
            });
            m_connectionPage->ShowServerKey(m_installation.Storage().TakeNewServerKey());
        },
        [&] { FillMOList(); },
        [&] { RestoreSelectedMO(); },
        [&] { CheckUpdates(false); },
        [&] { LoadDisplayOptions(); },
        [&] { FillStudentList(); },
        [&] {
            // No current entry after RestoreSelectedMO means an MO has yet to be chosen, so the
            // window opens on that choice instead of on the list.
            if (m_moPage->MOBox()->currentIndex() < 0) {
                SelectMO();
            } else {
                UpdateCaption();
                ShowPage(piList, true);
            }
        },
        [&] { ClearStudentForm(true); },
        [&] { m_editState = esEditing; },
        [&] { RightJustifyMenu(ui->mnuMain, findChild<QMenu *>(QStringLiteral("miHelpMenu"))); },
        [&] { SwitchKeyboardLayout(LanguageRussian); },
    };
    // Done before the steps, so that a failure in the first of them still leaves the window on the
    // list page.
    ShowPage(piList, true);
    for (const auto &step : steps) {
        try {
            step();
        } catch (const std::exception &e) {
            // A message box and not a notification, as the step that failed may come before the
            // notification stack exists.
            m_dialogs.ShowError(this, QString::fromUtf8(e.what()));
            return;
        }
    }
    // Reached only when every step succeeded; an early return skips this and the offer of the
    // draft.
    m_startedUp = true;
    guarded([&] { offerDraft(); });
}

void TfrmMain::showCentreMenus()
{
    findChild<QMenu *>(QStringLiteral("mnuCOD"))->setEnabled(true);
    for (const char *name : {"miPril3", "miPril4", "miPril5", "miPril2"}) {
        // action() answers null for an unknown name, so these four must exist in the menu.
        action(name)->setVisible(true);
        action(name)->setEnabled(true);
    }
}

void TfrmMain::guarded(const std::function<void()> &work)
{
    // Exceptions must not leave a slot into Qt's event loop; they end here as an error
    // notification.
    try {
        work();
    } catch (const std::exception &e) {
        ShowNotification(QString::fromUtf8(e.what()), NotificationKind::Error);
    }
}

void TfrmMain::ShowNotification(const QString &text, NotificationKind kind, int displayTimeMs, bool openWorkbook)
{
    if (m_notifications)
        m_notifications->ShowNotification(text, kind, displayTimeMs, openWorkbook);
}

void TfrmMain::ShowPage(int pageType, bool browse)
{
    QTabWidget *pages = ui->pcMain;
    const bool alone = isSettingsPage(pageType);
    // A settings page hides the other tabs whatever `browse` says: ShowPage(piOptions, false)
    // leaves one tab, while ShowPage(piDates, false) leaves the five data pages.
    for (int tab = 0; tab < PageCount; ++tab)
        pages->setTabVisible(tab, alone ? tab == pageType : tabVisible(tab, browse));
    m_validator->ResetFrames();
    // Emits currentChanged, and so runs onPageShown, only when the index differs from the current
    // one; the tab is made visible first.
    pages->setCurrentIndex(pageType);

    // Disabling btnCancel also takes Esc away while browsing, since the shortcut checks the
    // button.
    ui->btnCancel->setEnabled(!browse);
    ui->btnSave->setEnabled(!browse);
    ui->btnSchet->setEnabled(pageType == piList);
    findChild<QPushButton *>(QStringLiteral("btnAddPatient"))->setEnabled(browse);
    for (const char *name : {"miAdd", "miEdit", "miDelete", "miRosterImport", "miRosterMissing", "miDuplicates"})
        action(name)->setEnabled(browse);
    // The row buttons need a student to work on, so an empty list disables them even while
    // browsing.
    setRowButtonsEnabled(browse && studentCount() > 0);
}

void TfrmMain::setRowButtonsEnabled(bool enabled)
{
    for (const char *name : {"btnEditPatient", "btnDeletePatient"})
        findChild<QPushButton *>(QString::fromLatin1(name))->setEnabled(enabled);
}

void TfrmMain::onPageShown(int index)
{
    // Pages are filled when they come into view, so they show what is stored at that moment. A
    // page without a branch here needs nothing on being shown.
    guarded([&] {
        if (index == piConnection)
            tsConnectionShow();
        else if (index == piList)
            tsListShow();
        else if (index == piDates)
            tsDatesShow();
        else if (index == piDS)
            m_diagnosisPage->FillDiagnoses();
        else if (index == piOptions)
            LoadGeneralData();
        else if (index == piMO)
            m_moPage->MOBox()->setFocus();
    });
}

void TfrmMain::UpdateCaption()
{
    const QString moName = m_currentMO ? m_currentMO->Name : QStringLiteral("МО не выбрано");
    setWindowTitle(QStringLiteral("Зорива, версия %1 - %2 | Всего показано записей: %3")
                       .arg(m_installation.DisplayedVersion(), moName)
                       .arg(studentCount()));
}

void TfrmMain::btnSaveClick()
{
    guarded([&] {
        switch (ui->pcMain->currentIndex()) {
        case piMO:
            saveMOPage();
            break;
        case piOptions:
            saveGeneralDataPage();
            break;
        case piConnection:
            saveConnectionPage();
            break;
        // Takes the pages of a student's data, whichever is current. The list does not get here by
        // the button, as ShowPage disables btnSave while browsing.
        default:
            saveStudentPage();
        }
    });
}

void TfrmMain::OpenDocument(const QString &path)
{
    // Serves both the guide and the documents opened from notifications; a failure to open is told
    // in a message box.
    ShellOpen(path, this, [this](const QString &message) { m_dialogs.ShowError(this, message); });
}

void TfrmMain::miInstructionClick()
{
    const QString guide = QStringLiteral("Быстрый старт.doc");
    OpenDocument(QDir(FolderHolding(m_installation.Paths().ProgramFolder(), guide)).filePath(guide));
}

void TfrmMain::miAboutClick()
{
    // exec() is modal, so a dialog on the stack lives as long as it is open.
    TfrmAbout about(this);
    about.exec();
}
