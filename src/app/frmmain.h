#pragma once
// The main window: the pages, the menu, the bottom button bar with the save dispatch, the caption
// and the start-up sequence of the installation.
#include "app/dialogs.h"
#include "app/installation.h"
#include "records/diagnosisdraft.h"
#include "records/editstate.h"
#include "records/studentedit.h"
#include "reports/printedform.h"
#include "reports/reportdata.h"
#include "storage/generaldata.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmMain;
}
class ConnectionPage;
class DiagnosisPage;
class GeneralDataPage;
class MoPage;
class QComboBox;
class NotificationStack;
struct PreviewContext;
class QAction;
class QTabWidget;
class RosterPicker;
class StudentForm;
class StudentListPage;
class StudentValidator;

// Page indexes of pcMain; ShowPage takes them as page types.
enum PageIndex { piMO, piList, piVrach1, piVrach2, piDates, piDS, piOptions, piConnection, piAnketa, PageCount };

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs the start-up sequence in the program folder given by --dir (empty: the usual choice).
    TfrmMain(Installation &installation, Dialogs &dialogs, const QString &programFolder = {},
             QWidget *parent = nullptr);
    ~TfrmMain() override;

    void ShowPage(int pageType, bool browse);
    void ShowNotification(const QString &text, NotificationKind kind = NotificationKind::Information,
                          int displayTimeMs = 2000, bool openWorkbook = false);
    // Names the chosen МО, or says that none is chosen, and the number of listed students.
    void UpdateCaption();

    NotificationStack *Notifications() const { return m_notifications.get(); }
    QTabWidget *Pages() const;
    TEditState EditState() const { return m_editState; }
    // False when a start-up step failed; the window then stays in the state reached.
    bool StartedUp() const { return m_startedUp; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void btnSaveClick();
    void btnCancelClick();
    void miInstructionClick();
    void miAboutClick();
    void miConnectionSettingClick();
    void tsConnectionShow();
    void btnChangeConnectionClick(ConnectionType type);
    void SelectConnection(ConnectionMode mode);
    void SelectMO();
    void miGlobalDataClick();
    void cbbMOChange();
    void SetOptionToCheckbox();
    void miColorGridClick();
    void miCheckUpdatesClick();
    // student list and examination form
    void btnAddPatientClick();
    void btnEditPatientClick();
    void btnDeletePatientClick();
    void btnSchetClick();
    void btnSearchClick();
    void dgPatientsDblClick();
    void cbDontPassClick(bool dontPass);
    // reports
    void miCardClick();
    void N13Click();
    // exchange
    void N1Click();
    void N2Click();
    void N4Click();
    void N5Click();

private:
    void FormCreate(const QString &programFolder);
    void createPages();
    void wireMenu();
    // A data-processing centre's installation: the "ЦОД" menu and the four statutory forms.
    void showCentreMenus();
    void onAction(const char *name, void (TfrmMain::*handler)());
    void onPageShown(int index);
    QAction *action(const char *name) const;
    // Runs a handler; a failure is reported as an error notification instead of escaping the loop.
    void guarded(const std::function<void()> &work);
    // Opens a document with the desktop's application; a failure is told in a message box that
    // names the file and where it is, so the user can open it by hand.
    void OpenDocument(const QString &path);
    void saveConnectionPage();
    // МО choice, options and general data
    void FillMOList();
    void RestoreSelectedMO();
    // Makes the МО the box shows the current record, or none when the box shows none.
    void TakeChosenMO();
    void LoadDisplayOptions();
    void applyTints();
    void CheckUpdates(bool fromMenu);
    void SaveConfig();
    void saveMOPage();
    void saveGeneralDataPage();
    void LoadGeneralData();
    // Each tells the user how its write ended and answers whether it happened.
    bool SaveGeneralData(bool replaceAll = false);
    void showGeneralData(const GeneralData &values);
    bool resolveGeneralDataConflict(const GeneralData &mine, bool replaceAll);
    bool UpdateStudentsMO();
    void FillComboFromColumn(QComboBox *box);
    void FillInputAssistLists();
    qint64 currentMoId() const;
    QString currentMOName() const;
    std::function<void(const QString &, NotificationKind, int)> exchangeNotify();
    StorageClient &client() const { return m_installation.Client(); }
    void reopenConnection(ConnectionType type);
    void FillStudentList();
    void RefreshCurrentStudent();
    void SaveStudent();
    void ClearStudentForm(bool withPersonalData);
    void saveStudentPage();
    void connectStudentControls();
    void tsListShow();
    void tsDatesShow();
    void setRowButtonsEnabled(bool enabled);
    // Prints a report of the selected student; refuses on an empty list.
    void printForm(const PrintedForm &form);
    void wireFormMenus();
    // The page "Ход диспансеризации" from the menus "Отчеты МО" and "ЦОД": one at a time.
    void wireCampaignMenus();
    void showCampaign();
    // institutions' lists: their import, the students examined from them, who is missing, duplicates
    void wireRoster();
    void miRosterImportClick();
    void miRosterMissingClick();
    void miDuplicatesClick();
    void fillFromRoster(const TSQLRosters &entry);
    // For a new student examined from a list, the link of his entry, written with his row.
    QList<SqlStatement> rosterLink() const;
    // The student open in the form, and saves that keep what the user typed: written only over
    // the row as the form read it, told and asked when another computer changed or deleted it,
    // kept in the form and in a draft file when the write fails.
    void openStudentForm(const StudentEdit &edit, const TSQLPatients &shown, const DiagnosisDraft &diagnoses = {});
    void showInForm(const TSQLPatients &student);
    QStringList formShown() const;
    bool formHoldsTyping() const;
    // One write of the student with the diagnoses a healthy student loses and the condition that
    // none but those is his; the form stays open with the typing unless it succeeds.
    void writeStudent(const TSQLPatients &student, const QList<SqlStatement> &dropped, const SqlStatement &condition);
    void studentSaved(bool added);
    void studentSaveFailed(const TSQLPatients &student, const std::exception &failure);
    void resolveStudentConflict(const TSQLPatients &mine);
    void offerSavingAsNew(const TSQLPatients &mine);
    void offerDroppingNewDiagnoses(const TSQLPatients &mine);
    bool ask(const QString &text);
    QString draftFile() const;
    // Answers where the draft is, or the reason it could not be kept.
    QString keepDraft(const TSQLPatients &student);
    void discardDraft();
    void offerDraft();
    void closeForm();
    // The list follows the other computers' writes: read again when the database has changed.
    void followOtherComputers();
    void openStudent(qint64 id);
    void announceFile(const QString &text, const QString &path);
    void printStudentReport(const QString &templateResource,
                            const std::function<ReportDataset(StorageClient &, qint64)> &dataset);
    int studentCount() const;
    // The export folder and the notifications of the report previews.
    PreviewContext reportPreviewContext();

    std::unique_ptr<Ui::TfrmMain> ui;
    Installation &m_installation;
    Dialogs &m_dialogs;
    std::unique_ptr<NotificationStack> m_notifications;
    ConnectionPage *m_connectionPage = nullptr;
    StudentListPage *m_listPage = nullptr;
    MoPage *m_moPage = nullptr;
    DiagnosisPage *m_diagnosisPage = nullptr;
    GeneralDataPage *m_generalPage = nullptr;
    TEditState m_editState = esAdding;
    std::unique_ptr<StudentForm> m_form;
    std::unique_ptr<StudentValidator> m_validator;
    std::unique_ptr<TSQLPatients> m_currentStudent; // empty while released
    std::optional<TSQLMO> m_currentMO; // the МО the user chose and saved; empty before a choice
    bool m_startedUp = false;
    // At a data-processing centre's installation, whose database is the merged region's: the
    // organisation its forms name. Read once at start, as the centre's menus are.
    std::optional<CentreOrganisation> m_centre;
    bool m_inputAssistListsFilled = false;
    RosterPicker *m_rosterPicker = nullptr;
    std::optional<StudentEdit> m_edit; // the student open in the form
    QStringList m_shownAtOpen; // what the form showed when he was opened
    std::optional<qint64> m_listVersion; // the database's data version the list was read at
    int m_ticksWithoutConnection = 0;
    GeneralData m_generalShown; // the general data as the page was last loaded or saved
};
