// The student list and the examination form of the main window.
#include "app/frmmain.h"
#include "app/notifications.h"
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

namespace {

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
}

int TfrmMain::studentCount() const
{
    return m_listPage->Model()->Table().RowCount();
}

void TfrmMain::FillStudentList()
{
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
        // The row exists from now on; saving fills it, cancelling removes it. It comes before the
        // form: a form opened for a row the database refused would have nothing to save into.
        auto student = std::make_unique<TSQLPatients>();
        client().Add(*student);
        m_currentStudent = std::move(student);
        m_editState = esAdding;
        ShowPage(piVrach1, false);
        ClearStudentForm(true);
        m_rosterPicker->Offer();
        findChild<QWidget *>(QStringLiteral("cbbFam"))->setFocus();
        m_diagnosisPage->SetStudent(m_currentStudent->ID);
    });
}

void TfrmMain::btnEditPatientClick()
{
    guarded([&] {
        m_editState = esEditing;
        m_rosterPicker->Withdraw();
        FillInputAssistLists();
        ShowPage(piVrach1, false);
        RefreshCurrentStudent();
        const auto release = qScopeGuard([&] { m_currentStudent.reset(); }); // the save reads it again
        m_diagnosisPage->SetStudent(m_currentStudent ? m_currentStudent->ID : 0);
        if (!m_currentStudent || m_currentStudent->ID == 0)
            return;
        m_form->Load(*m_currentStudent);
        findChild<AnketaPage *>()->DecodeAnketa(m_currentStudent->Anketa);
    });
}

void TfrmMain::saveStudentPage()
{
    if (m_form->DontPass() || m_validator->ValidateStudent(QDate::currentDate()))
        SaveStudent();
    else
        ShowNotification(QStringLiteral("Все поля должны быть верно заполнены"), NotificationKind::Error);
}

void TfrmMain::SaveStudent()
{
    const auto release = qScopeGuard([&] { m_currentStudent.reset(); });
    RefreshCurrentStudent();
    if (!m_currentStudent)
        return;
    TSQLPatients &student = *m_currentStudent;
    if (m_currentMO) // before any choice a student keeps the МО he has
        student.MO = int(m_currentMO->ID);
    m_form->Save(student);
    student.Anketa = findChild<AnketaPage *>()->EncodeAnketa();
    QList<SqlStatement> statements;
    if (m_diagnosisPage->PracticallyHealthy()) // a healthy student keeps no diagnosis
        statements = m_diagnosisPage->ListedDiagnosesDeletion(student.ID);
    saveStudentRecord(student, statements);
    if (m_editState == esAdding) {
        setRowButtonsEnabled(true);
        ShowNotification(QStringLiteral("Запись успешно добавлена"));
    } else {
        ShowNotification(QStringLiteral("Запись успешно обновлена"));
    }
    FillStudentList();
    ShowPage(piList, true);
    m_editState = esEditing;
}

void TfrmMain::btnCancelClick()
{
    ShowPage(piList, true);
    m_diagnosisPage->SetStudent(0); // what was ticked or typed there goes with the student
    m_rosterPicker->Withdraw();
    if (m_editState != esAdding)
        return;
    guarded([&] {
        if (m_currentStudent)
            client().Delete(TSQLPatients::tableInfo(), m_currentStudent->ID);
        m_currentStudent.reset();
        m_editState = esEditing;
    });
}

void TfrmMain::btnSchetClick()
{
    if (studentCount() == 0)
        return;
    guarded([&] {
        RefreshCurrentStudent();
        if (!m_currentStudent || m_currentStudent->ID == 0 || m_currentStudent->DontPass)
            return;
        TSQLPatients &student = *m_currentStudent;
        student.SchetCMO = student.SchetCMO == QStringLiteral("ДА") ? QStringLiteral("НЕТ") : QStringLiteral("ДА");
        client().Update(student);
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
