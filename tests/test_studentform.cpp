/*
 * Checks the main window by clicking its widgets by object name and then reading the stored rows
 * back with SQL. A test builds a Window over a program folder of its own, fills the form through
 * the helpers, clicks a button, and compares the page, the toast, the questions asked and the
 * columns of Patients. Rows put straight into the database appear in the list only after reload().
 * The tests share just a folder counter and today's date, so they do not depend on each other, but
 * initTestCase must first set the locale and the working folder.
 */
#include "app/frmmain.h"
#include "app/notifications.h"
#include "records/widgets/dateedit.h"
#include "records/widgets/radiogroup.h"
#include "records/widgets/studentgrid.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// Drives the real window: the list, the examination form and what they store.
class TestStudentForm : public QObject {
    Q_OBJECT

    struct Window : WindowFixture {
        // An МО is chosen before a test body starts; savedStudentStoresEveryColumn expects its ID,
        // 2, in the saved row.
        explicit Window(const QString &folder) : WindowFixture(folder) { chooseFirstMO(); }
        // Saving the connection page reloads the list, showing rows added behind the window's back.
        void reload()
        {
            // Saving a student clicks a button of the same name, btnSave, so the connection page
            // has to be in front before the click.
            frm->ShowPage(7, false);
            click("btnSave");
        }
        // Types text into an editable combo box or a line edit, whichever bears the name. A combo
        // box that is not editable falls to the second branch, where a line edit is looked for, so
        // such boxes are set with setCurrentIndex instead.
        void set(const char *name, const QString &text)
        {
            // findChild gives null when the name belongs to a line edit, which is a normal case
            // here and not a failure.
            if (auto *box = frm->findChild<QComboBox *>(name); box && box->isEditable())
                box->setCurrentText(text);
            else
                find<QLineEdit>(name)->setText(text);
        }
        void radio(const char *name, int index) { find<RadioGroup>(name)->setItemIndex(index); }
        void date(const char *name, const QDate &d) { find<DateEdit>(name)->setDate(d); }
        StorageClient &db() { return installation.Client(); }
        // Reads one column of one student as text, so numbers compare as strings such as "45.5".
        // The column name is joined into the statement because SQL cannot bind an identifier; the
        // ID is bound. Result rows count from 1 and columns from 0, hence Get(1, 0).
        QString cell(const QString &column, qint64 id)
        {
            return db().ExecuteList("SELECT " + column + " FROM Patients WHERE ID = ?", {id}).Get(1, 0);
        }
        int patients() { return db().ExecuteList("SELECT count(*) FROM Patients").Get(1, 0).toInt(); }
        // Needs at least one toast to have been shown, as last() may not be called on an empty
        // list.
        QString lastToast() const { return frm->Notifications()->toasts().last()->notification().text; }
        // Stands for the student just saved, as long as new rows get the highest ID. On an empty
        // table max() still returns one row, holding NULL.
        qint64 lastId() { return db().ExecuteList("SELECT max(ID) FROM Patients").GetInt(1, 0); }
    };

    QTemporaryDir m_dir;
    // Numbers the program folders under m_dir: the first window gets "1", the next "2", so no test
    // sees rows left by another.
    int m_case = 0;
    // Taken once when the test object is built, so the dates typed and the dates expected agree
    // even if midnight passes during the run.
    const QDate today = QDate::currentDate();

    std::unique_ptr<Window> window()
    {
        return std::make_unique<Window>(testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case))));
    }

    // Fills an already open form with values that pass the checks made on saving.
    // savedStudentStoresEveryColumn lists what they are stored as, so a change here must be
    // repeated there.
    void fillValidStudent(Window &w)
    {
        w.set("cbbFam", "ИВАНОВ");
        w.set("cbbIm", "ИВАН");
        w.set("cbbOt", "ИВАНОВИЧ");
        w.date("dedtDr", QDate(2005, 3, 1));
        w.radio("rgSex", 1);
        w.set("cbbGorod", "ЯСНОЕ");
        w.set("cbbUlica", "ЛЕСНАЯ");
        w.set("edtDom", "5");
        w.set("edtKv", "12");
        w.find<QComboBox>("cbbUZ")->setCurrentIndex(0);
        // The index counts from 0 while the stored year counts from 1: index 2 shows "III" and is
        // stored as 3.
        w.radio("rgKurs", 2);
        w.set("edtSPSer", "АБ");
        w.set("edtSPNum", "1234567890");
        w.set("cbbSPComp", "СОГАЗ");
        w.radio("rgSchetCMO", 1);
        // The decimal comma belongs to the Russian locale set in initTestCase; the database gets
        // 45.5.
        w.set("edtMass", "45,5");
        w.set("edtRost", "170");
        w.set("edtArtDavl", "120/80");
        w.radio("rgInv", 1);
        w.radio("rgGrZdor", 1);
        w.radio("rgSozPot", 1);
        w.radio("rgVTPom", 1);
        w.find<QComboBox>("cbbDopObsl")->setCurrentIndex(2);
        w.radio("rgNaprCZ", 1);
        w.find<QComboBox>("cbbReasonToFailureLOM")->setCurrentIndex(1);
        // Each date gets its own day, from 10 days ago for dedtDateObsl to 19 days ago for
        // dedtDatePikf, so two swapped columns would show up. Day 14 goes to dedtDatePolov and is
        // missing from the expected columns, because DateAkGen and DateUrolog both stay empty for
        // this student.
        int offset = 10;
        for (const char *d : {"dedtDateObsl", "dedtDatePediator", "dedtDateOkulist", "dedtDateOtalor", "dedtDatePolov",
                              "dedtDateAnalizKr", "dedtDateAMochi", "dedtDateEkg", "dedtDateFlur", "dedtDatePikf"})
            w.date(d, today.addDays(-offset++));
    }

    static QString iso(const QDate &d) { return d.toString(Qt::ISODate); }

private slots:
    void initTestCase()
    {
        // Set before any window exists, so that the widgets are built with the decimal comma the
        // tests type and expect.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QDir::setCurrent(testsupport::fixturesFolder());
    }

    void addThenCancelLeavesNoRow()
    {
        auto w = window();
        const int before = w->patients();
        w->click("btnAddPatient");
        QCOMPARE(w->patients(), before); // no other computer sees a student still being entered
        // Page 2 is where the student form opens and page 1 is the list; the other tests use the
        // same numbers.
        QCOMPARE(w->frm->Pages()->currentIndex(), 2);
        w->click("btnCancel");
        QCOMPARE(w->patients(), before);
        QCOMPARE(w->frm->Pages()->currentIndex(), 1);
    }

    // "Отменить" and Esc throw typing away only when the user says so; a form as it was opened goes
    // at once. Typing kept by "Нет" can still be saved.
    void cancellingTypingAsksFirst_data()
    {
        QTest::addColumn<bool>("opened"); // an existing student, else a new one
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("byEsc");
        // Three flags of two values give eight rows, so both ways of cancelling are tried on new
        // and opened students, touched and untouched.
        for (bool opened : {false, true})
            for (bool typed : {false, true})
                for (bool byEsc : {false, true})
                    QTest::addRow("%s, %s, %s", opened ? "opened" : "new", typed ? "typed" : "untouched",
                                  byEsc ? "Esc" : "button")
                        << opened << typed << byEsc;
    }
    void cancellingTypingAsksFirst()
    {
        QFETCH(bool, opened);
        QFETCH(bool, typed);
        QFETCH(bool, byEsc);
        auto w = window();
        w->frm->show();
        // The Esc key is sent to the native window handle, which needs a window that is shown and
        // active.
        QVERIFY(QTest::qWaitForWindowActive(w->frm.get()));
        w->db().Execute("INSERT INTO Patients(Fam, Im, Sex, Kurs) VALUES('ПЕТРОВ', 'ПЁТР', 'М', 1)");
        w->reload();
        w->click(opened ? "btnEditPatient" : "btnAddPatient");
        if (typed)
            w->set("cbbIm", "ПАВЕЛ");
        const auto cancel = [&] {
            if (byEsc)
                QTest::keyClick(w->frm->windowHandle(), Qt::Key_Escape);
            else
                w->click("btnCancel");
        };
        // The first cancel is answered "Нет": with typing the form must stay on page 2 after one
        // question, without typing it must return to page 1 with no question at all.
        w->dialogs.answer = false;
        cancel();
        QCOMPARE(w->dialogs.questions, typed ? QStringList{"Отменить изменения?"} : QStringList());
        QCOMPARE(w->frm->Pages()->currentIndex(), typed ? 2 : 1);
        if (!typed)
            return;
        QCOMPARE(w->find<QComboBox>("cbbIm")->currentText(), QString("ПАВЕЛ"));
        w->dialogs.answer = true;
        cancel();
        // The second cancel is answered yes. One row still named ПЁТР proves both cases: a new
        // student added no second row, and an opened one was not overwritten.
        QCOMPARE(w->frm->Pages()->currentIndex(), 1);
        QCOMPARE(w->patients(), 1);
        QCOMPARE(w->cell("Im", w->lastId()), QString("ПЁТР"));
    }

    // Closing the window with typing not saved keeps it in a draft, which the next start offers.
    void closedFormIsOfferedAtTheNextStart()
    {
        // The folder is made here and not by window(), because both windows must use the same one
        // to pass the draft on.
        const QString folder = testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case)));
        {
            // The inner block destroys the first window before the second opens the same folder,
            // as a real restart would.
            Window w(folder);
            w.frm->show();
            w.click("btnAddPatient");
            w.set("cbbFam", "ЗАБЫТЫЙ");
            w.frm->close();
        }
        Window again(folder);
        // The question was already asked while the window was being built. The answer is left at
        // its initial value, and the checks below expect the draft to be taken up.
        QCOMPARE(again.dialogs.questions.size(), 1);
        QVERIFY2(again.dialogs.questions.first().contains("Найден несохранённый студент ЗАБЫТЫЙ"),
                 qPrintable(again.dialogs.questions.first()));
        QCOMPARE(again.frm->Pages()->currentIndex(), 2);
        QCOMPARE(again.find<QComboBox>("cbbFam")->currentText(), QString("ЗАБЫТЫЙ"));
        QCOMPARE(again.frm->EditState(), esAdding);
        // The restored student is still being added: the draft lives outside Patients until it is
        // saved.
        QCOMPARE(again.patients(), 0);
    }

    void savedStudentStoresEveryColumn()
    {
        auto w = window();
        w->click("btnAddPatient");
        fillValidStudent(*w);
        w->click("btnSave");
        QCOMPARE(w->lastToast(), QString("Запись успешно добавлена"));
        QCOMPARE(w->frm->Pages()->currentIndex(), 1);
        QVERIFY(w->find<QPushButton>("btnEditPatient")->isEnabled());
        const qint64 id = w->lastId();
        const QList<QPair<QString, QString>> expected{
            {"Fam", "ИВАНОВ"},
            {"Im", "ИВАН"},
            {"Ot", "ИВАНОВИЧ"},
            {"Sex", "М"},
            {"Dr", "2005-03-01"},
            {"Gorod", "ЯСНОЕ"},
            {"Poselok", ""},
            {"Ulica", "ЛЕСНАЯ"},
            {"Dom", "5"},
            {"Kv", "12"},
            {"SPSer", "АБ"},
            {"SPNum", "1234567890"},
            {"SPComp", "СОГАЗ"},
            {"MO", "2"},
            {"Kurs", "3"},
            {"UZ", w->find<QComboBox>("cbbUZ")->itemText(0)},
            {"Mass", "45.5"},
            {"Rost", "170.0"},
            {"ArtDavl", "120/80"},
            {"Inv", "с рождения"},
            {"GrZdor", "II"},
            {"SozPot", "нуждается"},
            {"VTPom", "рекомендована"},
            {"DopObsl", "НУЖДАЛСЯ НА ФЕДЕРАЛЬНОМ УРОВНЕ"},
            {"NaprCZ", "ДА"},
            {"DateObsl", iso(today.addDays(-10))},
            {"DatePediator", iso(today.addDays(-11))},
            {"DateOkulist", iso(today.addDays(-12))},
            {"DateOtalor", iso(today.addDays(-13))},
            {"DateAkGen", ""}, // male: the hidden gynaecologist date is not stored
            {"DateUrolog", ""},
            {"DateAnalizKr", iso(today.addDays(-15))},
            {"DateAMochi", iso(today.addDays(-16))},
            {"DateEkg", iso(today.addDays(-17))},
            {"DateFlur", iso(today.addDays(-18))},
            {"DatePikf", iso(today.addDays(-19))},
            {"SchetCMO", "ДА"},
            {"DontPass", "0"},
            {"RtF", ""},
            {"RtFLOM", "НЕ ЯВКА"}};
        for (const auto &[column, value] : expected)
            QVERIFY2(w->cell(column, id) == value, qPrintable(column + ": " + w->cell(column, id)));
        // Takes the text after the last ": " of the title, expected to be 1 with one student
        // stored.
        QCOMPARE(w->frm->windowTitle().section(": ", -1), QString("1"));

        // Opened again, the form shows what was stored; "Медотвод" follows the fluorography date.
        w->find<StudentGrid>("dgPatients")->SelectId(id);
        w->click("btnEditPatient");
        QCOMPARE(w->find<QComboBox>("cbbFam")->currentText(), QString("ИВАНОВ"));
        QCOMPARE(w->find<QLineEdit>("edtMass")->text(), QString("45,5"));
        QCOMPARE(w->find<RadioGroup>("rgKurs")->selectedText(), QString("III"));
        QVERIFY(!w->find<QCheckBox>("cbMedOtvod")->isChecked());
        // Ticking the box must empty DateFlur on saving. Opened again, the form has only the empty
        // date to go by and must show the box ticked and the date editor disabled.
        w->find<QCheckBox>("cbMedOtvod")->setChecked(true);
        w->click("btnSave");
        QCOMPARE(w->lastToast(), QString("Запись успешно обновлена"));
        QCOMPARE(w->cell("DateFlur", id), QString());
        w->click("btnEditPatient");
        QVERIFY(w->find<QCheckBox>("cbMedOtvod")->isChecked());
        QVERIFY(!w->find<DateEdit>("dedtDateFlur")->isEnabled());
    }

    void dontPassStoresDefaults()
    {
        auto w = window();
        w->click("btnAddPatient");
        // Valid examination data are typed first, so the defaults below must replace real entries:
        // a mass of 45,5 ends as 0.0 and group II as I.
        fillValidStudent(*w);
        w->find<QCheckBox>("cbDontPass")->setChecked(true);
        QVERIFY(!w->frm->Pages()->isTabVisible(3)); // examination pages hidden
        w->find<QComboBox>("cbbReasonToFailure")->setCurrentIndex(2);
        w->click("btnSave");
        const qint64 id = w->lastId();
        const QList<QPair<QString, QString>> expected{{"Fam", "ИВАНОВ"},
                                                      {"Kurs", "3"},
                                                      {"DontPass", "1"},
                                                      {"RtF", "СМЕНА МЕСТА ЖИТЕЛЬСТВА"},
                                                      {"SPSer", ""},
                                                      {"SPNum", ""},
                                                      {"SPComp", ""},
                                                      {"SchetCMO", "НЕТ"},
                                                      {"Mass", "0.0"},
                                                      {"Rost", "0.0"},
                                                      {"ArtDavl", ""},
                                                      {"Inv", "нет"},
                                                      {"GrZdor", "I"},
                                                      {"VTPom", "не рекомендована"},
                                                      {"DopObsl", "НЕ НУЖДАЕТСЯ"},
                                                      {"NaprCZ", "НЕТ"},
                                                      {"DateObsl", ""},
                                                      {"DateFlur", ""},
                                                      {"DatePikf", ""},
                                                      {"SozPot", "нуждается"},
                                                      {"RtFLOM", "НЕ ЯВКА"}}; // the last two keep what the form showed
        for (const auto &[column, value] : expected)
            QVERIFY2(w->cell(column, id) == value, qPrintable(column + ": " + w->cell(column, id)));

        // Unchecking before the save stores an empty reason.
        w->find<StudentGrid>("dgPatients")->SelectId(id);
        w->click("btnEditPatient");
        QVERIFY(w->find<QCheckBox>("cbDontPass")->isChecked());
        w->find<QCheckBox>("cbDontPass")->setChecked(false);
        // The first save left the mass at 0 and the dates empty. A student who is examined after
        // all needs real values again, since a mass of 0 is refused, as refusedSaveWritesNothing
        // shows.
        fillValidStudent(*w);
        w->click("btnSave");
        QCOMPARE(w->cell("RtF", id), QString());
        QCOMPARE(w->cell("DontPass", id), QString("0"));
    }

    void practicallyHealthyDeletesListedDiagnosesOnSave()
    {
        auto w = window();
        w->click("btnAddPatient");
        fillValidStudent(*w);
        w->click("btnSave");
        const qint64 id = w->lastId();
        // Both rows are linked to the student through Source, the column the final count filters
        // by.
        for (qint64 dest : {1, 2}) {
            TSQLPersonDiagnoses diagnosis;
            w->db().ManyAdd(diagnosis, id, dest, true);
        }
        w->find<StudentGrid>("dgPatients")->SelectId(id);
        w->click("btnEditPatient");
        w->frm->Pages()->setCurrentIndex(5); // the diagnosis page lists the two rows
        auto *healthy = w->find<QCheckBox>("cbDiagnose");
        QVERIFY(!healthy->isChecked());
        healthy->setChecked(true);
        w->click("btnSave");
        QCOMPARE(w->db().ExecuteList("SELECT count(*) FROM PersonDiagnoses WHERE Source = ?", {id}).Get(1, 0),
                 QString("0"));
    }

    void refusedSaveWritesNothing()
    {
        auto w = window();
        w->click("btnAddPatient");
        fillValidStudent(*w);
        // The one invalid value in an otherwise valid form, so the refusal and the page brought
        // forward can come only from it.
        w->set("edtMass", "0");
        w->click("btnSave");
        QCOMPARE(w->lastToast(), QString("Все поля должны быть верно заполнены"));
        QCOMPARE(w->frm->Pages()->currentIndex(), 3); // "Обследование" brought forward
        // The table is still empty, so there is no row to read and the cell comes back as an empty
        // string.
        QCOMPARE(w->cell("Fam", w->lastId()), QString());
    }

    void searchSelectsFirstMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("student"); // index into the students below, -1: selection unchanged
        // The digits are found inside a policy number: "4455" lies in the middle of "9944551", the
        // number of the second student.
        QTest::newRow("policy digits") << "4455" << 1;
        QTest::newRow("surname") << "ПЕТР" << 0;
        QTest::newRow("surname and name") << "ПЕТРОВ ОЛЕГ" << 2;
        QTest::newRow("three words") << "ПЕТРОВ ОЛЕГ ИГОРЕВИЧ" << 2;
        QTest::newRow("digits and letters are a name") << "4455А" << -1;
        QTest::newRow("quote stays a value") << "O'NEIL" << 3;
    }
    void searchSelectsFirstMatch()
    {
        QFETCH(QString, text);
        QFETCH(int, student);
        auto w = window();
        const QStringList rows{"ПЕТРОВ|ИВАН|ИВАНОВИЧ|111", "СИДОРОВ|ПЕТР|ПЕТРОВИЧ|9944551", "ПЕТРОВ|ОЛЕГ|ИГОРЕВИЧ|222",
                               "O'NEIL|ДЖОН|-|333"};
        QList<qint64> ids;
        for (const QString &row : rows) {
            const QStringList f = row.split('|');
            TSQLPatients p;
            p.Fam = f[0];
            p.Im = f[1];
            p.Ot = f[2];
            p.SPNum = f[3];
            w->db().Add(p);
            // Add() fills in the ID of the record, which keeps ids in the order of the rows that
            // the student column points into.
            ids << p.ID;
        }
        w->reload();
        auto *grid = w->find<StudentGrid>("dgPatients");
        // The selection starts on the fourth student, so a match among the first three has to move
        // it, and the row with -1 expects to find it still here.
        grid->SelectId(ids[3]);
        w->set("edtSearch", text);
        w->click("btnSearch");
        QCOMPARE(grid->SelectedId(), student < 0 ? ids[3] : ids[student]);
        // The searched text is left selected, so typing the next search replaces it.
        QCOMPARE(w->find<QLineEdit>("edtSearch")->selectedText(), text);
    }

    void spaceSwitchesInvoiceUnlessNotPassed()
    {
        auto w = window();
        TSQLPatients passed, notPassed;
        notPassed.DontPass = true;
        w->db().Add(passed);
        w->db().Add(notPassed);
        w->reload();
        auto *grid = w->find<StudentGrid>("dgPatients");
        grid->SelectId(passed.ID);
        // SchetCMO starts empty, so the first Space gives "ДА" and the second "НЕТ". The selection
        // must survive the first switch, because the second key press acts on the same student.
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(w->cell("SchetCMO", passed.ID), QString("ДА"));
        QCOMPARE(w->lastToast(), QString("Сведения о выставлении счетов СМО успешно изменено"));
        QCOMPARE(grid->SelectedId(), passed.ID);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(w->cell("SchetCMO", passed.ID), QString("НЕТ"));
        grid->SelectId(notPassed.ID);
        QTest::keyClick(grid, Qt::Key_Space);
        // For a student who did not pass, Space changes nothing and the column keeps its initial
        // empty value.
        QCOMPARE(w->cell("SchetCMO", notPassed.ID), QString());
    }

    void deleteAsksAndKeepsDiagnosesWithSourceZero()
    {
        auto w = window();
        TSQLPatients student;
        w->db().Add(student);
        TSQLPersonDiagnoses diagnosis;
        w->db().ManyAdd(diagnosis, student.ID, 1, true);
        w->reload();
        w->find<StudentGrid>("dgPatients")->SelectId(student.ID);

        // Refusing comes first, while the student still exists, to show that the question alone
        // deletes nothing.
        w->dialogs.answer = false;
        w->click("btnDeletePatient");
        QCOMPARE(w->dialogs.questions, QStringList{"Удалить запись?"});
        QCOMPARE(w->patients(), 1);

        w->dialogs.answer = true;
        w->click("btnDeletePatient");
        QCOMPARE(w->patients(), 0);
        QCOMPARE(w->lastToast(), QString("Запись успешно удалена"));
        // The diagnosis row outlives its student: deleting sets its Source to 0 and does not
        // remove it.
        QCOMPARE(w->db().ExecuteList("SELECT Source FROM PersonDiagnoses").Get(1, 0), QString("0"));
        // With the list empty there is no student to act on, so both buttons must be disabled.
        QVERIFY(!w->find<QPushButton>("btnEditPatient")->isEnabled());
        QVERIFY(!w->find<QPushButton>("btnDeletePatient")->isEnabled());
    }
};

// Supplies a main() that creates the application object the widgets need and runs the private
// slots. The .moc include after it is required because a class with Q_OBJECT is defined in a
// source file.
QTEST_MAIN(TestStudentForm)
#include "test_studentform.moc"
