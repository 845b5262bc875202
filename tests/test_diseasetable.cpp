/*
 * Checks the cells that FillDiseaseTable counts from stored diagnoses, in two ways. One test
 * stores a single student with chosen codes and compares every cell with a short list of those
 * that are not 0. The other stores pseudo-random rows and demands that the grouped counts equal
 * those made by one CountDiagnosesInRange call per range. The dictionaries are seeded once into
 * files, and each data row works on its own copy, so students added for one never count in
 * another.
 */
#include "reports/diseasetable.h"
#include "storage/localclient.h"
#include "storage/seeding.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <memory>

namespace {

// 40 rows and the row "Прочие" in six columns; the full form adds eleven table-7 columns in two rows.
constexpr int ShortFormCells = 41 * 6;
// 246 cells of the short form plus 22 make 268. The two rows are the names beginning with mAllT7DS
// and mAllMT7DS.
constexpr int FullFormCells = ShortFormCells + 11 * 2;

// Values of DispUch. The expected cells show the difference: the Disp columns count a diagnosis
// with the first and not one with the second.
const char *const TakenFirst = "взят впервые";
const char *const TakenBefore = "состоял ранее";

// Codes at the ends of rows, where a range one row too short or too long would show.
const char *const BoundCodes[] = {"A00", "B99", "A19.9", "E30.0", "E30.1", "E66.9", "G83",  "G83.9",
                                  "G90", "G98", "G99",   "G99.8", "O99.8", "R99",   "T98.3"};

// The callers need the ID because Dest refers to the dictionary by it. fillRandomly takes 0 to
// mean that the dictionary lacks the code.
qint64 dictionaryId(StorageClient &client, const QString &code)
{
    return client.ExecuteList("select ID from PersonDiagnose where Code = ?", {code}).GetInt(1, 0);
}

// Stores one student and one diagnosis per code, all with the same attributes. The student goes
// first, because its ID, read after Add, becomes the Source of the diagnoses.
void addStudent(StorageClient &client, const QString &sex, bool disNew, const QString &dispUch,
                const QStringList &codes)
{
    TSQLPatients student;
    student.Sex = sex;
    client.Add(student);
    for (const QString &code : codes) {
        TSQLPersonDiagnoses diagnosis;
        diagnosis.Source = student.ID;
        diagnosis.Dest = dictionaryId(client, code);
        diagnosis.DisNew = disNew;
        diagnosis.DispUch = dispUch;
        client.Add(diagnosis);
    }
}

// The list must not be empty. The upper bound of bounded is exclusive, so the index stays in
// range.
QString pick(QRandomGenerator &random, const QStringList &values)
{
    return values[random.bounded(int(values.size()))];
}

// Diagnoses of random students with random attributes, half of them on or next to the ends of
// rows; some belong to a deleted student or to none ever stored, and three have a Dest that is no
// dictionary ID.
void fillRandomly(StorageClient &client)
{
    // A fixed seed gives the same rows in every run, so a mismatch can be reproduced.
    QRandomGenerator random(20260315);
    const qint64 dictionaryRows = client.ExecuteList("select count(*) from PersonDiagnose").GetInt(1, 0);
    QList<qint64> boundIds;
    // The small fixture dictionary lacks many of these codes. Their 0 is skipped, or the
    // neighbours taken below would gather around 0 instead of around the ends of rows.
    for (const char *code : BoundCodes)
        if (const qint64 id = dictionaryId(client, code))
            boundIds << id;
    // One transaction around all the inserts, ended by Commit below.
    QVERIFY(client.TransactionBegin(TSQLPersonDiagnoses::tableInfo()));
    // Two Source values without a student come first, so students[2] is the first one really
    // stored.
    QList<qint64> students{0, 999999};
    for (int s = 0; s < 40; ++s) {
        TSQLPatients student;
        student.Sex = pick(random, {"М", "Ж", "м"});
        client.Add(student);
        students << student.ID;
    }
    for (int d = 0; d < 400; ++d) {
        TSQLPersonDiagnoses diagnosis;
        diagnosis.Source = students[random.bounded(int(students.size()))];
        // One half takes any number from 0 to the count of entries plus 1, which reaches just past
        // both ends when the IDs run from 1 without gaps. The other half takes a bound's ID or a
        // neighbour: bounded(-1, 2) gives -1, 0 or 1, so 50 becomes 49, 50 or 51.
        diagnosis.Dest = random.bounded(2) ? random.bounded(dictionaryRows + 2)
                                           : boundIds[random.bounded(int(boundIds.size()))] + random.bounded(-1, 2);
        diagnosis.DisNew = random.bounded(2);
        // The third value differs from the first only in case, as "м" does from "М" above; both
        // ways of counting must treat such values alike.
        diagnosis.DispUch = pick(random, {TakenFirst, TakenBefore, "ВЗЯТ ВПЕРВЫЕ"});
        client.Add(diagnosis);
    }
    // Written as SQL because the record's Dest is a number and cannot carry a null, a text or, as
    // an ID, a fraction.
    client.Execute(R"(insert into PersonDiagnoses(Source, Dest, DisNew, DispUch) values )"
                   R"((?, null, 1, "взят впервые"), (?, "A00", 1, "взят впервые"), (?, 1.5, 1, "взят впервые"))",
                   {students[2], students[2], students[2]});
    client.Commit();
}

// The six cells of one row with the same count: "I00I99" gives mAllDSI00I99, mAllMDSI00I99 and so
// on. All six are non-zero only for a man's newly detected diagnosis taken under observation for
// the first time.
DiseaseCells everyColumn(const QString &rowKey, int count)
{
    DiseaseCells cells;
    for (const char *column : {"All", "AllM", "New", "NewM", "Disp", "DispM"})
        cells.insert(QLatin1Char('m') + QLatin1String(column) + QStringLiteral("DS") + rowKey, count);
    return cells;
}

} // namespace

class TestDiseaseTable : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_realDictionary, m_fewCodes; // seeded once, copied for every database of a test
    int m_databases = 0;

    // The client is local, so it is destroyed on return and the file is closed before copyOf
    // copies it.
    QString seeded(const QString &seedFolder)
    {
        const QString file = m_dir.filePath(QStringLiteral("seeded%1.db3").arg(++m_databases));
        LocalClient client(file);
        CreateDiagnoses(client, seedFolder);
        return file;
    }

    // QFile::copy refuses to overwrite, so each copy needs a new name; the counter shared with
    // seeded provides it.
    std::unique_ptr<LocalClient> copyOf(const QString &seededFile)
    {
        const QString file = m_dir.filePath(QStringLiteral("case%1.db3").arg(++m_databases));
        if (!QFile::copy(seededFile, file))
            qFatal("cannot copy %s", qPrintable(seededFile));
        return std::make_unique<LocalClient>(file);
    }

private slots:
    // Runs once before all cases, unlike init, because seeding the full dictionary for every data
    // row would repeat the same work.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_realDictionary = seeded(QStringLiteral(ZORIVA_SOURCE_DIR "/data"));
        m_fewCodes = seeded(testsupport::fixturesFolder());
    }

    void cells_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<bool>("disNew");
        QTest::addColumn<QString>("dispUch");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<DiseaseCells>("nonZero"); // every other cell is 0

        // I10 counts in its own row and in the total, six cells each, and in two table-7 columns
        // with two cells each: 16 in all.
        DiseaseCells youngMan = everyColumn("I00I99", 1);
        youngMan.insert(everyColumn("A00T98_3", 1));
        for (const char *cell : {"mAllT7DSI00I99", "mAllMT7DSI00I99", "mAllT7DSA00T98_3", "mAllMT7DSA00T98_3"})
            youngMan.insert(cell, 1);

        // Cells count diagnoses and not students: one student with two codes in the same range
        // gives 2.
        QTest::newRow("two tuberculosis diagnoses")
            << "Ж" << false << TakenBefore << QStringList{"A16.0", "A18.1"}
            << DiseaseCells{{"mAllDSA00B99", 2}, {"mAllDSA15A19_9", 2}, {"mAllDSA00T98_3", 2}};
        // O10.0 belongs to no row of its own, so it goes to the remainder. Since disNew is false,
        // no table-7 cell is expected here either.
        QTest::newRow("pregnancy: other and total only") << "Ж" << false << TakenBefore << QStringList{"O10.0"}
                                                         << DiseaseCells{{"mAllOther", 1}, {"mAllDSA00T98_3", 1}};
        QTest::newRow("G99 outside row 6, inside the nervous-system column")
            << "Ж" << true << TakenBefore << QStringList{"G99.0"}
            << DiseaseCells{{"mAllOther", 1},      {"mNewOther", 1},        {"mAllDSA00T98_3", 1},
                            {"mNewDSA00T98_3", 1}, {"mAllT7DSG00G99_8", 1}, {"mAllT7DSA00T98_3", 1}};
        QTest::newRow("G83.4 inside row 6.1, whose upper bound G83 has subcodes")
            << "Ж" << false << TakenBefore << QStringList{"G83.4"}
            << DiseaseCells{{"mAllDSG00G98", 1}, {"mAllDSG80G83", 1}, {"mAllDSA00T98_3", 1}};
        QTest::newRow("young man, first detected, under observation")
            << "М" << true << TakenFirst << QStringList{"I10"} << youngMan;
        // Each code counts once in its chapter and once in the narrower row inside it, while the
        // totals see both and give 2.
        QTest::newRow("anaemia and diabetes regrouped")
            << "Ж" << true << TakenBefore << QStringList{"D50.1", "E10.1"}
            << DiseaseCells{{"mAllDSD50D89_9", 1},  {"mNewDSD50D89_9", 1}, {"mAllDSD50D53_9", 1}, {"mNewDSD50D53_9", 1},
                            {"mAllDSE00E90", 1},    {"mNewDSE00E90", 1},   {"mAllDSE10E14_9", 1}, {"mNewDSE10E14_9", 1},
                            {"mAllDSA00T98_3", 2},  {"mNewDSA00T98_3", 2}, {"mAllT7DSANPO", 1},   {"mAllT7DSENSIS", 1},
                            {"mAllT7DSA00T98_3", 2}};
        // No student is stored, and still every cell must be present, with 0.
        QTest::newRow("empty database") << "" << false << "" << QStringList{} << DiseaseCells{};
    }

    void cells()
    {
        QFETCH(QString, sex);
        QFETCH(bool, disNew);
        QFETCH(QString, dispUch);
        QFETCH(QStringList, codes);
        QFETCH(DiseaseCells, nonZero);
        const auto client = copyOf(m_realDictionary);
        if (!codes.isEmpty())
            addStudent(*client, sex, disNew, dispUch, codes);
        CounterCache cache;
        const CounterContext ctx{*client, {}, 0, cache};
        const DiseaseCells full = FillDiseaseTable(ctx, false);
        const DiseaseCells brief = FillDiseaseTable(ctx, true);

        QCOMPARE(full.size(), FullFormCells);
        QCOMPARE(brief.size(), ShortFormCells);
        // The loop below walks the cells of the table only, so an expected name that the table
        // lacks, or a misspelt one here, would otherwise go unnoticed.
        for (const QString &name : nonZero.keys())
            QVERIFY2(full.contains(name), qPrintable(name));
        for (auto cell = full.cbegin(); cell != full.cend(); ++cell) {
            // A name missing from nonZero gives the default 0, which is how all unlisted cells are
            // checked.
            QVERIFY2(cell.value() == nonZero.value(cell.key()),
                     qPrintable(QStringLiteral("%1 = %2").arg(cell.key()).arg(cell.value())));
            const bool table7 = cell.key().contains(QStringLiteral("T7DS"));
            // No count is negative, so -1 marks an absent cell. The short form must lack the
            // table-7 cells and agree with the full one in all others.
            QCOMPARE(brief.value(cell.key(), -1), table7 ? -1 : cell.value());
        }
    }

    void groupedCountsEqualOneRequestPerRange_data()
    {
        QTest::addColumn<bool>("realDictionary");
        QTest::newRow("real dictionary") << true;
        // A missing upper code narrows a row to its lower code; a missing lower code counts 0.
        QTest::newRow("dictionary lacking most bound codes") << false;
    }

    void groupedCountsEqualOneRequestPerRange()
    {
        QFETCH(bool, realDictionary);
        const auto client = copyOf(realDictionary ? m_realDictionary : m_fewCodes);
        fillRandomly(*client);
        // Separate caches, so that neither way of counting can answer with results kept by the
        // other.
        CounterCache groupedCache, perRangeCache;
        const CounterContext grouped{*client, {}, 0, groupedCache}, perRange{*client, {}, 0, perRangeCache};
        const DiseaseCells fromGroups = FillDiseaseTable(grouped, false);
        // This overload takes the counting itself as a function and calls it with a type and the
        // two codes of a range, so the layout of cells is shared and only the counting differs.
        const DiseaseCells fromRanges =
            FillDiseaseTable([&](TSelectType type, const QString &lower,
                                 const QString &upper) { return CountDiagnosesInRange(perRange, type, lower, upper); },
                             false);

        // Compared first, because value() below gives 0 for a missing name and would let it pass
        // as an equal zero.
        QCOMPARE(fromGroups.keys(), fromRanges.keys());
        for (auto cell = fromGroups.cbegin(); cell != fromGroups.cend(); ++cell)
            QVERIFY2(cell.value() == fromRanges.value(cell.key()),
                     qPrintable(QStringLiteral("%1: %2 grouped, %3 per range")
                                    .arg(cell.key())
                                    .arg(cell.value())
                                    .arg(fromRanges.value(cell.key()))));
        // Two tables full of zeros would agree as well; these totals prove that the random rows
        // reached the counts, including those limited by sex and by DispUch.
        QVERIFY(fromGroups.value("mAllMDSA00T98_3") > 0);
        QVERIFY(fromGroups.value("mDispMDSA00T98_3") > 0);
    }
};

QTEST_GUILESS_MAIN(TestDiseaseTable)
#include "test_diseasetable.moc"
