// Institutions' lists in the real window: a list imported through its dialog, a new student
// examined from the list and linked to his entry, who is still missing, and the students entered
// twice. Drives the shown window as a user does and reads the database.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "records/widgets/dateedit.h"
#include "records/widgets/radiogroup.h"
#include "records/widgets/studentgrid.h"
#include "roster/headings.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <xlsxwriter.h>

namespace {

// QTest::keyClicks sends Latin-1 only; the Russian layout types Cyrillic.
void typeText(QWidget *widget, const QString &text)
{
    // One press and release for each UTF-16 unit. The key code is unknown, so the widget takes the
    // letter from the event's text and reacts letter by letter, as completers and search fields
    // need.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A list as an institution sends it: headings, then one student a row.
void writeList(const QString &path, const QList<QStringList> &rows)
{
    // The library takes a char path, so a name such as группа.xlsx goes through the system's
    // encoding of file names first.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const QStringList headings{"Фамилия", "Имя", "Отчество", "Дата рождения", "Пол", "Учебное заведение", "Курс"};
    // Sheet row 0 holds the headings and row n holds rows[n - 1], so three students fill rows 0 to
    // 3. Cells are written as text, the dates too: 17.05.2004 is a string here, not a date cell.
    for (int row = 0; row <= rows.size(); ++row) {
        const QStringList &cells = row == 0 ? headings : rows[row - 1];
        for (int column = 0; column < cells.size(); ++column)
            worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), cells[column].toUtf8().constData(),
                                   nullptr);
    }
    // Closing is what writes the file and frees book and sheet, so the list can be read only after
    // this.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

} // namespace

// QTest runs the private slots in their order, initTestCase first. Each test takes its own window
// from window(), on a new program folder, so rows and triggers left in one database do not reach
// the next test. The xlsx files share m_dir and therefore need different names.
class TestRosterWindow : public QObject {
    Q_OBJECT

    struct Window : WindowFixture {
        // The first MO is chosen before the window is shown. Activation matters later: keyboard
        // focus and the completer's popup need an active window, and window() waits for it.
        explicit Window(const QString &folder) : WindowFixture(folder)
        {
            chooseFirstMO();
            frm->show();
            frm->activateWindow();
        }
        StorageClient &db() { return installation.Client(); }
        // First field of the first row, as text: result rows count from 1 and fields from 0.
        // Numbers are therefore compared with strings such as "0".
        QString value(const QString &sql, const QVariantList &params = {})
        {
            return db().ExecuteList(sql, params).Get(1, 0);
        }
        // Adds an institution's entry past the import and returns its ID for later queries.
        // Patient 0 means that no student is linked yet; the patronymic, sex, birth date and SPNum
        // are the same for all entries, so tests tell them apart by the other values.
        qint64 addEntry(const QString &fam, const QString &im, const QString &uz, int kurs, qint64 patient = 0)
        {
            TSQLRosters entry;
            entry.Fam = fam;
            entry.Im = im;
            entry.Ot = QStringLiteral("ИВАНОВИЧ");
            entry.Sex = QStringLiteral("Ж");
            // With a valid date and a null time QDateTime takes midnight, so the entry holds a
            // plain day.
            entry.Dr = QDateTime(QDate(2004, 5, 17), QTime());
            entry.UZ = uz;
            entry.Kurs = kurs;
            entry.SPNum = QStringLiteral("7700112233");
            entry.Patient = patient;
            db().Add(entry);
            return entry.ID;
        }
        // Writes the student straight to the database, without the form, so a list the window has
        // already read does not show him.
        qint64 addStudent(const QString &fam, const QDate &dr)
        {
            TSQLPatients student;
            student.Fam = fam;
            student.Im = QStringLiteral("ОЛЕГ");
            student.Dr = QDateTime(dr, QTime());
            db().Add(student);
            return student.ID;
        }
        // Finds the first child dialog of the type and insists that it is visible. A QVERIFY would
        // have to return without a value, which a function returning a pointer cannot do, so
        // qFatal ends the whole run instead of letting the test go on with a null pointer.
        template <class T>
        T *dialog()
        {
            auto *shown = frm->findChild<T *>();
            if (!shown || !shown->isVisible())
                qFatal("no dialog shown");
            return shown;
        }
        // The newest toast is the last in the list. At least one must exist, as last() may not be
        // called on an empty list.
        QString lastToast() const { return frm->Notifications()->toasts().last()->notification().text; }
        QStringList rowTexts(QTableWidget *table, int row) const
        {
            QStringList texts;
            // Every cell must have an item, even an empty one: item() gives null for a cell never
            // filled.
            for (int column = 0; column < table->columnCount(); ++column)
                texts << table->item(row, column)->text();
            return texts;
        }
        // Types into the list field of a new student and chooses the line with the text.
        void chooseFromList(const QString &prefix, const QString &line)
        {
            auto *edit = find<QLineEdit>("edRoster");
            // The line edit connects to its completer when it gains focus; without it a line
            // chosen in the popup would not reach the field.
            edit->setFocus();
            typeText(edit, prefix);
            QAbstractItemView *popup = edit->completer()->popup();
            QVERIFY(popup->isVisible());
            // The popup's model holds just the lines that fit the typed prefix. The search goes
            // down its first column and stops at one exact hit, so the size is 1 when the line is
            // offered and 0 when it is not.
            const QModelIndexList found =
                popup->model()->match(popup->model()->index(0, 0), Qt::DisplayRole, line, 1, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            // Return takes the current line, so the line has to be made current before the key is
            // sent to the popup.
            popup->setCurrentIndex(found.first());
            QTest::keyClick(popup, Qt::Key_Return);
        }
    };

    QTemporaryDir m_dir;
    // Raised before use, so the program folders are named 1, 2, 3 and so on inside m_dir.
    int m_case = 0;

    // Builds the window on a fresh folder and waits until it is active. A desktop that does not
    // activate it gives a warning rather than a failure, and the test goes on.
    std::unique_ptr<Window> window()
    {
        auto w =
            std::make_unique<Window>(testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case))));
        if (!QTest::qWaitForWindowActive(w->frm.get()))
            qWarning("the window did not become active");
        return w;
    }

private slots:
    void initTestCase()
    {
        // The expected texts are Russian ones, with a decimal comma in shares such as 50,0. The
        // locale is set before the first window is built.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QDir::setCurrent(testsupport::fixturesFolder());
    }

    // Three rows for three outcomes: Петрова is complete, Борис has no surname and is rejected,
    // and Сидоров lacks institution and course and gets those chosen in the dialog.
    void listIsCheckedAndLoadedThroughTheDialog()
    {
        auto w = window();
        const QString list = m_dir.filePath("группа.xlsx");
        writeList(list, {{"Петрова", "Анна", "Сергеевна", "17.05.2004", "Ж", "ЗАРЕЧНЫЙ МЕДИЦИНСКИЙ КОЛЛЕДЖ", "2"},
                         {"", "Борис", "Ильич", "01.02.2004", "М", "ЗАРЕЧНЫЙ МЕДИЦИНСКИЙ КОЛЛЕДЖ", "2"},
                         {"Сидоров", "Олег", "", "03.09.2005", "М", "", ""}});
        // The fixture answers the file dialog with this path, so it must be set before the action
        // is triggered.
        w->dialogs.fileToOpen = list;
        w->find<QAction>("miRosterImport")->trigger();
        auto *dialog = w->dialog<QDialog>();
        // The boxes are numbered by sheet column from 0. The headings alone have already matched
        // column 0 to the surname and column 3 to the birth date.
        QCOMPARE(w->find<QComboBox>("cbbRosterColumn0")->currentText(), RosterFieldCaption(RosterField::Fam));
        QCOMPARE(w->find<QComboBox>("cbbRosterColumn3")->currentText(), RosterFieldCaption(RosterField::Dr));
        QVERIFY(!w->find<QPushButton>("btnRosterLoad")->isEnabled()); // not before a check

        // The institution and course set here fill blanks only: in the rows read back below
        // Петрова keeps her own college and course 2, while Сидоров gets the typed school and
        // course 3.
        typeText(w->find<QComboBox>("cbbRosterUZ")->lineEdit(), "ЯСНЕНСКИЙ АГРАРНЫЙ ТЕХНИКУМ");
        w->find<QComboBox>("cbbRosterKurs")->setCurrentText("3");
        w->click("btnRosterCheck");
        QCOMPARE(w->find<QLabel>("lblRosterCounts")->text(), QString("Будет добавлено: 2, повторов: 0, отклонено: 1"));
        auto *leftOut = w->find<QTableWidget>("twRosterLeftOut");
        QCOMPARE(leftOut->rowCount(), 1);
        // The first column gives the row in the sheet, headings included: Борис is the second
        // student and so stands in row 3.
        QCOMPARE(leftOut->item(0, 0)->text(), QString("3"));

        const QString rejected = m_dir.filePath("отклоненные.xlsx");
        w->dialogs.fileToSave = rejected;
        w->click("btnRosterSaveLeftOut");
        // An xlsx file is a zip archive whose cell texts lie in this entry, so a name can be
        // looked for without a spreadsheet reader.
        QVERIFY(testsupport::zipEntry(rejected, "xl/sharedStrings.xml").contains("Борис"));

        w->click("btnRosterLoad");
        QVERIFY(!dialog->isVisible());
        QVERIFY(w->dialogs.errors.isEmpty());
        QVERIFY(w->lastToast().startsWith("Добавлено: 2"));
        // The inner query fixes the order by ID before group_concat joins the rows. Surnames typed
        // as Петрова are stored in upper case, and SourceFile keeps the file's name without its
        // folder.
        QCOMPARE(w->value("SELECT group_concat(Fam || '/' || UZ || '/' || Kurs || '/' || SourceFile, ';') FROM "
                          "(SELECT * FROM Rosters ORDER BY ID)"),
                 QString("ПЕТРОВА/ЗАРЕЧНЫЙ МЕДИЦИНСКИЙ КОЛЛЕДЖ/2/группа.xlsx;"
                         "СИДОРОВ/ЯСНЕНСКИЙ АГРАРНЫЙ ТЕХНИКУМ/3/группа.xlsx"));
    }

    // Two failures in one window: a file that is no workbook stops before the dialog, and a
    // database error during loading undoes the whole list.
    void unreadableListOrFailedLoadAddsNothing()
    {
        auto w = window();
        const QString damaged = m_dir.filePath("испорчен.xlsx");
        testsupport::writeFile(damaged, "не книга");
        w->dialogs.fileToOpen = damaged;
        w->find<QAction>("miRosterImport")->trigger();
        QCOMPARE(w->dialogs.errors.size(), 1);
        QVERIFY(w->dialogs.errors.first().contains("испорчен.xlsx"));
        // Looked up by name and without regard to visibility: the dialog must not even have been
        // created.
        QVERIFY(!w->frm->findChild<QDialog *>("dlgRosterImport"));

        const QString list = m_dir.filePath("второй.xlsx");
        writeList(list, {{"Петрова", "Анна", "Сергеевна", "17.05.2004", "Ж", "ЗАРЕЧНЫЙ МЕДИЦИНСКИЙ КОЛЛЕДЖ", "2"},
                         {"Сидоров", "Олег", "Ильич", "03.09.2005", "М", "ЗАРЕЧНЫЙ МЕДИЦИНСКИЙ КОЛЛЕДЖ", "2"}});
        // The trigger lets Петрова in and aborts on the second row, so the load fails with one row
        // already written. It compares with СИДОРОВ in capitals, the form in which the import
        // stores surnames.
        w->db().Execute("CREATE TRIGGER refuse AFTER INSERT ON Rosters WHEN NEW.Fam = 'СИДОРОВ' "
                        "BEGIN SELECT RAISE(ABORT, 'диск заполнен'); END");
        w->dialogs.fileToOpen = list;
        w->find<QAction>("miRosterImport")->trigger();
        // Loading becomes possible only after a check, so the order of these two clicks matters.
        w->click("btnRosterCheck");
        w->click("btnRosterLoad");
        // The fixture keeps collecting errors: the first is the damaged file's, the second comes
        // from this load.
        QCOMPARE(w->dialogs.errors.size(), 2);
        QVERIFY(w->dialogs.errors.last().contains("диск заполнен"));
        QVERIFY(w->dialogs.errors.last().contains("Ни одна строка не добавлена"));
        QVERIFY(w->dialog<QDialog>()->isVisible());
        // Zero rather than one: Петрова's row, inserted before the abort, was rolled back too.
        QCOMPARE(w->value("SELECT count(*) FROM Rosters"), QString("0"));
    }

    void studentExaminedFromTheListIsLinked()
    {
        auto w = window();
        w->click("btnAddPatient");
        QVERIFY(!w->find<QWidget>("pnlRoster")->isVisible()); // no list: the form as before
        w->click("btnCancel");

        // The institutions' box is read after the form has been opened once above. Its first item
        // serves as a college the form surely knows.
        const QString college = w->find<QComboBox>("cbbUZ")->itemText(0);
        const qint64 petrov = w->addEntry("ПЕТРОВ", "ПЁТР", college, 3);
        // The college goes in in lower case, so the form has to find its own item regardless of
        // case.
        const qint64 petrova = w->addEntry("ПЕТРОВА", "АННА", college.toLower(), 2);
        w->click("btnAddPatient");
        QVERIFY(w->find<QWidget>("pnlRoster")->isVisible());
        // The prefix "пет" fits both ПЕТРОВ and ПЕТРОВА, hence the choice by the full line. The
        // line shows the college as the entry has it, in lower case, while the form below shows
        // the box's own spelling.
        w->chooseFromList("пет", "ПЕТРОВА АННА ИВАНОВИЧ, 17.05.2004, " + college.toLower() + ", курс 2");
        QCOMPARE(w->find<QComboBox>("cbbFam")->currentText(), QString("ПЕТРОВА"));
        QCOMPARE(w->find<DateEdit>("dedtDr")->date(), QDate(2004, 5, 17));
        QCOMPARE(w->find<QComboBox>("cbbUZ")->currentText(), college);
        // The group counts from 0, so index 1 is course 2.
        QCOMPARE(w->find<RadioGroup>("rgKurs")->itemIndex(), 1);
        QCOMPARE(w->find<QLineEdit>("edtSPNum")->text(), QString("7700112233"));

        w->find<QCheckBox>("cbDontPass")->setChecked(true); // saved without the examination's checks
        w->click("btnSave");
        QCOMPARE(w->lastToast(), QString("Запись успешно добавлена"));
        const QString student =
            w->value("SELECT ID FROM Patients WHERE Fam = 'ПЕТРОВА' AND Kurs = 2 AND UZ = ?", {college});
        QVERIFY(!student.isEmpty());
        // The chosen entry now holds the new student's ID; ПЕТРОВ, who was offered by the same
        // prefix, stays at 0.
        QCOMPARE(w->value("SELECT Patient FROM Rosters WHERE ID = ?", {petrova}), student);
        QCOMPARE(w->value("SELECT Patient FROM Rosters WHERE ID = ?", {petrov}), QString("0"));

        w->click("btnEditPatient");
        QVERIFY(!w->find<QWidget>("pnlRoster")->isVisible()); // a student being edited comes from no list
        w->click("btnCancel");

        // The student's row and the link are one write: a link refused leaves the entry expected
        // and the new student's row as it was added.
        w->db().Execute("CREATE TRIGGER refuse BEFORE UPDATE OF Patient ON Rosters "
                        "BEGIN SELECT RAISE(ABORT, 'список занят'); END");
        w->click("btnAddPatient");
        w->chooseFromList("ПЕ", "ПЕТРОВ ПЁТР ИВАНОВИЧ, 17.05.2004, " + college + ", курс 3");
        w->find<QCheckBox>("cbDontPass")->setChecked(true);
        w->click("btnSave");
        QVERIFY(w->lastToast().contains("список занят"));
        QCOMPARE(w->value("SELECT Patient FROM Rosters WHERE ID = ?", {petrov}), QString("0"));
        // No row carries the surname, so the student's data did not outlive the refused link.
        QCOMPARE(w->value("SELECT count(*) FROM Patients WHERE Fam = 'ПЕТРОВ'"), QString("0"));
    }

    // Three entries, one linked to a student: ОРЛОВА came, while СИДОРОВА and ЁЛКИНА are missing.
    void missingDialogCountsFiltersAndSaves()
    {
        auto w = window();
        const qint64 came = w->addStudent("ОРЛОВА", QDate(2004, 5, 17));
        w->addEntry("ОРЛОВА", "ОЛЬГА", "КОЛЛЕДЖ", 1, came);
        w->addEntry("СИДОРОВА", "ЕЛЕНА", "КОЛЛЕДЖ", 1);
        w->addEntry("ЁЛКИНА", "ИРИНА", "ТЕХНИКУМ", 2);
        w->find<QAction>("miRosterMissing")->trigger();
        // The result is not needed; the call ends the run if the dialog is not visible.
        w->dialog<QDialog>();
        auto *counts = w->find<QTableWidget>("twRosterCounts");
        QCOMPARE(counts->rowCount(), 3);
        // The columns are institution, course, listed, came, missing and percent came. КОЛЛЕДЖ has
        // 2 entries and 1 who came, so 50,0; the total row has 1 of 3, so 33,3.
        QCOMPARE(w->rowTexts(counts, 0), QStringList({"КОЛЛЕДЖ", "1", "2", "1", "1", "50,0"}));
        QCOMPARE(w->rowTexts(counts, 1), QStringList({"ТЕХНИКУМ", "2", "1", "0", "1", "0,0"}));
        QCOMPARE(w->rowTexts(counts, 2), QStringList({"Итого", "", "3", "1", "2", "33,3"}));

        auto *missing = w->find<QTableView>("tvRosterMissing");
        QCOMPARE(missing->model()->rowCount(), 2);
        // The current row of the counts filters the list below: КОЛЛЕДЖ leaves СИДОРОВА alone.
        counts->setCurrentCell(0, 0);
        QCOMPARE(missing->model()->rowCount(), 1);
        QCOMPARE(missing->model()->index(0, 0).data().toString(), QString("СИДОРОВА"));
        // Back to the total row, which lifts the filter; with КОЛЛЕДЖ still chosen the search
        // could not find ЁЛКИНА of ТЕХНИКУМ. "елк" finds her although case and Ё differ.
        counts->setCurrentCell(2, 0);
        typeText(w->find<QLineEdit>("edRosterSearch"), "елк");
        QCOMPARE(missing->model()->rowCount(), 1);
        QCOMPARE(missing->model()->index(0, 0).data().toString(), QString("ЁЛКИНА"));

        const QString saved = m_dir.filePath("не прошли.xlsx");
        w->dialogs.fileToSave = saved;
        w->click("btnRosterSaveMissing");
        const QByteArray strings = testsupport::zipEntry(saved, "xl/sharedStrings.xml");
        QVERIFY(strings.contains("ЁЛКИНА"));
        QVERIFY(!strings.contains("СИДОРОВА")); // the list as shown
        QCOMPARE(w->frm->Notifications()->toasts().last()->notification().file, saved);
    }

    void duplicatesDialogOpensEitherStudent()
    {
        auto w = window();
        // The first and third students differ only in letter case and in Е against Ё, so they make
        // a pair. СЕМЕНОВА shares the birth date but not the surname and must stay out, which
        // leaves one row.
        const qint64 first = w->addStudent("СЕМЕНОВ", QDate(2005, 1, 9));
        w->addStudent("СЕМЕНОВА", QDate(2005, 1, 9));
        const qint64 second = w->addStudent("семёнов", QDate(2005, 1, 9)); // not yet in the window's list
        w->find<QAction>("miDuplicates")->trigger();
        auto *dialog = w->dialog<QDialog>();
        auto *pairs = w->find<QTableWidget>("twDuplicates");
        QCOMPARE(pairs->rowCount(), 1);
        // The earlier student fills the columns from 0, column 7 gives the reason for the match,
        // and the later student starts at column 8.
        QCOMPARE(pairs->item(0, 0)->text(), QString::number(first));
        QCOMPARE(pairs->item(0, 7)->text(), QString("ФИО и дата рождения"));
        QCOMPARE(pairs->item(0, 8)->text(), QString::number(second));
        QCOMPARE(pairs->item(0, 9)->text(), QString("семёнов ОЛЕГ"));

        const QString saved = m_dir.filePath("повторы.xlsx");
        w->dialogs.fileToSave = saved;
        w->click("btnSaveDuplicates");
        QVERIFY(testsupport::zipEntry(saved, "xl/sharedStrings.xml").contains("СЕМЕНОВ"));

        // The cell must be scrolled into view before its rectangle is taken, or the click could
        // land outside the viewport, which is the widget that receives the mouse.
        pairs->scrollToItem(pairs->item(0, 9));
        const QRect cell = pairs->visualItemRect(pairs->item(0, 9));
        QTest::mouseClick(pairs->viewport(), Qt::LeftButton, {}, cell.center()); // a double-click's first press
        QTest::mouseDClick(pairs->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(w->frm->Pages()->currentIndex(), 2);
        QCOMPARE(w->find<QComboBox>("cbbFam")->currentText(), QString("СЕМЁНОВ"));
        // The double-click was on the second student's side, so he is the one opened. He was added
        // behind the window's back, yet the grid has him selected.
        QCOMPARE(w->find<StudentGrid>("dgPatients")->SelectedId(), second);
    }
};

QTEST_MAIN(TestRosterWindow)
#include "test_rosterwindow.moc"
