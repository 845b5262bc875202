/*
 * Fills small databases with roster entries and checks what the roster queries return for them.
 * Each test calls fill() first, which replaces the shared connection with one to a new file, and
 * then reads through it. Helpers turn the results into short strings, so an expected value shows
 * content and order at once. The last two tests take the list of missing students on into a
 * workbook and check the rows written or the error raised.
 */
#include "roster/rosterstore.h"
#include "storage/localclient.h"
#include "storage/values.h"
#include "testsupport.h"
#include "workbookrows.h"

#include <memory>

// The roster's reads: whom the window offers while a surname is typed, how many are expected and
// examined, and who is still missing.
class TestRosterStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_case = 0;
    // Null until fill() runs, so a test must call that before any helper that queries. It is
    // declared after m_dir and therefore destroyed first, which closes the database before its
    // directory is removed.
    std::unique_ptr<LocalClient> m_db;

    // Holds only what differs between the cases; fill() gives all entries the same patronymic,
    // sex, birth date and policy.
    struct Entry {
        const char *fam, *im;
        const char *uz;
        int kurs;
        bool examined = false; // linked to a student of the same surname
    };

    // A fresh database holding the entries; an examined one is linked to a student made for it.
    void fill(const QList<Entry> &entries)
    {
        // Every data row calls this again and gets a new file, so entries don't add up from one
        // case to the next.
        m_db = std::make_unique<LocalClient>(m_dir.filePath(QString("roster%1.db3").arg(++m_case)));
        for (const Entry &e : entries) {
            TSQLRosters entry;
            entry.Fam = e.fam;
            entry.Im = e.im;
            entry.Ot = "Петрович";
            entry.Sex = "М";
            entry.Dr = DateValue(QDate(2005, 3, 1));
            entry.UZ = e.uz;
            entry.Kurs = e.kurs;
            entry.SPSer = "ЗО";
            entry.SPNum = "123456";
            entry.SPComp = "СМО-Мед";
            entry.SourceFile = "список.xlsx";
            if (e.examined) {
                // The student has to be added first, because the ID that the entry links to is
                // read back from the object after Add. Entries that aren't examined keep Patient
                // at 0, which is how the reads tell them apart.
                TSQLPatients student;
                student.Fam = e.fam;
                m_db->Add(student);
                entry.Patient = student.ID;
            }
            m_db->Add(entry);
        }
    }

    // Matches the surname exactly as fill() wrote it, case included, and takes the first row.
    // Examined entries within one test therefore need different surnames.
    qint64 studentId(const char *fam)
    {
        return m_db->ExecuteList("SELECT ID FROM Patients WHERE Fam = ?", {QString(fam)}).GetInt(1, 0);
    }

    // Data rows count from 1 up to and including RowCount(), since row 0 holds the column names.
    static QStringList surnames(const ResultTable &table)
    {
        QStringList texts;
        for (int row = 1; row <= table.RowCount(); ++row)
            texts << table.Get(row, table.FieldIndex("Fam"));
        return texts;
    }

    // Writes each group as institution|course|expected|examined|missing, so "колледж
    // связи|1|3|2|1" means three expected in course 1, two of them examined and one missing.
    static QStringList counted(const QList<RosterCountRow> &counts)
    {
        QStringList texts;
        for (const RosterCountRow &c : counts)
            texts << QString("%1|%2|%3|%4|%5")
                         .arg(c.institution)
                         .arg(c.course)
                         .arg(c.expected)
                         .arg(c.examined)
                         .arg(c.missing());
        return texts;
    }

private slots:
    // Е and Ё are equal when matching, but Е comes first in the order: "Елкина" stands before
    // "Ёлкин" although it is the longer name. "Семён" finds neither "Семеонов", whose fifth letter
    // differs, nor the linked "Семенов". A limit cuts the sorted list, so "е" with 2 drops
    // "Ёлкин".
    void prefixSearch_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("lower case finds upper, linked not offered") << "ив" << 10 << QStringList{"ИВАНОВА"};
        QTest::newRow("Ё typed finds Е and Ё") << "ЁЛ" << 10 << QStringList{"Елкина", "Ёлкин"};
        QTest::newRow("Е typed finds Ё") << "елк" << 10 << QStringList{"Елкина", "Ёлкин"};
        QTest::newRow("past Е the rest must match") << "Семён" << 10 << QStringList{"СЕМЕНОВА", "Семёнов"};
        QTest::newRow("limit") << "е" << 2 << QStringList{"Егоров", "Елкина"};
        QTest::newRow("limit without Е") << "с" << 1 << QStringList{"Свиридов"};
        QTest::newRow("blanks around") << "  сви " << 10 << QStringList{"Свиридов"};
        QTest::newRow("nothing begins so") << "Ю" << 10 << QStringList{};
        QTest::newRow("no limit, no entries") << "С" << 0 << QStringList{};
    }
    void prefixSearch()
    {
        QFETCH(QString, prefix);
        QFETCH(int, limit);
        QFETCH(QStringList, found);
        // The entries are inserted out of order, so the expected lists hold only if the search
        // itself sorts them.
        fill({{"Семёнов", "Олег", "К", 1},
              {"Семеонов", "Ян", "К", 1},
              {"СЕМЕНОВА", "Мария", "К", 1},
              {"Семенов", "Иван", "К", 1, true},
              {"Свиридов", "Лев", "К", 1},
              {"Ёлкин", "Иван", "К", 1},
              {"Елкина", "Анна", "К", 1},
              {"Егоров", "Петр", "К", 1},
              {"Иванов", "Петр", "К", 1, true},
              {"ИВАНОВА", "Дарья", "К", 1}});
        QStringList names;
        for (const TSQLRosters &entry : FindRosterEntries(*m_db, prefix, limit)) {
            // Checks that whole entries are loaded, not just surnames, and that none of those
            // offered is already linked to a student.
            QVERIFY(entry.ID > 0 && entry.Patient == 0 && entry.UZ == "К");
            names << entry.Fam;
        }
        QCOMPARE(names, found);
    }

    void countsFollowLinksAndDeletedStudents()
    {
        fill({{"Титов", "Ян", "Техникум", 2, true},
              {"Орлов", "Ян", "колледж связи", 1, true},
              {"Попов", "Ян", "колледж связи", 1, true},
              {"Белов", "Ян", "колледж связи", 1},
              {"Носов", "Ян", "колледж связи", 3}});
        // Russian order whatever the case: "колледж" before "Техникум".
        QCOMPARE(counted(RosterCounts(*m_db)),
                 (QStringList{"колледж связи|1|3|2|1", "колледж связи|3|1|0|1", "Техникум|2|1|1|0"}));

        // One student is deleted through the storage call, the other by plain SQL. Both must stop
        // counting as examined, so a link counts only while the student it points to exists.
        // Course 1 goes from 2 examined to 1, and "Техникум" from 1 to 0.
        m_db->Delete(TSQLPatients::tableInfo(), studentId("Орлов"));
        m_db->Execute("DELETE FROM Patients WHERE ID = ?", {studentId("Титов")}); // the link stays behind
        QCOMPARE(counted(RosterCounts(*m_db)),
                 (QStringList{"колледж связи|1|3|1|2", "колледж связи|3|1|0|1", "Техникум|2|1|0|1"}));
        // The order is institution, course, then surname, which is why "Носов" of course 3 follows
        // "Орлов" of course 1.
        QCOMPARE(surnames(MissingStudents(*m_db)), (QStringList{"Белов", "Орлов", "Носов", "Титов"}));

        const qint64 entry = m_db->ExecuteList("SELECT ID FROM Rosters WHERE Fam = 'Белов'").GetInt(1, 0);
        // The entry is linked to a student who already has an entry and bears another surname. The
        // count still rises from 1 to 2, because it goes by linked entries and not by different
        // students or matching names.
        m_db->ExecuteBatch({RosterLinkStatement(entry, studentId("Попов"))});
        QCOMPARE(counted(RosterCounts(*m_db)).value(0), QString("колледж связи|1|3|2|1"));
    }

    void missingList_data()
    {
        QTest::addColumn<QString>("institution");
        QTest::addColumn<int>("course");
        QTest::addColumn<QStringList>("missing");
        // An empty institution and course 0 each mean no filter. "Бобров" is listed under
        // "колледж" in lower case and still comes between the two of "Колледж", so case is ignored
        // in sorting as well as in filtering.
        QTest::newRow("every one") << "" << 0 << QStringList{"Алов", "Бобров", "Яшин", "Ежов"};
        QTest::newRow("institution of other case") << "КОЛЛЕДЖ" << 0 << QStringList{"Алов", "Бобров", "Яшин"};
        QTest::newRow("course") << "" << 2 << QStringList{"Яшин", "Ежов"};
        QTest::newRow("both") << "Колледж" << 2 << QStringList{"Яшин"};
        QTest::newRow("none") << "Колледж" << 4 << QStringList{};
    }
    void missingList()
    {
        QFETCH(QString, institution);
        QFETCH(int, course);
        QFETCH(QStringList, missing);
        fill({{"Яшин", "Ян", "Колледж", 2},
              {"Ежов", "Ян", "Техникум", 2},
              {"Бобров", "Ян", "колледж", 1},
              {"Алов", "Ян", "Колледж", 1},
              {"Анин", "Ян", "Колледж", 1, true}});
        const ResultTable table = MissingStudents(*m_db, institution, course);
        QCOMPARE(surnames(table), missing);
        QStringList columns;
        for (int field = 0; field < table.FieldCount(); ++field)
            columns << table.Get(0, field);
        // Fixes names and order of the columns. ID and SourceFile are part of the result but don't
        // appear among the workbook's headings.
        QCOMPARE(columns.join(','), QString("ID,Fam,Im,Ot,Dr,Sex,UZ,Kurs,SPSer,SPNum,SPComp,SourceFile"));
    }

    void exportedWorkbookReadsBack()
    {
        // Course 0 stands for an unknown course: it sorts before course 1, which puts "Юдин" ahead
        // of "Семёнов", and is exported as an empty cell instead of "0".
        fill({{"Семёнов", "Олег", "Колледж связи", 1},
              {"Юдин", "Ян", "Колледж связи", 0},
              {"Анин", "Ян", "Колледж связи", 1, true}});
        const QString path = m_dir.filePath("missing.xlsx");
        // A file already stands at the path, so the export has to replace it rather than fail or
        // leave the old content.
        testsupport::writeFile(path, "older");
        ExportMissingStudents(MissingStudents(*m_db), path);
        QCOMPARE(
            testsupport::workbookRows(path),
            (QList<QStringList>{
                {"Фамилия", "Имя", "Отчество", "Дата рождения", "Пол", "Учебное заведение", "Курс", "Серия полиса",
                 "Номер полиса", "СМО"},
                {"Юдин", "Ян", "Петрович", "01.03.2005", "М", "Колледж связи", "", "ЗО", "123456", "СМО-Мед"},
                {"Семёнов", "Олег", "Петрович", "01.03.2005", "М", "Колледж связи", "1", "ЗО", "123456", "СМО-Мед"}}));
    }

    void exportToAFolderThatIsNotThereSaysSo()
    {
        fill({{"Юдин", "Ян", "Колледж", 1}});
        const QString path = m_dir.filePath("none/missing.xlsx");
        // Caught by hand because the message is checked too, not just the type. QFAIL returns from
        // the test if nothing is thrown. Only the beginning of the message, up to the path, is
        // compared, so the text after it may vary.
        try {
            ExportMissingStudents(MissingStudents(*m_db), path);
            QFAIL("the workbook was reported written");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith("Не удалось сохранить файл " + path), e.what());
        }
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestRosterStore)
#include "test_rosterstore.moc"
