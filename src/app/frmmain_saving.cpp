// The student open in the examination form and the saves that keep what the user typed: another
// computer's change is shown and the user chooses, a student deleted meanwhile can be saved anew,
// and a write that fails leaves the form as it was and the typing in a draft file.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "exchange/unload.h"
#include "records/studentdraft.h"
#include "records/widgets/anketapage.h"
#include "records/widgets/diagnosispage.h"
#include "records/widgets/studentform.h"
#include "records/widgets/studentlistpage.h"
#include "roster/widgets/rosterpicker.h"
#include "storage/values.h"
#include "ui_frmmain.h"

#include <QApplication>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTabWidget>

namespace {

const QString ChangedElsewhereText = QStringLiteral("Запись не сохранена: её изменили на другом компьютере");
const QString DeletedElsewhereText = QStringLiteral("Запись не сохранена: студент удалён на другом компьютере");

// The pages that show the open student; the list is not among them.
bool isStudentPage(int page)
{
    return page == piVrach1 || page == piVrach2 || page == piDates || page == piDS || page == piAnketa;
}

// Dates are shown without the time of day, so two values that differ only in time look alike in
// the question. An empty date gives «».
QString shownValue(const TSQLPatients &student, int column)
{
    const ColumnInfo &info = student.table().columns[column];
    const QVariant value = student.value(column);
    const QString text = info.type == ColumnType::DateTime
                             ? value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"))
                             : ValueToText(value, info.type);
    return QStringLiteral("«%1»").arg(text);
}

// One line per column another computer changed: its value there, and the user's where he typed
// another one.
QString describedChanges(const StudentConflict &conflict, const TSQLPatients &mine)
{
    QStringList lines;
    for (int column : conflict.theirChanges) {
        const QString name = conflict.theirs.table().columns[column].name;
        QString line = StudentForm::Caption(name);
        // The questionnaire is stored as one encoded string that would tell the user nothing, so
        // only its caption is listed.
        if (name != QLatin1String("Anketa")) {
            line += QStringLiteral(": на другом компьютере ") + shownValue(conflict.theirs, column);
            if (conflict.clashes.contains(column))
                line += QStringLiteral(", у вас ") + shownValue(mine, column);
        }
        lines << QStringLiteral("• ") + line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Empty parts leave no double spaces: "А", "" and "Б" join to "А  Б", and simplified makes it "А
// Б".
QString studentName(const TSQLPatients &student)
{
    const QString name = QStringList{student.Fam, student.Im, student.Ot}.join(QLatin1Char(' ')).simplified();
    return name.isEmpty() ? QStringLiteral("без фамилии") : name;
}

} // namespace

// The edit holds the row that the save is checked against, and shown holds what the fields
// display. They are equal in an ordinary opening and differ when a draft is opened.
void TfrmMain::openStudentForm(const StudentEdit &edit, const TSQLPatients &shown, const DiagnosisDraft &diagnoses)
{
    m_edit = edit;
    m_editState = edit.IsNew() ? esAdding : esEditing;
    ShowPage(piVrach1, false);
    if (edit.IsNew()) {
        ClearStudentForm(true);
        m_rosterPicker->Offer();
        m_diagnosisPage->SetNewStudent();
        // The snapshot is taken before the draft's diagnoses are put in, so that they count as
        // typing not yet saved. Taken after them, it would let the form be cancelled without a
        // question.
        m_shownAtOpen = formShown();
        if (!diagnoses.IsEmpty())
            m_diagnosisPage->SetNewStudent(diagnoses);
    } else {
        m_rosterPicker->Withdraw();
        m_diagnosisPage->SetStudent(edit.Id());
        showInForm(edit.Opened());
        m_shownAtOpen = formShown();
    }
    // A draft opened again shows the typing it kept, which still counts as not saved.
    if (ChangedColumns(edit.Opened(), shown).size() > 0)
        showInForm(shown);
    findChild<QWidget *>(QStringLiteral("cbbFam"))->setFocus();
}

// The questionnaire has its own page and is decoded apart from the other fields; formShown reads
// both back the same way.
void TfrmMain::showInForm(const TSQLPatients &student)
{
    m_form->Load(student);
    findChild<AnketaPage *>()->DecodeAnketa(student.Anketa);
}

// Flattens everything the user can change into strings, so two moments of the form can be compared
// with one operator. The diagnoses are included only while the page keeps a draft of them.
QStringList TfrmMain::formShown() const
{
    QStringList shown = m_form->Shown();
    shown << findChild<AnketaPage *>()->EncodeAnketa();
    // CBOR is binary, and hex carries its bytes through a string unchanged.
    if (const DiagnosisDraft *draft = m_diagnosisPage->Draft())
        shown << QString::fromLatin1(QCborValue(draft->ToCbor()).toCbor().toHex());
    return shown;
}

// Compares with what the form showed at opening, not with the database, so a value typed and then
// put back counts as no change.
bool TfrmMain::formHoldsTyping() const
{
    return m_edit && isStudentPage(ui->pcMain->currentIndex()) && formShown() != m_shownAtOpen;
}

bool TfrmMain::ask(const QString &text)
{
    return m_dialogs.AskYesNo(this, QStringLiteral("Внимание"), text);
}

// Every save of the form ends here, with three outcomes: saved, conflict or failure. A conflict
// may lead back here through the resolve methods, after m_edit or the conditions have been
// renewed.
void TfrmMain::writeStudent(const TSQLPatients &student, const QList<SqlStatement> &dropped,
                            const SqlStatement &condition)
{
    const bool adding = m_edit->IsNew();
    // The diagnoses go in before the roster link. Both name the student by NewStudentIdSql,
    // because his id is not known until the row is inserted. A student marked healthy gets no
    // diagnoses, even if some were typed.
    QList<SqlStatement> after = rosterLink();
    if (const DiagnosisDraft *draft = m_diagnosisPage->Draft();
        adding && draft && !m_diagnosisPage->PracticallyHealthy())
        after = draft->Inserts(NewStudentIdSql) + after;
    try {
        m_edit->Save(client(), student, dropped, after, condition);
    } catch (const WriteConflict &) {
        resolveStudentConflict(student);
        return;
    } catch (const StorageError &e) {
        studentSaveFailed(student, e);
        return;
    }
    studentSaved(adding);
}

// Runs only after the write succeeded, so the draft can go. Resetting m_edit makes a further
// SaveStudent return at once.
void TfrmMain::studentSaved(bool added)
{
    m_rosterPicker->Forget();
    discardDraft();
    if (m_form->DontPass())
        m_form->ResetExamination();
    if (added) {
        setRowButtonsEnabled(true);
        ShowNotification(QStringLiteral("Запись успешно добавлена"));
    } else {
        ShowNotification(QStringLiteral("Запись успешно обновлена"));
    }
    m_edit.reset();
    m_diagnosisPage->SetStudent(0);
    FillStudentList();
    ShowPage(piList, true);
    // Left at esAdding, the state would make RefreshCurrentStudent return early and never load the
    // selected row.
    m_editState = esEditing;
}

// The form stays as it is, and so does the state: the next "Сохранить" tries the same write again,
// over a connection opened anew when the old one is gone.
void TfrmMain::studentSaveFailed(const TSQLPatients &student, const std::exception &failure)
{
    // The draft is written while this text is being built, as keepDraft returns the sentence that
    // tells how that went.
    ShowNotification(
        QStringLiteral("Запись не сохранена: %1\n%2").arg(QString::fromUtf8(failure.what()), keepDraft(student)),
        NotificationKind::Error, ExchangeNotice::LongMs);
}

// Weighs three versions of the row: as opened, as it is now, and the user's. A deleted row is
// tested first, then a row with no changed column, and only then are the changes put to the user.
void TfrmMain::resolveStudentConflict(const TSQLPatients &mine)
{
    const StudentConflict conflict = ExamineConflict(client(), *m_edit, mine);
    if (!conflict.current) {
        offerSavingAsNew(mine);
        return;
    }
    if (conflict.theirChanges.isEmpty()) { // the row is as opened: the diagnoses are not
        offerDroppingNewDiagnoses(mine);
        return;
    }
    ShowNotification(ChangedElsewhereText, NotificationKind::Error);
    const QString changes = QStringLiteral("Пока вы редактировали запись, её изменили на другом компьютере:\n%1\n\n")
                                .arg(describedChanges(conflict, mine));
    const TSQLPatients opened = m_edit->Opened();
    const QString question = conflict.clashes.isEmpty()
                                 ? QStringLiteral("Ваши изменения этих полей не касаются. Сохранить ваши изменения "
                                                  "вместе с изменениями другого компьютера?")
                                 : QStringLiteral("Сохранить ваши значения поверх значений другого компьютера? "
                                                  "Остальные его изменения сохранятся.");
    if (ask(changes + question)) {
        TSQLPatients merged = conflict.theirs;
        // The user's changes go onto the other computer's row. With A, B, C opened as 1, 1, 1, his
        // 2, 1, 5 and theirs 3, 4, 1, the merged row is 2, 4, 5.
        TakeChanges(opened, mine, merged);
        // The edit starts again from the current row, otherwise the write would meet the same
        // conflict. A still newer change is found by the next write and asked about again.
        m_edit = StudentEdit(*conflict.current);
        writeStudent(merged, {}, {});
        return;
    }
    // A second refusal leaves both the form and m_edit alone, so the next save meets the same
    // conflict and asks again.
    if (ask(QStringLiteral("Показать в форме значения другого компьютера? Ваши изменения других полей останутся "
                           "в форме; запись сохранится, когда вы нажмёте «Сохранить»."))) {
        TSQLPatients shown = mine;
        // The opposite direction: their changes go onto the user's row, which in the example above
        // gives 3, 4, 5. Nothing is written until he saves.
        TakeChanges(opened, conflict.theirs, shown);
        m_edit = StudentEdit(*conflict.current);
        showInForm(shown);
    }
}

void TfrmMain::offerSavingAsNew(const TSQLPatients &mine)
{
    ShowNotification(DeletedElsewhereText, NotificationKind::Error);
    if (!ask(QStringLiteral("Пока вы редактировали запись, студента %1 удалили на другом компьютере. Введённые вами "
                            "данные остались в форме. Сохранить их как нового студента?")
                 .arg(studentName(mine))))
        return;
    // An empty edit is a new student, so writeStudent will insert the row instead of updating one
    // that is gone.
    m_edit = StudentEdit();
    m_editState = esAdding;
    // The listed diagnoses are taken as a draft before the page turns to the new student, and
    // writeStudent then inserts them for him.
    m_diagnosisPage->SetNewStudent(m_diagnosisPage->ListedAsDraft());
    writeStudent(mine, {}, {});
}

// Reached when the row itself is unchanged but the write was still refused: the diagnoses in the
// database are no longer the ones the page listed.
void TfrmMain::offerDroppingNewDiagnoses(const TSQLPatients &mine)
{
    const ResultTable current = QueryDiagnoses(client(), mine.ID);
    const ResultTable &seen = m_diagnosisPage->Listed();
    QSet<qint64> seenIds;
    // Table rows count from 1, so the loops run up to and including RowCount.
    for (int row = 1; row <= seen.RowCount(); ++row)
        seenIds.insert(DiagnosisIdAt(seen, row));
    QStringList added;
    // Diagnoses are compared by id, not by code: with 4 and 7 listed and 4, 7 and 9 found now,
    // only the code of 9 is named.
    for (int row = 1; row <= current.RowCount(); ++row)
        if (!seenIds.contains(DiagnosisIdAt(current, row)))
            added << current.Get(row, current.FieldIndex(QStringLiteral("Code")));
    ShowNotification(QStringLiteral("Запись не сохранена: на другом компьютере студенту добавлен диагноз"),
                     NotificationKind::Error);
    // The deletion and its condition come from the same fresh reading, so a diagnosis added after
    // it refuses the write and brings the user back here. Answering no writes nothing.
    if (ask(QStringLiteral("Пока вы редактировали запись, на другом компьютере студенту добавили диагноз: %1. "
                           "Отмеченный «Практически здоров», он потеряет и его. Удалить все диагнозы студента и "
                           "сохранить запись?")
                .arg(added.join(QStringLiteral(", ")))))
        writeStudent(mine, DiagnosesDeletion(current), OnlyListedDiagnoses(mine.ID, current));
}

// The path depends on the program folder alone, so there is one draft at a time.
QString TfrmMain::draftFile() const
{
    return StudentDraftFile(m_installation.Paths().ProgramFolder());
}

// Needs m_edit to be set. A draft that cannot be written becomes part of the returned text instead
// of an exception, so the message about the failed save still appears.
QString TfrmMain::keepDraft(const TSQLPatients &student)
{
    try {
        const DiagnosisDraft *diagnoses = m_diagnosisPage->Draft();
        WriteStudentDraft(draftFile(),
                          {*m_edit, student, diagnoses ? *diagnoses : DiagnosisDraft(), QDateTime::currentDateTime()});
        return QStringLiteral("Введённые данные остались в форме и сохранены в черновик %1; при следующем запуске "
                              "программа предложит открыть его.")
            .arg(QDir::toNativeSeparators(draftFile()));
    } catch (const std::exception &e) {
        return QStringLiteral("Введённые данные остались в форме. %1").arg(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::discardDraft()
{
    // Without a program folder there is no draft to remove. A missing file needs no check, as
    // QFile::remove then just returns false.
    if (m_installation.Paths().ProgramFolder().isEmpty())
        return;
    QFile::remove(draftFile());
}

// The user may open the draft, delete it, or refuse both, which leaves the file in place. Opening
// does not delete it either; a successful save or a cancel does.
void TfrmMain::offerDraft()
{
    const std::optional<StudentDraft> draft = ReadStudentDraft(draftFile());
    if (!draft)
        return;
    const QString kept = draft->kept.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (ask(QStringLiteral("Найден несохранённый студент %1 (черновик от %2). Открыть его, чтобы сохранить?")
                .arg(studentName(draft->student), kept))) {
        FillInputAssistLists();
        // The draft's edit holds the row as it was when first opened, so changes made by other
        // computers since then are still found at the save.
        openStudentForm(draft->edit, draft->student, draft->diagnoses);
    } else if (ask(QStringLiteral("Удалить черновик? Введённые в нём данные будут потеряны."))) {
        discardDraft();
    }
}

// Leaves the draft file alone; the cancel button discards it separately.
void TfrmMain::closeForm()
{
    m_diagnosisPage->SetStudent(0); // what was ticked or typed there goes with the student
    m_rosterPicker->Withdraw();
    m_edit.reset();
    if (m_editState == esAdding)
        m_editState = esEditing;
}

// Called by a timer that connectStudentControls starts.
void TfrmMain::followOtherComputers()
{
    // Only the list in view follows, and never while a dialog waits for the user.
    if (ui->pcMain->currentIndex() != piList || QApplication::activeModalWidget() || !isVisible())
        return;
    // Without a connection (the server was away) the list is read again now and then, which
    // connects anew: the other computers' writes meanwhile show once the server is back.
    constexpr int TicksBetweenReconnects = 5;
    try {
        // An empty version means no connection. Ticks come every 2000 ms, so the list is then
        // tried at each fifth one, every 10 seconds. The counter grows before the attempt, so a
        // failed one waits another five ticks. FillStudentList stores the version it read, which
        // keeps one write from causing repeated reloads.
        const std::optional<qint64> version = client().DataVersion();
        if (version ? version != m_listVersion : ++m_ticksWithoutConnection % TicksBetweenReconnects == 0)
            FillStudentList();
        if (version)
            m_ticksWithoutConnection = 0;
    } catch (const std::exception &) {
        // A server still away is told by the next thing the user does; the list stays as it is.
    }
}
