/*
 * Checks the search for students entered twice, first through FindProbableDuplicates and
 * DuplicateStudents on a LocalClient, then through the `duplicates` command run as a separate
 * process. The students go in through addStudents or a batch of inserts, and since their order
 * fixes their IDs, the expected pairs are written as IDs. The databases share one temporary folder
 * but have different names, so no test sees another's students.
 */
#include "roster/duplicates.h"
#include "storage/localclient.h"
#include "testsupport.h"
#include "workbookrows.h"

// Students entered twice: the pairs found over the student table, and `zoriva duplicates`.
class TestDuplicates : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the database files of pairs(), pairs1.db3 for the first data row, so that each row
    // starts from a database of its own and the IDs count from 1 again.
    int m_case = 0;

    // A field left out of a row is written as "", not as null. The date is ISO text, year first,
    // as the table stores it.
    struct Student {
        const char *fam, *im, *ot, *dr, *policy;
    };

    // The students get the IDs 1, 2, … in their order.
    static void addStudents(StorageClient &db, const QList<Student> &students)
    {
        // Sex, school and year are the same for everyone. The workbook test counts on this: it
        // expects "Колледж" and "2" on both sides of a pair.
        for (const Student &s : students)
            db.Execute(
                "INSERT INTO Patients(Fam, Im, Ot, Dr, SPNum, Sex, UZ, Kurs) VALUES(?, ?, ?, ?, ?, 'М', 'Колледж', 2)",
                {QString(s.fam), QString(s.im), QString(s.ot), QString(s.dr), QString(s.policy)});
    }

    // Flattens a pair to text such as "1-3 ФИО и дата рождения", so that a failed comparison shows
    // readable values. The list keeps the order found, which is therefore checked too.
    static QStringList described(const QList<DuplicatePair> &pairs)
    {
        QStringList texts;
        for (const DuplicatePair &p : pairs)
            texts << QString("%1-%2 %3").arg(p.first).arg(p.second).arg(p.rule);
        return texts;
    }

private slots:
    void pairs_data()
    {
        QTest::addColumn<QList<Student>>("students");
        QTest::addColumn<QStringList>("pairs");
        // These texts are compared letter for letter with the rule of a found pair, and the
        // program's output and workbook carry the same wording.
        const QString person = "ФИО и дата рождения", policy = "номер полиса";
        // Students 1 and 3 differ in letter case, in Ё against Е and in blanks around the surname,
        // yet count as one person. Student 2 stands between them, so a comparison of neighbours
        // alone would miss the pair.
        QTest::newRow("name of other case and Ё") << QList<Student>{{"Семёнов", "Олег", "Петрович", "2005-03-01", ""},
                                                                    {"Орлов", "Ян", "", "2004-01-01", ""},
                                                                    {" СЕМЕНОВ ", "олег", "ПЕТРОВИЧ", "2005-03-01", ""}}
                                                  << QStringList{"1-3 " + person};
        // "3600 1234" equals "36001234" once the inner blank is dropped; the names and dates
        // differ, so only the policy can join the two.
        QTest::newRow("policy with blanks") << QList<Student>{{"Орлов", "Ян", "", "2004-01-01", "3600 1234"},
                                                              {"Попов", "Лев", "", "2003-05-06", "36001234"}}
                                            << QStringList{"1-2 " + policy};
        // A pair that fits both rules is reported once, under the name and date rule.
        QTest::newRow("both rules: the first")
            << QList<Student>{{"Орлов", "Ян", "", "2004-01-01", "777"}, {"ОРЛОВ", "ЯН", "", "2004-01-01", "777"}}
            << QStringList{"1-2 " + person};
        // Students 1, 3 and 4 share name and date, which gives 1-3, 1-4 and 3-4; 2 and 4 share
        // policy 5. The policy pair stands between the others because the order follows the IDs,
        // not the rules.
        QTest::newRow("a triple gives three pairs, in order")
            << QList<Student>{{"Попов", "Лев", "", "2003-05-06", "9"},
                              {"Орлов", "Ян", "", "2004-01-01", "5"},
                              {"Попов", "Лев", "", "2003-05-06", ""},
                              {"Попов", "Лев", "", "2003-05-06", "5"}}
            << QStringList{"1-3 " + person, "1-4 " + person, "2-4 " + policy, "3-4 " + person};
        // One day's difference in the birth date is enough to keep namesakes apart.
        QTest::newRow("same name, other date")
            << QList<Student>{{"Орлов", "Ян", "", "2004-01-01", ""}, {"Орлов", "Ян", "", "2004-01-02", ""}}
            << QStringList{};
        // Missing values do not match each other: the same name without a date is no pair, and a
        // policy of "" or " " counts as none.
        QTest::newRow("no date, no policy: nobody's twin")
            << QList<Student>{{"Орлов", "Ян", "", "", ""}, {"Орлов", "Ян", "", "", " "}} << QStringList{};
    }
    void pairs()
    {
        QFETCH(QList<Student>, students);
        QFETCH(QStringList, pairs);
        LocalClient db(m_dir.filePath(QString("pairs%1.db3").arg(++m_case)));
        addStudents(db, students);
        QCOMPARE(described(FindProbableDuplicates(db)), pairs);
    }

    // The students of many pairs are read in parts and come back as one table in the order of IDs.
    void studentsOfManyPairsAreReadWhole()
    {
        LocalClient db(m_dir.filePath("many.db3"));
        QList<SqlStatement> inserts;
        // i / 2 gives the policies 0, 0, 1, 1 and so on, so neighbours pair up: 1001 students make
        // 500 pairs, and the last one, with policy 500, stays alone. The surnames differ, so the
        // shared birth date joins nobody.
        for (int i = 0; i < 1001; ++i)
            inserts << SqlStatement{"INSERT INTO Patients(Fam, Dr, SPNum, Sex) VALUES(?, '2005-03-01', ?, 'М')",
                                    {QString("Ф%1").arg(i + 1), QString::number(i / 2)}};
        db.ExecuteBatch(inserts);
        const QList<DuplicatePair> pairs = FindProbableDuplicates(db);
        QCOMPARE(pairs.size(), 500);
        const ResultTable students = DuplicateStudents(db, pairs);
        QCOMPARE(students.RowCount(), 1000);
        // Rows count from 1, and the paired students are exactly the IDs 1 to 1000, so row n must
        // hold "Ф" followed by n. The first, the last and two middle rows would show a lost or
        // misplaced part.
        for (const int row : {1, 500, 501, 1000})
            QCOMPARE(students.Get(row, students.FieldIndex("Fam")), QString("Ф%1").arg(row));
    }

    // The program itself (ZORIVA_BIN), as the centre runs it over its merged database.
    void commandPrintsThePairsAndWritesTheWorkbook()
    {
        const QString folder = m_dir.filePath("program");
        // Puts --dir before the command's own arguments, so both runs work on the same program
        // folder.
        const auto zoriva = [&](const QStringList &args) {
            return testsupport::runProgram(QStringList{"--dir", folder} + args, testsupport::fixturesFolder());
        };
        // Finding nothing is a success: exit code 0 and a count of zero.
        const testsupport::ProgramRun none = zoriva({"duplicates"});
        QCOMPARE(none.exitCode, 0);
        QCOMPARE(none.out, QString("Вероятных повторов: 0\n"));

        {
            // The inner block destroys the client, and so ends its use of the database, before the
            // program is started on the same file.
            LocalClient db(folder + "/zoriva.db3");
            // Student 2 lacks the patronymic, so only policy 12 joins him to 1; student 3 lacks
            // the policy, so only name and date join him to 1. Students 2 and 3 have neither rule
            // in common, which leaves two pairs.
            addStudents(db, {{"Семёнов", "Олег", "Петрович", "2005-03-01", "12"},
                             {"СЕМЕНОВ", "олег", "", "2005-03-01", "12"},
                             {"Семенов", "Олег", "Петрович", "2005-03-01", ""}});
        }
        const QString out = folder + "/повторы.xlsx";
        const testsupport::ProgramRun run = zoriva({"duplicates", "--out", out});
        QCOMPARE(run.exitCode, 0);
        // Names are printed as entered, dates turn from 2005-03-01 into 01.03.2005, and a missing
        // patronymic leaves no double blank.
        QCOMPARE(run.out,
                 QString("1 <-> 2: номер полиса: Семёнов Олег Петрович 01.03.2005 | СЕМЕНОВ олег 01.03.2005\n"
                         "1 <-> 3: ФИО и дата рождения: Семёнов Олег Петрович 01.03.2005 | Семенов Олег Петрович "
                         "01.03.2005\n"
                         "Вероятных повторов: 2\n"));
        const QList<QStringList> rows = testsupport::workbookRows(out);
        // Two heading rows and one row for each of the two pairs.
        QCOMPARE(rows.size(), 4);
        // Column 0 holds the rule, and each student takes nine columns: the first 1 to 9, the
        // second 10 to 18.
        QCOMPARE(rows[0].value(1), QString("Первая запись"));
        QCOMPARE(rows[0].value(10), QString("Вторая запись"));
        const QStringList side{"ID",    "Фамилия",           "Имя",  "Отчество",    "Дата рождения",
                               "Полис", "Учебное заведение", "Курс", "Дата осмотра"};
        QCOMPARE(rows[1], QStringList{"Правило"} + side + side);
        // The first student's empty examination date is there as "" because more cells follow it.
        // The second's would end the row and is absent, so this list has 18 values against 19
        // headings.
        QCOMPARE(rows[2],
                 (QStringList{"номер полиса", "1", "Семёнов", "Олег", "Петрович", "01.03.2005", "12", "Колледж", "2",
                              "", "2", "СЕМЕНОВ", "олег", "", "01.03.2005", "12", "Колледж", "2"}));
        QCOMPARE(rows[3].value(0), QString("ФИО и дата рождения"));
        // Column 10 is the ID of the second student in the pair.
        QCOMPARE(rows[3].value(10), QString("3"));
    }
};

QTEST_GUILESS_MAIN(TestDuplicates)
#include "test_duplicates.moc"
