// The diagnoses of a student in a real database: the list query, attaching, changing and deleting
// rows, the Cyrillic keys of the code field, and the search of codes by words of their names.
#include "records/diagnoses.h"
#include "storage/localclient.h"
#include "storage/seeding.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Turns a code into the ID that AddDiagnosis and ChangeDiagnosis take. A code missing from the
// dictionary gives 0, so a case can pass such a code straight on and check how the zero is
// handled.
qint64 entryId(StorageClient &client, const QString &code)
{
    return LookUpDiagnoseCode(client, code).ID;
}

// Keeps the finder's order, so comparing the result with a list of codes checks the ranking as
// well as the set.
QStringList codesOf(const QList<QPair<QString, QString>> &entries)
{
    QStringList codes;
    for (const auto &entry : entries)
        codes << entry.first;
    return codes;
}

// Column "Code" of the list, the way the grid shows it.
QStringList listedCodes(const ResultTable &list)
{
    QStringList codes;
    for (int row = 1; row <= list.RowCount(); ++row)
        codes << list.Get(row, list.FieldIndex(QStringLiteral("Code")));
    return codes;
}

// Counts in the table itself rather than through QueryDiagnoses, so a mistake in the list query
// cannot hide a row that was wrongly added or left behind.
qint64 rowsOf(StorageClient &client, qint64 student)
{
    // Result rows are numbered from 1 and fields from 0, so the single count is at (1, 0).
    return client.ExecuteList(QStringLiteral("SELECT count(*) FROM PersonDiagnoses WHERE Source=?"), {student})
        .GetInt(1, 0);
}

} // namespace

class TestDiagnoses : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set only between init and cleanup; client() dereferences it unchecked and must not be called
    // outside a case.
    std::unique_ptr<LocalClient> m_client;
    // Numbers the database files d1.db3, d2.db3 and so on. The folder outlives the single case, so
    // a repeated number would open a file that already holds an earlier case's rows.
    int m_databases = 0;

    StorageClient &client() { return *m_client; }

private slots:
    // Each case starts from the fixture dictionary, a name spelled with "ё" and two students.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_client = std::make_unique<LocalClient>(m_dir.filePath(QStringLiteral("d%1.db3").arg(++m_databases)));
        CreateDiagnoses(client(), testsupport::fixturesFolder());
        // The finder rows about "е" and "ё" need this entry: "неуточненная" typed with "е" has to
        // reach it.
        TSQLPersonDiagnose spelled;
        spelled.Code = QStringLiteral("R50.9");
        spelled.Desc = QStringLiteral("Лихорадка неуточнённая");
        client().Add(spelled);
        // The cases call these students 1 and 2, which relies on a new database numbering its rows
        // from 1.
        for (int i = 0; i < 2; ++i) {
            TSQLPatients student;
            client().Add(student);
        }
    }

    void cleanup() { m_client.reset(); }

    void addRefusesRepeatsAndZeros_data()
    {
        QTest::addColumn<qint64>("student");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("added");
        // Student 1 has A00 already.
        QTest::newRow("another code") << qint64(1) << "A01" << true;
        QTest::newRow("the same code again") << qint64(1) << "A00" << false;
        // The repeat is judged by student and code together, so a code taken by student 1 stays
        // free for student 2.
        QTest::newRow("the code for another student") << qint64(2) << "A00" << true;
        QTest::newRow("no student") << qint64(0) << "A00" << false;
        // entryId answers 0 for A99, so this row passes a zero dictionary ID with a valid student.
        QTest::newRow("no dictionary entry") << qint64(1) << "A99" << false;
    }
    void addRefusesRepeatsAndZeros()
    {
        QFETCH(qint64, student);
        QFETCH(QString, code);
        QFETCH(bool, added);
        QVERIFY(AddDiagnosis(client(), 1, entryId(client(), "A00"), {}));
        // Taken after the setup row, so it is 1 for student 1 and 0 for the others. "another code"
        // must then end at 2, and "the same code again" must stay at 1.
        const qint64 before = rowsOf(client(), student);

        QCOMPARE(AddDiagnosis(client(), student, entryId(client(), code), {}), added);
        QCOMPARE(rowsOf(client(), student), before + (added ? 1 : 0));
    }

    // Student 2's row is added between the two of student 1 to show that the list filters by
    // student. The expected order, A01.1 before A00.9, is that of adding; sorting by code would
    // reverse it.
    void listShowsTheStudentsRowsWithTheirAttributes()
    {
        TSQLPersonDiagnoses attributes;
        attributes.Harakter = HarakterItems[1];
        attributes.Rekomend = RekomendItems[6];
        attributes.DisNew = true;
        AddDiagnosis(client(), 1, entryId(client(), "A01.1"), attributes);
        AddDiagnosis(client(), 2, entryId(client(), "A00"), {});
        AddDiagnosis(client(), 1, entryId(client(), "A00.9"), {});

        const ResultTable list = QueryDiagnoses(client(), 1);
        QCOMPARE(list.FieldCount(), DiagnosesHeaders.size());
        QCOMPARE(listedCodes(list), QStringList({"A01.1", "A00.9"}));
        TSQLPersonDiagnoses first;
        QVERIFY(LoadDiagnosis(client(), DiagnosisIdAt(list, 1), first));
        QCOMPARE(first.Source, 1);
        QCOMPARE(first.Harakter, HarakterItems[1]);
        QCOMPARE(first.Rekomend, RekomendItems[6]);
        QCOMPARE(first.DisNew, true);
        QCOMPARE(DiagnosisIdAt(list, 3), 0); // past the last row
    }

    void changeKeepsRowAndStudent()
    {
        AddDiagnosis(client(), 2, entryId(client(), "A00"), {});
        const qint64 id = DiagnosisIdAt(QueryDiagnoses(client(), 2), 1);
        TSQLPersonDiagnoses attributes;
        attributes.DispUch = DispUchItems[1];

        const auto shown = [&] { return *RowSnapshot::Read(client(), TSQLPersonDiagnoses::tableInfo(), id); };
        // Kept for both changes below. It matches the row for the first one, but is stale for the
        // second, because the row then holds A05.1.
        const RowSnapshot before = shown();
        // The attributes carry no student, yet the row read back under the same ID must still
        // belong to student 2: the change happens in place.
        ChangeDiagnosis(client(), before, entryId(client(), "A05.1"), attributes);
        TSQLPersonDiagnoses changed;
        QVERIFY(LoadDiagnosis(client(), id, changed));
        QCOMPARE(changed.Source, 2);
        QCOMPARE(changed.Dest, entryId(client(), "A05.1"));
        QCOMPARE(changed.DispUch, DispUchItems[1]);
        // Shown before that change, the row is not written over unseen.
        QVERIFY_THROWS_EXCEPTION(WriteConflict,
                                 ChangeDiagnosis(client(), before, entryId(client(), "A00"), attributes));
        // A failed load yields 0, which cannot equal the ID of an existing entry, so a vanished
        // row fails here too.
        QCOMPARE(LoadDiagnosis(client(), id, changed) ? changed.Dest : 0, entryId(client(), "A05.1"));
    }

    void deleteListedLeavesOtherStudents()
    {
        for (const char *code : {"A00", "A01", "A02"})
            AddDiagnosis(client(), 1, entryId(client(), code), {});
        // Shares A00 with student 1, so a deletion that went by code instead of by listed row
        // would bring this student's count to 0.
        AddDiagnosis(client(), 2, entryId(client(), "A00"), {});

        DeleteDiagnoses(client(), QueryDiagnoses(client(), 1));
        QCOMPARE(rowsOf(client(), 1), 0);
        QCOMPARE(rowsOf(client(), 2), 1);
    }

    void lookUpAnswersTheEntryOrNone_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("desc"); // empty: not in the dictionary
        QTest::newRow("code with a point") << "A01.0"
                                           << "Брюшной тиф";
        QTest::newRow("heading code") << "A03"
                                      << "Шигеллез";
        QTest::newRow("unknown") << "D55.5"
                                 << "";
        // A beginning of A01.0 is not enough: the lookup needs the whole code.
        QTest::newRow("incomplete") << "A01."
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void lookUpAnswersTheEntryOrNone()
    {
        QFETCH(QString, code);
        QFETCH(QString, desc);
        const TSQLPersonDiagnose entry = LookUpDiagnoseCode(client(), code);
        // The one desc column decides both checks: an empty one demands ID 0 and an empty name.
        QCOMPARE(entry.ID != 0, !desc.isEmpty());
        QCOMPARE(entry.Desc, desc);
    }

    // Letters map by their place on the keyboard, not by looks or sound: Cyrillic "В" shares a key
    // with D, not B. Lower case comes out as a capital, and characters that are already Latin or
    // digits pass through unchanged.
    void russianKeyToLatin_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("latin");
        QTest::newRow("В") << "В"
                           << "D";
        QTest::newRow("lower-case в") << "в"
                                      << "D";
        QTest::newRow("Ф") << "Ф"
                           << "A";
        QTest::newRow("Й") << "Й"
                           << "Q";
        QTest::newRow("Ю on the point key") << "Ю"
                                            << ".";
        QTest::newRow("Б on the comma key") << "Б"
                                            << ",";
        QTest::newRow("Х on a bracket key") << "Х"
                                            << "[";
        QTest::newRow("Ё") << "ё"
                           << "`";
        QTest::newRow("Latin letter") << "D"
                                      << "D";
        QTest::newRow("digit") << "5"
                               << "5";
    }
    void russianKeyToLatin()
    {
        QFETCH(QString, key);
        QFETCH(QString, latin);
        QCOMPARE(QString(RussianKeyToLatin(key.front())), latin);
    }

    void finderMatchesEveryWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("one word") << "холера" << 10 << QStringList{"A00", "A00.0", "A00.1", "A00.9"};
        // Each word may match any part of the name in either case, but all words must match; of
        // the four cholera entries only A00.9 has both.
        QTest::newRow("upper case, part of a word") << "ХОЛЕР НЕУТОЧ" << 10 << QStringList{"A00.9"};
        QTest::newRow("words in another order") << "неуточн холер" << 10 << QStringList{"A00.9"};
        QTest::newRow("a later word") << "shigella" << 10 << QStringList{"A03.0", "A03.1", "A03.2", "A03.3"};
        QTest::newRow("е finds ё") << "лихорадка неуточненная" << 10 << QStringList{"R50.9"};
        QTest::newRow("ё finds е") << "холера неуточнённая" << 10 << QStringList{"A00.9"};
        // More entries match than the limit allows, and the first two by code are kept.
        QTest::newRow("limit") << "сальмонеллезн" << 2 << QStringList{"A02", "A02.0"};
        QTest::newRow("no such name") << "чума" << 10 << QStringList{};
        // Text without a single word finds nothing, rather than matching every entry.
        QTest::newRow("spaces only") << "   " << 10 << QStringList{};
    }
    void finderMatchesEveryWord()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, codes);
        QCOMPARE(codesOf(DiagnosisFinder(client()).Find(text, limit)), codes);
    }

    void finderAnswersNames()
    {
        const QList<QPair<QString, QString>> found = DiagnosisFinder(client()).Find(QStringLiteral("брюшной"), 10);
        QCOMPARE(found, (QList<QPair<QString, QString>>{{"A01.0", "Брюшной тиф"}}));
    }

    // Loose on purpose: the figures belong to the benchmarks, this only catches a finder that
    // goes back to the database or slows down by an order of magnitude.
    void finderKeepsUpWithTypingOnTheFullDictionary()
    {
        CreateDiagnoses(client(), QStringLiteral(ZORIVA_SOURCE_DIR "/data"));
        const DiagnosisFinder finder(client());
        // Guards the timing below, which would prove little on the small fixture dictionary.
        QVERIFY(finder.Size() >= 14464);
        const QString typed = QStringLiteral("хронический гастрит");
        // Searches for every beginning of the text, "х", "хр" and so on up to all 19 characters,
        // as if after each key press. Each search has its own 50 ms allowance, so one slow
        // beginning cannot hide in an average.
        for (int length = 1; length <= typed.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            finder.Find(typed.left(length), 50);
            QVERIFY2(timer.elapsed() < 50, qPrintable(typed.left(length)));
        }
    }
};

// Runs with a core application only, so these cases need no display.
QTEST_GUILESS_MAIN(TestDiagnoses)
#include "test_diagnoses.moc"
