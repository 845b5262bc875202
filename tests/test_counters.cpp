/*
 * Fills one database with five students, seven diagnoses and a few statistic rows, and compares
 * the report counters with figures counted by hand from these tables. A second, empty database
 * shows what the counters give without data. The counters take a CounterContext, which joins a
 * storage client, an МО, the length of the list and a cache, and provide() offers each requested
 * name to all of them. Other tests compare the faster ways of counting, the diagnosis summary,
 * recorded counts and reading ahead, with one SQL statement for each figure. Tests that need other
 * rows open databases of their own, so the hand counts stay valid.
 */
#include "reports/countergroups.h"
#include "reports/diagnosisscan.h"
#include "storage/localclient.h"
#include "testsupport.h"

#include <QLocale>
#include <memory>

namespace {

struct Student {
    const char *sex;
    int kurs;
    const char *grZdor;
    const char *dopObsl;
    const char *inv;
};

// Hand counts below refer to these students by their number (1..5).
const Student Students[] = {
    {"М", 1, "нет", "НУЖДАЛСЯ И ПРОШЕЛ НА УРОВНЕ СУБЪЕКТА РФ", "нет"},
    {"Ж", 2, "I", "НУЖДАЛСЯ НА УРОВНЕ СУБЪЕКТА РФ", "с рождения"},
    {"Ж", 2, "II", "НУЖДАЛСЯ НА ФЕДЕРАЛЬНОМ УРОВНЕ", "впервые"},
    {"М", 3, "III", "НУЖДАЛСЯ НА УРОВНЕ СУБЪЕКТА РФ", "нет"},
    {"Ж", 5, "II", "нуждался и прошел на федеральном уровне", "нет"},
};

struct Diagnosis {
    // The number is a position in Students counted from 1, not a database ID; fill() translates
    // it.
    int student; // 0: the student was deleted
    const char *rekomend;
    const char *lechMerop;
    const char *harakter;
    bool disNew;
};

const char *const Chronic = "хроническое заболевание";
const char *const Functional = "функциональные отклонения";

const Diagnosis Diagnoses[] = {
    {1, "САНАТОРИЙ", "САНАТОРИЙ", Chronic, true},
    {1, "САНАТОРИЙ", "НЕ ПРОВОДИЛИСЬ", Functional, false},
    {2, "АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ", "АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ", Chronic, false},
    {2, "САНАТОРИЙ", "НЕ ПРОВОДИЛИСЬ", Functional, false},
    {3, "НЕ ТРЕБУЕТСЯ", "НЕ ПРОВОДИЛИСЬ", Chronic, false},
    {3, "АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ", "НЕ ПРОВОДИЛИСЬ", Functional, true},
    {0, "САНАТОРИЙ", "САНАТОРИЙ", Functional, false},
};

// The value -1 of PlanStudIII is read as no plan: the counter gives 0, and the total PlanStudA is
// 10 + 0 + 4 = 14.
struct StatisticRow {
    int mo;
    const char *name;
    int value;
};

// МО 1 is the selected one; МО 2 shows that the sums cover every МО.
const StatisticRow Statistics[] = {
    {1, "PlanStudII", 10}, {1, "PlanStudIII", -1}, {1, "PlanStudV", 4}, {1, "PlanM", 5}, {2, "PlanM", 7},
    {1, "171", 30},        {2, "171", 10},         {1, "141", 25},      {1, "A151", 3},
};

void fill(StorageClient &client)
{
    TSQLMO mo;
    mo.Name = "Центральный";
    mo.FullName = "ГБУЗ «Центральная больница»";
    mo.Address = "ул. Ленина, 1";
    client.Add(mo);
    // The leading 0 shifts the list so that ids[1] is the first student's ID, and a diagnosis with
    // student 0 gets Source 0, which belongs to nobody.
    QList<qint64> ids{0};
    for (const Student &s : Students) {
        TSQLPatients p;
        p.Sex = s.sex;
        p.Kurs = s.kurs;
        p.GrZdor = s.grZdor;
        p.DopObsl = s.dopObsl;
        p.Inv = s.inv;
        client.Add(p);
        // The ID is known only after Add has stored the row.
        ids << p.ID;
    }
    for (const Diagnosis &d : Diagnoses) {
        TSQLPersonDiagnoses pd;
        pd.Source = ids[d.student];
        pd.Rekomend = d.rekomend;
        pd.LechMerop = d.lechMerop;
        pd.Harakter = d.harakter;
        pd.DisNew = d.disNew;
        client.Add(pd);
    }
    for (const StatisticRow &r : Statistics) {
        TSQLStatistic st;
        st.MO = r.mo;
        st.Name = r.name;
        st.Value = r.value;
        client.Add(st);
    }
    // This row carries its content in Comments and leaves Value alone, so StatisticValue has to
    // return a text for it.
    TSQLStatistic comment;
    comment.MO = 1;
    comment.Name = "Comment";
    comment.Comments = "примечание";
    client.Add(comment);
}

// Every counter behind one name, the way a value provider chains them.
void provide(const CounterContext &ctx, const QString &name, QVariant &value)
{
    // Each call sets the value only when the name is one of its own, so a name nobody knows leaves
    // the value invalid. Letter case does not matter: "donsfu" and "men" are found as well.
    SetMOInfo(ctx, name, value);
    SetDopObslValues(ctx, name, value);
    SetRekomendValues(ctx, name, value);
    SetLechMeropValues(ctx, name, value);
    SetGrZdorValues(ctx, name, value);
    SetListShare(ctx, name, value, R"(Inv <> "нет")", "InvAll");
    // The column does not exist, so the database refuses the statement; the expected result is a
    // count of 0 and not an exception.
    SetPatientCount(ctx, name, value, "Broken", "NoSuchColumn = 1");
    SetPatientCount(ctx, name, value, "Men", R"(Sex = "М")");
    SetDiagnosisCount(ctx, name, value, "DispOsmA", R"(Harakter <> "функциональные отклонения")");
    SetDiagnosisRows(ctx, name, value, "CountAllDS");
    SetDiagnosisRows(ctx, name, value, "CountNewDS", "DisNew = 1");
    // Grouping by Source makes one row for each student: students 2 and 3 are women with two
    // diagnoses each, which gives 2 and not 4.
    SetValueIf(name, value, "CountAllDSW",
               CountRows(ctx, R"(select pds.ID from Patients p inner join PersonDiagnoses pds on p.ID = pds.Source )"
                              R"(where p.Sex = "Ж" group by pds.Source)"));
    // The arguments are the fact and then the plan. A plan of 0 must give 0 percent without a
    // division; 1 of 3 gives "33,33".
    SetPlanFact(name, value, "All", 3, 0);
    SetPlanFact(name, value, "M", 1, 3);
    // PlanM adds up to 5 + 7 = 12 over both МО. PlanW has no rows, so its sum is an empty text,
    // which IntegerOf turns into 0.
    SetValueIf(name, value, "PlanMSum", SumStatistic(ctx, "PlanM"));
    SetValueIf(name, value, "PlanWSum", SumStatistic(ctx, "PlanW"));
    SetValueIf(name, value, "PlanWNumber", IntegerOf(SumStatistic(ctx, "PlanW")));
    SetValueIf(name, value, "Comment", StatisticValue(ctx, "Comment"));
    SetValueIf(name, value, "UZZRDogovor", StatisticValue(ctx, "UZZRDogovor"));
    // The inner call runs for every name, because it is an argument: it sets the value for a
    // single course such as PlanStudII and returns the total, which is used only when the name is
    // PlanStudA.
    SetValueIf(name, value, "PlanStudA", SetCourseValues(ctx, name, value, "PlanStud", {}, true));
    SetValueIf(name, value, "StudA", SetCourseValues(ctx, name, value, "Stud", {}, false));
    SetValueIf(name, value, "GrZdorIKursA",
               SetCourseValues(ctx, name, value, "GrZdorIKurs", R"( and GrZdor = "I")", false));
    // Of the "171" rows, 30 + 10 = 40 covers both МО. With 25 for "141", the band from 15 to 17 is
    // the difference, 40 - 25 = 15.
    SetAgeBands(ctx, name, value, "P", {}, 1);
    SetNumberedAgeBands(ctx, name, value, 1);
    // No row has a name ending in 7, so this call shows the results without data: 0 for a band and
    // an empty text for a single figure.
    SetNumberedAgeBands(ctx, name, value, 7);
}

// A database whose second client cannot read: the summary must then be read on the first.
class NoReader : public StorageClient {
public:
    // Throwing here makes every attempt to read on the second client fail, as a locked database
    // would.
    ResultTable ExecuteList(const QString &, const QVariantList &) override { throw StorageError("busy"); }
    qint64 Execute(const QString &, const QVariantList &) override { throw StorageError("busy"); }
    QList<qint64> ExecuteBatch(const QList<SqlStatement> &) override { throw StorageError("busy"); }
    bool TransactionBegin(const TableInfo &) override { return false; }
    void Commit() override {}
    void RollBack() override {}
    std::optional<qint64> DataVersion() override { return std::nullopt; }
};

class BusyReaderClient : public LocalClient {
public:
    using LocalClient::LocalClient;
    // Only the second client is replaced; reads on this object itself still reach the real
    // database.
    std::unique_ptr<StorageClient> OpenReader() override { return std::make_unique<NoReader>(); }
};

QList<int> summaryFigures(const DiagnosisSummary &s)
{
    // The summary becomes a flat list, so two of them can be compared in one check. Of perDest
    // only the number of entries is taken, and the first figure is the number of diagnoses, which
    // summaryReadAhead relies on.
    QList<int> figures{s.diagnoses,          s.firstDetected,    s.chronic,
                       s.chronicTakenFirst,  s.youngMensChronic, s.youngMensChronicTakenFirst,
                       int(s.perDest.size())};
    for (const auto &place : s.recommended)
        figures << QList<int>(place.begin(), place.end());
    figures << QList<int>(s.treated.begin(), s.treated.end());
    return figures;
}

} // namespace

class TestCounters : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Both are declared after m_dir and so are destroyed before it, which closes the database
    // files before their folder is removed. The tests only read from these two.
    std::unique_ptr<LocalClient> m_filled, m_empty;

    void addCase(const char *database, const char *name, const QVariant &expected)
    {
        QTest::addRow("%s %s", database, name) << QString(database) << QString(name) << expected;
    }

private slots:
    void initTestCase()
    {
        // The expected percentages have a decimal comma, as in "33,33", so the result must not
        // depend on the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_filled = std::make_unique<LocalClient>(m_dir.filePath("filled.db3"));
        m_empty = std::make_unique<LocalClient>(m_dir.filePath("empty.db3"));
        fill(*m_filled);
    }

    void values_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        // An invalid QVariant as the expected value means that no counter may answer to the name.
        const QVariant none;
        // The type of each expected value counts too: 0 is a number and "0" a text. A student with
        // several matching diagnoses counts once, so RekomendSan is 2 although students 1 and 2
        // have three such rows between them.
        const struct {
            const char *name;
            QVariant expected;
        } filled[] = {
            {"MOName", "ГБУЗ «Центральная больница»"},
            {"moaddress", "ул. Ленина, 1"},
            // additional examinations: passed СРФ {1}, needed СРФ {2, 4}, passed ФУ {5}, needed ФУ {3}
            {"DOPSRF", 1},
            {"DONSRF", 3},
            {"DOPSFU", 1},
            {"donsfu", 2},
            {"DONA", 5},
            {"DOPA", 2},
            // recommended: sanatorium {1 (twice), 2}, polyclinic {2, 3}; the deleted student's row not
            {"RekomendAll", 3},
            {"RekomendAllM", 1},
            {"RekomendAllW", 2},
            {"RekomendSan", 2},
            {"RekomendSanM", 1},
            {"RekomendSanW", 1},
            {"RekomendAPS", 2},
            {"RekomendAPSM", 0},
            {"rekomendapsw", 2},
            {"RekomendSMU", 0},
            // carried out: sanatorium {1, deleted}, polyclinic {2}
            {"LOMA", 3},
            {"LOMAPercent", "100,00"},
            {"LOMAPS", 1},
            {"LOMAPSPercent", "50,00"},
            {"LOMSan", 2},
            {"LOMSANPercent", "100,00"},
            {"LOMSMU", 0},
            {"LOMSMUPercent", "0"},
            // health groups: "нет" is group I
            {"GrZdorI", 2},
            {"GrZdorIM", 1},
            {"GrZdorIW", 1},
            {"GrZdorII", 2},
            {"GrZdorIIM", 0},
            {"GrZdorIII", 1},
            {"GrZdorIIIM", 1},
            {"GrZdorIV", 0},
            // 2 disabled students against a list of 8 rows
            {"InvAll", 2},
            {"InvAllPercent", "25,00"},
            {"Broken", 0},
            {"men", 2},
            {"DispOsmA", 3},
            {"CountAllDS", 7},
            {"CountNewDS", 2},
            {"CountAllDSW", 2},
            {"PlanAll", 0},
            {"All", 3},
            {"AllPercent", 0},
            {"PlanM", 3},
            {"M", 1},
            {"MPercent", "33,33"},
            {"PlanMSum", "12"},
            {"PlanWSum", ""},
            {"PlanWNumber", 0},
            {"Comment", "примечание"},
            {"UZZRDogovor", "0"},
            {"PlanStudI", 0},
            {"PlanStudII", 10},
            {"PlanStudIII", 0},
            {"PlanStudV", 4},
            {"PlanStudA", 14},
            {"StudI", 1},
            {"StudII", 2},
            {"StudIV", 0},
            {"StudV", 1},
            {"StudA", 5},
            // per year only the stored "I" counts
            {"GrZdorIKursI", 0},
            {"GrZdorIKursII", 1},
            {"GrZdorIKursA", 1},
            {"P0to17", 40},
            {"P0to14", 25},
            {"P15to17", 15},
            {"P15", "3"},
            {"P15M", ""},
            {"0to141", 25},
            {"15to171", 15},
            {"A151", "3"},
            {"M151", ""},
            {"0to147", 0},
            {"A157", ""},
            {"0to171", none},
            {"Nabl14", none},
            {"GrZdorVI", none},
            {"LOMAPercentM", none},
            {"", none},
        };
        for (const auto &c : filled)
            addCase("filled", c.name, c.expected);
        // Without rows the counts are 0 and the percentages "0", not "0,00", because there is no
        // base to divide by.
        const struct {
            const char *name;
            QVariant expected;
        } empty[] = {
            {"DONA", 0},       {"RekomendAll", 0},     {"LOMA", 0},  {"LOMAPercent", "0"}, {"GrZdorI", 0},
            {"InvAll", 0},     {"InvAllPercent", "0"}, {"StudA", 0}, {"PlanStudA", 0},     {"P0to17", 0},
            {"CountAllDS", 0}, {"Comment", "0"},
        };
        for (const auto &c : empty)
            addCase("empty", c.name, c.expected);
    }

    void values()
    {
        QFETCH(QString, database);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        const bool filled = database == "filled";
        // Each row gets a new cache, so a count kept from the filled database cannot answer for
        // the empty one.
        CounterCache cache;
        TSQLMO mo;
        mo.ID = 1;
        mo.FullName = "ГБУЗ «Центральная больница»";
        mo.Address = "ул. Ленина, 1";
        // The length of the list, 8, is given and not counted from the students: InvAllPercent is
        // 2 of 8, "25,00".
        const CounterContext ctx{filled ? *m_filled : *m_empty, mo, filled ? 8 : 0, cache};
        QVariant value;
        provide(ctx, name, value);
        // The types are compared first, because QVariant treats equal numbers of different types
        // as equal, and an int turned into a double would go unnoticed.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    void percentText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no base") << 1 << 0 << "0";
        QTest::newRow("nothing of nothing") << 0 << 0 << "0";
        // A base that exists gives two decimals even for nothing, "0,00"; only a base of 0 gives
        // the short "0".
        QTest::newRow("none of some") << 0 << 5 << "0,00";
        QTest::newRow("two thirds") << 2 << 3 << "66,67";
        // 12345 of 1 is 1234500 percent, which must come out without separators between the
        // thousands.
        QTest::newRow("never grouped") << 12345 << 1 << "1234500,00";
    }

    void percentText()
    {
        QFETCH(int, count);
        QFETCH(int, base);
        QFETCH(QString, expected);
        QCOMPARE(PercentText(count, base), expected);
    }

    // The treatment counters come from the diagnosis summary; they must count what one statement per
    // variable counts.
    void treatmentCountsMatchOneStatementEach()
    {
        // The order ties the three lists together: key 0 stands for all places, and key k for
        // places[k - 1]. Key 5, for example, joins "San" and "LOMSAN" with "САНАТОРИЙ".
        const QStringList places{"АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ", "СТАЦИОНАР МУНИЦИПАЛЬНОГО УРОВНЯ",
                                 "СТАЦИОНАР СУБЪЕКТА РФ", "СТАЦИОНАР ФЕДЕРАЛЬНОГО УРОВНЯ", "САНАТОРИЙ"};
        const QStringList rekomend{"All", "APS", "SMU", "SRF", "SFU", "San"};
        const QStringList lechMerop{"LOMA", "LOMAPS", "LOMSMU", "LOMSSRF", "LOMSFU", "LOMSAN"};
        const QList<QPair<QString, QString>> sexes{
            {"", ""}, {"M", R"( and p.Sex = "М")"}, {"W", R"( and p.Sex = "Ж")"}};
        CounterCache cache;
        const CounterContext ctx{*m_filled, {}, 8, cache};
        for (int key = 0; key < rekomend.size(); ++key) {
            // Key 0 gives all five comparisons joined by "or"; any other key gives exactly one.
            const auto condition = [&](const QString &column) {
                QStringList any;
                for (int place = 0; place < places.size(); ++place)
                    if (key == 0 || key == place + 1)
                        any << column + " = \"" + places[place] + '"';
                return any.join(" or ");
            };
            for (const auto &[suffix, sex] : sexes) {
                QVariant value;
                SetRekomendValues(ctx, "Rekomend" + rekomend[key] + suffix, value);
                // The condition stands in brackets, because "and" binds tighter than "or": without
                // them the sex would limit only the last place.
                QCOMPARE(value,
                         QVariant(CountRows(ctx, "select pds.Rekomend from Patients p  inner join PersonDiagnoses pds "
                                                 "on p.ID = pds.Source where ("
                                                     + condition("pds.Rekomend") + ")" + sex + " group by Source")));
            }
            QVariant value;
            SetLechMeropValues(ctx, lechMerop[key], value);
            // There is no join with Patients here, so the row of the deleted student forms a group
            // too. That is why LOMA is 3 while RekomendAll, which joins, is also 3 but from
            // students 1, 2 and 3.
            QCOMPARE(value, QVariant(CountRows(ctx, "select LechMerop from PersonDiagnoses where "
                                                        + condition("LechMerop") + " group by Source")));
        }
    }

    // Counts recorded ahead are asked together; a WHERE the database refuses must still leave the
    // others their counts, and the counts must equal those asked one by one.
    void recordedCountsMatchOneStatementEach()
    {
        const QStringList wheres{R"(Sex = "М")", "Kurs = 2", "NoSuchColumn = 1", {}};
        // Two caches are needed: with a shared one the single counts would be answered from the
        // recorded ones and prove nothing.
        CounterCache recorded, single;
        const CounterContext ahead{*m_filled, {}, 8, recorded}, alone{*m_filled, {}, 8, single};
        // From here until CountRecorded a count is only noted and returns 0, so these first
        // results must not be used as figures.
        recorded.StartRecording();
        for (const QString &where : wheres)
            QCOMPARE(CountPatients(ahead, where), 0);
        QCOMPARE(CountDiagnoses(ahead, "DisNew = 1"), 0);
        recorded.CountRecorded(*m_filled);
        // Students 1 and 4 are men, 2 and 3 are in course 2, the unknown column gives 0, and the
        // empty condition counts all five.
        const QList<int> expected{2, 2, 0, 5};
        for (int i = 0; i < wheres.size(); ++i) {
            QCOMPARE(CountPatients(ahead, wheres[i]), expected[i]);
            QCOMPARE(CountPatients(alone, wheres[i]), expected[i]);
        }
        QCOMPARE(CountDiagnoses(ahead, "DisNew = 1"), CountDiagnoses(alone, "DisNew = 1"));
    }

    // The summary compares the texts itself; it must count what the grouped statements count, with
    // letter case, NULLs, a REAL Dest, leftovers of deleted students and diagnoses of no student.
    void diagnosisSummaryMatchesStatements()
    {
        LocalClient client(m_dir.filePath("summary.db3"));
        const QString student = "insert into Patients(ID, Sex) values (?, ?)";
        client.Execute(student, {1, "м"});
        client.Execute(student, {2, "Ж"});
        // A student without a sex belongs to the total but to neither of the columns for men and
        // women.
        client.Execute(student, {3, QVariant()});
        client.Execute(student, {4, "М"});
        const QString diagnosis =
            "insert into PersonDiagnoses(Source, Dest, Rekomend, LechMerop, Harakter, DispUch, DisNew)"
            " values (?, ?, ?, ?, ?, ?, ?)";
        const QVariant null;
        // Some rows have a Source that matches no student: 0, 77 and NULL. The joined counts must
        // leave them out, while those over PersonDiagnoses alone must include them.
        const QVariantList rows[] = {
            {1, 5, "санаторий", "Санаторий", "хроническое заболевание", "ВЗЯТ ВПЕРВЫЕ", 1},
            {1, 5.0, "СТАЦИОНАР СУБЪЕКТА РФ", null, null, "взят впервые", 0},
            {1, 7, null, "НЕ ПРОВОДИЛИСЬ", "Функциональные Отклонения", null, null},
            {2, 7, "АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ", "амбулаторно-поликлиническая сеть", "хроническое заболевание",
             "состоял ранее", 1},
            {3, null, "САНАТОРИЙ", "САНАТОРИЙ", "хроническое заболевание", "взят впервые", 1},
            {4, 9, "НЕ ТРЕБУЕТСЯ", "", "", "взят впервые", 0},
            {0, 9, "САНАТОРИЙ", "САНАТОРИЙ", "хроническое заболевание", "взят впервые", 1},
            {null, 9, null, "СТАЦИОНАР ФЕДЕРАЛЬНОГО УРОВНЯ", null, null, null},
            {null, 11, null, "стационар федерального уровня", null, null, null},
            {77, 11, "САНАТОРИЙ", "САНАТОРИЙ", "хроническое заболевание", "взят впервые", 1},
        };
        for (const QVariantList &row : rows)
            client.Execute(diagnosis, row);

        CounterCache cache;
        const CounterContext ctx{client, {}, 0, cache};
        const DiagnosisSummary &summary = SummarizeDiagnoses(ctx);
        const auto count = [&](const QString &sql) { return CountRows(ctx, sql); };
        const QStringList sexes{"", R"( and p.Sex = "М")", R"( and p.Sex = "Ж")"};
        // Index 0 stands for all places together and index i + 1 for TreatmentPlaceValues()[i];
        // the sexes are arranged alike, with 0 for both, 1 for men and 2 for women.
        for (int place = 0; place < PlaceColumns; ++place) {
            const auto condition = [&](const QString &column) {
                QStringList any;
                for (int i = 0; i < TreatmentPlaceValues().size(); ++i)
                    if (place == 0 || place == i + 1)
                        any << column + " = \"" + TreatmentPlaceValues()[i] + '"';
                return "(" + any.join(" or ") + ")";
            };
            for (int sex = 0; sex < SexColumns; ++sex)
                QCOMPARE(summary.recommended[place][sex],
                         count("select 1 from Patients p inner join PersonDiagnoses pds on p.ID = pds.Source where "
                               + condition("pds.Rekomend") + sexes[sex] + " group by pds.Source"));
            // Grouping without the join counts each distinct Source once, whether or not such a
            // student exists.
            QCOMPARE(summary.treated[place],
                     count("select 1 from PersonDiagnoses where " + condition("LechMerop") + " group by Source"));
        }
        const struct {
            // A pointer to the member lets one loop check four fields, each against the statement
            // built from its own sex and condition.
            int DiagnosisSummary::*students;
            int sex;
            QString firstDetected;
        } withDiagnoses[] = {{&DiagnosisSummary::youngMenWithDiagnoses, 1, ""},
                             {&DiagnosisSummary::youngWomenWithDiagnoses, 2, ""},
                             {&DiagnosisSummary::youngMenFirstDetected, 1, " and pds.DisNew = 1"},
                             {&DiagnosisSummary::youngWomenFirstDetected, 2, " and pds.DisNew = 1"}};
        for (const auto &students : withDiagnoses)
            QCOMPARE(summary.*students.students,
                     count("select 1 from Patients p inner join PersonDiagnoses pds on p.ID = pds.Source where 1"
                           + sexes[students.sex] + students.firstDetected + " group by pds.Source"));
        // There is no grouping in this statement, so it counts diagnoses and not young men: two
        // chronic diagnoses of one student are two.
        const QString youngMensChronic =
            R"(select 1 from Patients p inner join PersonDiagnoses pds on p.ID = pds.Source )"
            R"(where p.Sex = "М" and pds.Harakter <> "функциональные отклонения")";
        QCOMPARE(summary.youngMensChronic, count(youngMensChronic));
        QCOMPARE(summary.youngMensChronicTakenFirst, count(youngMensChronic + R"( and pds.DispUch = "взят впервые")"));
        // In SQL a comparison with NULL is not true, so a diagnosis without a Harakter is left out
        // here, while one with an empty text is counted. The summary has to keep the same
        // distinction.
        const QString chronic = R"(select 1 from PersonDiagnoses where Harakter <> "функциональные отклонения")";
        QCOMPARE(summary.chronic, count(chronic));
        QCOMPARE(summary.chronicTakenFirst, count(chronic + R"( and DispUch = "взят впервые")"));
        QCOMPARE(summary.diagnoses, count("select 1 from PersonDiagnoses"));
        QCOMPARE(summary.firstDetected, count("select 1 from PersonDiagnoses where DisNew = 1"));

        // The order must match the pairs in perDest: selection s has its count for everyone at 2s
        // and the one for young men at 2s + 1, so "взят впервые" uses 4 and 5.
        const QStringList selections{"1", "DisNew = 1", R"(DispUch = "взят впервые")"};
        const QString youngMan = R"( and Source in (select ID from Patients where Sex = "М"))";
        // The Dest values 5 and 5.0 are equal to the database and make one group, and NULL is left
        // out, so the groups are 5, 7, 9 and 11.
        QCOMPARE(int(summary.perDest.size()),
                 count("select Dest from PersonDiagnoses where Dest is not null group by Dest"));
        for (const auto &[dest, counts] : summary.perDest)
            for (int selection = 0; selection < selections.size(); ++selection) {
                const QString where = " where Dest = " + QString::number(dest) + " and " + selections[selection];
                QCOMPARE(counts[selection * 2], count("select 1 from PersonDiagnoses" + where));
                QCOMPARE(counts[selection * 2 + 1], count("select 1 from PersonDiagnoses" + where + youngMan));
            }
        // The statements agree with the hand count of a few cells.
        QCOMPARE(summary.recommended[5][1], 1); // "санаторий" of student 1, "м"
        QCOMPARE(summary.treated[4], 1); // the two diagnoses of no student are one group
    }

    // The summary read ahead on a second client is the one read on the first, also when the second
    // cannot read; while the cache records, the read ahead is not waited for.
    void summaryReadAhead()
    {
        CounterCache direct;
        const QList<int> expected = summaryFigures(SummarizeDiagnoses({*m_filled, {}, 8, direct}));
        // Without this check two summaries that both failed to read anything would be equal and
        // pass.
        QVERIFY(expected[0] > 0);

        CounterCache ahead;
        const CounterContext ctx{*m_filled, {}, 8, ahead};
        // The reading ahead starts before the recording, so a summary may already be under way
        // when the next call asks for it; that call must still return the empty one.
        PrefetchDiagnosisSummary(ctx);
        ahead.StartRecording();
        QCOMPARE(SummarizeDiagnoses(ctx).diagnoses, 0);
        // This ends the recording, and from here the summary must hold the real figures.
        ahead.CountRecorded(*m_filled);
        QCOMPARE(summaryFigures(SummarizeDiagnoses(ctx)), expected);

        // The client opens the same file as m_filled, so the same figures are expected although
        // the reading ahead must fail.
        BusyReaderClient busy(m_dir.filePath("filled.db3"));
        CounterCache refused;
        const CounterContext busyCtx{busy, {}, 8, refused};
        PrefetchDiagnosisSummary(busyCtx);
        QCOMPARE(summaryFigures(SummarizeDiagnoses(busyCtx)), expected);
    }

    void cacheLastsOnePreparation()
    {
        LocalClient client(m_dir.filePath("cache.db3"));
        CounterCache first;
        const CounterContext before{client, {}, 0, first};
        QCOMPARE(CountPatients(before, {}), 0);
        TSQLPatients p;
        client.Add(p);
        // The student just added is not seen, because the cache still holds the 0 from before.
        // This keeps the figures of one report consistent; a new cache is needed to see changed
        // data.
        QCOMPARE(CountPatients(before, {}), 0);
        CounterCache second;
        QCOMPARE(CountPatients({client, {}, 0, second}, {}), 1);
    }
};

QTEST_GUILESS_MAIN(TestCounters)
#include "test_counters.moc"
