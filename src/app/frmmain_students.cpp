// The student list and the examination form of the main window.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "records/anketa.h"
#include "records/studentlist.h"
#include "records/studentsearch.h"
#include "records/widgets/anketapage.h"
#include "records/widgets/datespage.h"
#include "records/widgets/diagnosispage.h"
#include "records/widgets/personalpage.h"
#include "records/widgets/radiogroup.h"
#include "records/widgets/studentform.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/studentlistpage.h"
#include "records/widgets/studentvalidator.h"
#include "roster/widgets/rosterpicker.h"
#include "ui_frmmain.h"

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

// How often the list asks whether another computer has written: a change shows within this.
constexpr int ListFollowIntervalMs = 2000;

// The examination pages hidden for a student who did not take the examination.
constexpr int ExaminationOnlyPages[] = {piVrach2, piDates, piDS, piAnketa};

} // namespace

void TfrmMain::connectStudentControls()
{
    m_form->SetClearHook([this] {
        findChild<AnketaPage *>()->Reinitialize();
        m_diagnosisPage->ClearCode();
    });
    auto button = [this](const char *name) { return findChild<QPushButton *>(QString::fromLatin1(name)); };
    connect(button("btnAddPatient"), &QPushButton::clicked, this, &TfrmMain::btnAddPatientClick);
    connect(button("btnEditPatient"), &QPushButton::clicked, this, &TfrmMain::btnEditPatientClick);
    connect(button("btnDeletePatient"), &QPushButton::clicked, this, &TfrmMain::btnDeletePatientClick);
    connect(button("btnSearch"), &QPushButton::clicked, this, &TfrmMain::btnSearchClick);
    connect(m_listPage->SearchBox(), &QLineEdit::returnPressed, this, &TfrmMain::btnSearchClick);
    connect(ui->btnSchet, &QPushButton::clicked, this, &TfrmMain::btnSchetClick);
    connect(m_listPage->Grid(), &StudentGrid::spacePressed, ui->btnSchet, &QPushButton::click);
    connect(m_listPage->Grid(), &StudentGrid::doubleClicked, this, &TfrmMain::dgPatientsDblClick);
    onAction("miAdd", &TfrmMain::btnAddPatientClick);
    onAction("miEdit", &TfrmMain::btnEditPatientClick);
    onAction("miDelete", &TfrmMain::btnDeletePatientClick);
    connect(findChild<PersonalPage *>(), &PersonalPage::dontPassChanged, this, &TfrmMain::cbDontPassClick);
    auto *follow = new QTimer(this);
    follow->setInterval(ListFollowIntervalMs);
    connect(follow, &QTimer::timeout, this, &TfrmMain::followOtherComputers);
    follow->start();
}

int TfrmMain::studentCount() const
{
    return m_listPage->Model()->Table().RowCount();
}

void TfrmMain::FillStudentList()
{
    // Read before the list, so that a write made while the list is read shows at the next look.
    m_listVersion = client().DataVersion();
    // The grid keeps its row number through the reload, so an edited student stays selected.
    m_listPage->Model()->SetTable(QueryStudentList(client()));
    UpdateCaption(); // the count of listed students follows every reload
    // A reload can empty or fill the list after the page switch decided the row buttons.
    if (ui->pcMain->currentIndex() == piList)
        setRowButtonsEnabled(studentCount() > 0);
}

void TfrmMain::RefreshCurrentStudent()
{
    if (m_editState == esAdding)
        return; // the new student's record stays current
    const qint64 id = m_listPage->Grid()->SelectedId();
    if (id == 0)
        return;
    auto student = std::make_unique<TSQLPatients>();
    client().Retrieve(id, *student);
    m_currentStudent = std::move(student);
}

void TfrmMain::tsListShow()
{
    m_listPage->SearchBox()->setFocus();
}

void TfrmMain::tsDatesShow()
{
    findChild<DatesPage *>()->setGynecologistVisible(findChild<RadioGroup *>(QStringLiteral("rgSex"))->itemIndex()
                                                     == 0);
}

void TfrmMain::cbDontPassClick(bool dontPass)
{
    for (int page : ExaminationOnlyPages)
        ui->pcMain->setTabVisible(page, !dontPass && !ui->pcMain->isTabVisible(piList));
    m_validator->ResetFrames();
}

void TfrmMain::ClearStudentForm(bool withPersonalData)
{
    m_form->Clear(withPersonalData);
}

void TfrmMain::btnAddPatientClick()
{
    // A student belongs to the МО the user chose, so without one the choice comes first.
    if (!m_currentMO) {
        SelectMO();
        ShowNotification(QStringLiteral("Сначала выберите МО, к которому относятся студенты"));
        return;
    }
    guarded([&] {
        FillInputAssistLists();
        // Nothing is written yet: the save that completes the student adds him.
        openStudentForm(StudentEdit(), TSQLPatients());
    });
}

void TfrmMain::btnEditPatientClick()
{
    guarded([&] {
        m_editState = esEditing;
        m_rosterPicker->Withdraw();
        FillInputAssistLists();
        const qint64 id = m_listPage->Grid()->SelectedId();
        if (id == 0) { // an empty list: the form opens on what it holds, with nothing to save
            ShowPage(piVrach1, false);
            m_edit.reset();
            m_diagnosisPage->SetStudent(0);
            return;
        }
        std::optional<RowSnapshot> row = RowSnapshot::Read(client(), TSQLPatients::tableInfo(), id);
        if (!row) {
            ShowNotification(QStringLiteral("Студент удалён на другом компьютере"), NotificationKind::Error);
            FillStudentList();
            return;
        }
        const StudentEdit edit(*row);
        openStudentForm(edit, edit.Opened());
    });
}

void TfrmMain::saveStudentPage()
{
    if (m_form->DontPass() || m_validator->ValidateStudent(QDate::currentDate()))
        SaveStudent();
    else
        ShowNotification(QStringLiteral("Все поля должны быть верно заполнены"), NotificationKind::Error);
}

// The save starts from the row as the form opened it, not as it is now: what another computer
// wrote meanwhile is found by the write and shown to the user instead of being overwritten.
void TfrmMain::SaveStudent()
{
    if (!m_edit)
        return;
    TSQLPatients student = m_edit->Opened();
    if (m_currentMO) // before any choice a student keeps the МО he has
        student.MO = int(m_currentMO->ID);
    m_form->Save(student);
    // A student who did not take the examination keeps no questionnaire either.
    student.Anketa = student.DontPass ? DefaultAnketa() : findChild<AnketaPage *>()->EncodeAnketa();
    QList<SqlStatement> dropped;
    SqlStatement condition;
    if (!m_edit->IsNew() && m_diagnosisPage->PracticallyHealthy()) { // a healthy student keeps no diagnosis
        dropped = m_diagnosisPage->ListedDiagnosesDeletion(student.ID);
        if (!dropped.isEmpty())
            condition = m_diagnosisPage->NoDiagnosesButListed(student.ID);
    }
    writeStudent(student, dropped, condition);
}

void TfrmMain::btnCancelClick()
{
    if (formHoldsTyping()
        && !m_dialogs.AskYesNo(this, QStringLiteral("Внимание"), QStringLiteral("Отменить изменения?")))
        return;
    ShowPage(piList, true);
    closeForm();
    discardDraft();
}

void TfrmMain::btnSchetClick()
{
    if (studentCount() == 0)
        return;
    guarded([&] {
        RefreshCurrentStudent();
        if (!m_currentStudent || m_currentStudent->ID == 0 || m_currentStudent->DontPass)
            return;
        // Only the flag is written: the rest of the row may be another computer's newer save.
        const QString flag =
            m_currentStudent->SchetCMO == QStringLiteral("ДА") ? QStringLiteral("НЕТ") : QStringLiteral("ДА");
        client().Execute(QStringLiteral("UPDATE Patients SET SchetCMO=? WHERE ID=?"), {flag, m_currentStudent->ID});
        ShowNotification(QStringLiteral("Сведения о выставлении счетов СМО успешно изменено"));
        FillStudentList();
        m_listPage->Grid()->setFocus();
    });
}

void TfrmMain::btnDeletePatientClick()
{
    if (!m_dialogs.AskYesNo(this, QStringLiteral("Внимание"), QStringLiteral("Удалить запись?")))
        return;
    guarded([&] {
        m_editState = esDeleted;
        m_currentStudent.reset();
        RefreshCurrentStudent();
        const bool found = m_currentStudent && m_currentStudent->ID != 0;
        if (found) {
            // The student's diagnosis rows stay, with Source 0, until a merge clears them.
            client().Delete(TSQLPatients::tableInfo(), m_currentStudent->ID);
            FillStudentList();
        }
        m_currentStudent.reset();
        m_listPage->Grid()->setFocus();
        if (found)
            ShowNotification(QStringLiteral("Запись успешно удалена"));
        if (studentCount() == 0)
            setRowButtonsEnabled(false);
    });
}

void TfrmMain::btnSearchClick()
{
    QLineEdit *box = m_listPage->SearchBox();
    const SearchCondition condition = StudentSearchCondition(box->text());
    if (!condition.valid)
        return;
    guarded([&] {
        TSQLPatients found;
        if (client().Retrieve(condition.where, found, condition.params))
            m_listPage->Grid()->SelectId(found.ID);
    });
    box->selectAll();
    box->setFocus();
}

void TfrmMain::dgPatientsDblClick()
{
    if (studentCount() == 0)
        btnAddPatientClick();
    else
        btnEditPatientClick();
}
