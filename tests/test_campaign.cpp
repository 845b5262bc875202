// The charts of the season's progress against the forms' own numbers, on a merged database of three
// МО: "Альфа" and "Бета" with students of years I–V (one did not pass, one passed without a date),
// "Гамма" with a plan and no students; four weeks of examinations with an empty one; diagnoses of
// four disease classes; two institutions' rosters.
#include "reports/campaign.h"
#include "reports/monitoringforms.h"
#include "reports/resultsforms.h"
#include "reports/studentforms.h"
#include "roster/rosterstore.h"
#include "storage/localclient.h"
#include "storage/seeding.h"
#include "storage/values.h"
#include "testsupport.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>

namespace {

// A diagnosis by its code; the flag is written to DisNew and feeds the "Впервые выявлено" series.
struct Diagnosis {
    const char *code;
    bool firstDetected;
};

// One examined or absent student, in the order of the initialisers below; fill turns each into a
// Patients record with its diagnoses.
struct Student {
    int mo; // position in MONames
    const char *sex;
    int kurs;
    const char *grZdor;
    bool dontPass;
    const char *dateObsl; // empty: no date
    QList<Diagnosis> diagnoses;
};

// Positions here are the МО numbers used in Students, Plans and context(); fill stores the
// database ids in the same order in m_moIds.
const char *const MONames[] = {"Альфа", "Бета", "Гамма"};

// RosterEntries points into this table by index, so a new student belongs at the end. The expected
// numbers of the tests are counted from these rows: eight students, seven of them passed, six of
// those with a date.
const Student Students[] = {
    {0, "М", 2, "I", false, "2026-09-07", {{"J45.0", true}}},
    {0, "Ж", 2, "нет", false, "2026-09-08", {{"J45.0", false}, {"K29.0", true}}},
    {0, "Ж", 3, "II", false, "2026-09-15", {{"J45.0", true}}},
    {0, "М", 3, "III", true, "", {}},
    {0, "М", 4, "II", false, "2026-09-29T10:30:00", {{"A16.0", false}}},
    {1, "Ж", 2, "IV", false, "2026-09-16", {{"K29.0", true}, {"E66.0", true}}},
    {1, "Ж", 5, "V", false, "", {}},
    {1, "М", 1, "II", false, "2026-09-17", {}},
};

// Form 4 plans years II–V: "Альфа" 9, "Бета" 3 (its first year is left out), "Гамма" 5 (a value not
// set counts none); the region 17.
const struct {
    int mo;
    const char *name;
    int value;
} Plans[] = {{0, "PlanStudII", 4}, {0, "PlanStudIII", 3}, {0, "PlanStudIV", 2}, {1, "PlanStudII", 2},
             {1, "PlanStudV", 1},  {1, "PlanStudI", 6},   {2, "PlanStudII", 5}, {2, "PlanStudIII", -1}};

// Roster entries: institution, year, the student examined from it (index in Students) or -1.
const struct {
    const char *uz;
    int kurs;
    int student;
} RosterEntries[] = {{"КОЛЛЕДЖ", 2, 0}, {"КОЛЛЕДЖ", 2, 1}, {"КОЛЛЕДЖ", 2, -1}, {"ТЕХНИКУМ", 3, 2}, {"ТЕХНИКУМ", 4, -1}};

// Serves both the years and the health groups: index 0 is I. The same numerals end the forms'
// variable names, as in PlanStudII or GrZdorIIM.
const QStringList Numerals{"I", "II", "III", "IV", "V"};

// The Monday of the week the pace starts in, and a deadline three weeks on (its week included).
const CampaignDates Dates{QDate(2026, 10, 7), QDate(2026, 10, 25)};

// Asks a prepared form for one variable, as printing would. An unknown dataset leaves the value
// null, which toInt turns into 0, so a mistyped dataset name shows up only as a wrong number.
QVariant ask(const FormPreparation &preparation, const QString &dataset, const QString &variable)
{
    QVariant value;
    for (const ReportDataset &d : preparation.datasets)
        if (d.name == dataset)
            d.provider(variable, 0, value);
    return value;
}

// Returns a reference into the given list, so the list has to outlive its use. An unknown name
// ends the whole test program, as there is nothing to compare.
const PrintedForm &form(const QList<PrintedForm> &forms, const QString &name)
{
    for (const PrintedForm &f : forms)
        if (f.name == name)
            return f;
    qFatal("no form %s", qPrintable(name));
}

// Series are looked up by these texts, so they must equal the chart's own names to the letter.
const QString CoursePlan = "Подлежат (как в «Отчете о результатах»)";
const QString CoursePassed = "Прошли (как п. 2 «Сведений»)";
const QString CourseNotPassed = "Не прошли (с прошедшими — «Число осмотренных»)";

// The reference points into the chart: it may be kept only while that chart lives.
const CampaignSeries &series(const CampaignChart &chart, const QString &name)
{
    for (const CampaignSeries &s : chart.series)
        if (s.name == name)
            return s;
    qFatal("chart %s has no series %s", qPrintable(chart.name), qPrintable(name));
}

int sum(const QList<int> &values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}

// "Болезни органов дыхания (J00–J99.8)" → "J00J99_8", the key of its row's cells.
QString cellKey(const QString &category)
{
    // Taking the part after the last bracket lets a class name contain brackets of its own;
    // chopped drops the closing one. What is left, "J00–J99.8", loses its dash and has the dot
    // replaced.
    const QString codes = category.section('(', -1).chopped(1);
    return QString(codes).remove(QStringLiteral("–")).replace('.', '_');
}

} // namespace

class TestCampaign : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir so that the clients are destroyed first, before the temporary folder
    // with their database files is removed.
    std::unique_ptr<LocalClient> m_client, m_empty;
    QList<qint64> m_moIds;

    // The centre's installation, or an МО's with "Альфа" chosen.
    FormContext context(bool centre, StorageClient *client = nullptr, int mo = 0)
    {
        // Stays a default record for the centre; there the organisation passed at the end of the
        // context marks the installation.
        TSQLMO chosen;
        // The МО is read from the merged database even when another client is given: the empty
        // database has no МО to choose.
        if (!centre)
            m_client->Retrieve(m_moIds[mo], chosen);
        return FormContext{client ? *client : *m_client, chosen, m_dir.path(), 0,
                           centre ? std::optional(CentreOrganisation{"ГКУ «МИАЦ»", "ул. Садовая, 7"}) : std::nullopt};
    }

    FormPreparation prepare(const QList<PrintedForm> &forms, const QString &name, FormContext ctx)
    {
        // The list of forms is the caller's temporary; it lives until the call ends, and the
        // preparation is returned by value.
        return form(forms, name).prepare(ctx);
    }

    // Writes the tables above in the order of their references: МО first, whose ids students and
    // plans carry, then students with their diagnoses, then the rosters that name students. The
    // diagnosis list must already be in the database, as codes are looked up in it.
    void fill(StorageClient &client)
    {
        for (const char *name : MONames) {
            TSQLMO mo;
            mo.Name = name;
            client.Add(mo);
            // Add has set the record's ID by now; the same holds for p.ID below.
            m_moIds << mo.ID;
        }
        QList<qint64> students;
        for (const Student &s : Students) {
            TSQLPatients p;
            p.MO = int(m_moIds[s.mo]);
            p.Sex = s.sex;
            p.Kurs = s.kurs;
            p.GrZdor = s.grZdor;
            p.DontPass = s.dontPass;
            p.RtF = s.dontPass ? "НЕ ЯВКА" : "";
            // An empty text is told by its first character. One student's date carries a time,
            // 29.09 at 10:30, so the weekly chart is also tried on a date-time that is not
            // midnight.
            p.DateObsl = *s.dateObsl ? QDateTime::fromString(s.dateObsl, Qt::ISODate) : QDateTime();
            client.Add(p);
            students << p.ID;
            for (const Diagnosis &d : s.diagnoses) {
                TSQLPersonDiagnoses diagnosis;
                diagnosis.Source = p.ID;
                // The link stores the id of the diagnosis, not its code.
                diagnosis.Dest =
                    client.ExecuteList("select ID from PersonDiagnose where Code = ?", {QString(d.code)}).GetInt(1, 0);
                diagnosis.DisNew = d.firstDetected;
                client.Add(diagnosis);
            }
        }
        for (const auto &row : Plans) {
            TSQLStatistic plan;
            plan.MO = int(m_moIds[row.mo]);
            plan.Name = row.name;
            plan.Value = row.value;
            client.Add(plan);
        }
        for (const auto &entry : RosterEntries) {
            TSQLRosters roster;
            roster.UZ = entry.uz;
            roster.Kurs = entry.kurs;
            // 0 stands for a roster entry with no examined student, which the institutions chart
            // reports among "Не явились".
            roster.Patient = entry.student < 0 ? 0 : students[entry.student];
            client.Add(roster);
        }
    }

    // Reads the figures afresh on each call. The dates are fixed, so the result does not depend on
    // the day the tests run.
    QList<CampaignChart> charts(bool centre) { return MakeCampaignCharts(ReadCampaignFigures(context(centre)), Dates); }

    // Returns a reference into the list. Callers that pass the temporary result of charts() copy
    // the chart at once, since the list is gone at the end of that statement.
    static const CampaignChart &chart(const QList<CampaignChart> &all, const QString &name)
    {
        for (const CampaignChart &c : all)
            if (c.name == name)
                return c;
        qFatal("no chart %s", qPrintable(name));
    }

private slots:
    void initTestCase()
    {
        // The expected texts are compared literally, so the locale is set here and not left to the
        // machine.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_client = std::make_unique<LocalClient>(m_dir.filePath("merged.db3"));
        // "Empty" means without МО, students, plans or rosters; the diagnosis list is created here
        // too.
        m_empty = std::make_unique<LocalClient>(m_dir.filePath("empty.db3"));
        for (LocalClient *client : {m_client.get(), m_empty.get()})
            CreateDiagnoses(*client, ZORIVA_SOURCE_DIR "/data");
        // Has to follow CreateDiagnoses, because fill looks the diagnosis codes up.
        fill(*m_client);
    }

    // Rows shared by the tests that run for both installations. Qt Test does not run a slot ending
    // in _data as a test, and it finds the data by the test's name, hence the one-line forwarders.
    void centre_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::newRow("МО") << false;
        QTest::newRow("ЦОД") << true;
    }

    // Plan per year as the results report prints it, the examined and those who did not pass
    // making up its students, the examined together form 4's.
    void coursesAreTheFormsPlanAndStudents_data() { centre_data(); }
    void coursesAreTheFormsPlanAndStudents()
    {
        QFETCH(bool, centre);
        // The second chart argument names the chart; the copy keeps the series references below
        // valid.
        const CampaignChart courses = chart(charts(centre), "courses");
        const FormPreparation stud = prepare(StudentForms(), "stud", context(centre));
        const FormPreparation pril4 = prepare(ResultsForms(), "pril4", context(centre));
        const CampaignSeries &plan = series(courses, CoursePlan), &examined = series(courses, CoursePassed),
                             &notPassed = series(courses, CourseNotPassed);
        QCOMPARE(courses.categories.size(), Numerals.size());
        for (int k = 0; k < Numerals.size(); ++k) {
            // Index k is the year less one, so k = 1 compares the chart's second bar with
            // PlanStudII.
            QCOMPARE(plan.values[k], ask(stud, "PrilStud", "PlanStud" + Numerals[k]).toInt());
            // The report's student number includes those who did not pass: for year III it is 1 +
            // 1 = 2.
            QCOMPARE(examined.values[k] + notPassed.values[k], ask(stud, "PrilStud", "Stud" + Numerals[k]).toInt());
        }
        QCOMPARE(sum(examined.values), ask(pril4, "Pril4", "PAll").toInt());
        QCOMPARE(sum(notPassed.values), 1);
        const int planned = ask(pril4, "Pril4", "PlanStudAll").toInt();
        QCOMPARE(planned, centre ? 17 : 9);
        // The seven examined are the same in both rows: the chosen МО narrows the plan (9 instead
        // of 17) but not the students in the database.
        QVERIFY2(courses.note.contains(QString("— %1, осмотрено 7 из %1").arg(planned)), qPrintable(courses.note));
        // Year II has three examined, two of "Альфа" and one of "Бета". The region plans 4 + 2 + 5
        // = 11, which gives 27 %; "Альфа" alone plans 4, which gives 75 %.
        QCOMPARE(examined.tips[1], centre ? "Курс II: осмотрено 3 из 11 (27 %)" : "Курс II: осмотрено 3 из 4 (75 %)");
        QCOMPARE(courses.categories[1], centre ? "Курс II (27 %)" : "Курс II (75 %)");
        // Both installations expect the same text: "Бета" has no plan for year III and the -1 of
        // "Гамма" counts as none, so the region's plan is also the 3 of "Альфа".
        QCOMPARE(examined.tips[2], centre ? "Курс III: осмотрено 1 из 3 (33 %), не прошли 1"
                                          : "Курс III: осмотрено 1 из 3 (33 %), не прошли 1");
    }

    // Each series of the courses chart names the form that prints its number, and that form's
    // figure is the series' sum: the plan of years II … V and those who passed are form 4's, and
    // the results report's examined are those who passed and those who did not.
    void courseSeriesNameTheirForms_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<int>("firstCourse");
        // Starts at index 1, year II, because form 4's plan leaves the first year out; the other
        // rows add up all five years.
        QTest::newRow("plan") << QStringList{CoursePlan} << "PlanStudAll" << 1;
        QTest::newRow("passed") << QStringList{CoursePassed} << "PAll" << 0;
        QTest::newRow("the results report's examined") << QStringList{CoursePassed, CourseNotPassed} << "StudAll" << 0;
    }
    void courseSeriesNameTheirForms()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, figure);
        QFETCH(int, firstCourse);
        const CampaignChart courses = chart(charts(false), "courses");
        QStringList shown;
        for (const CampaignSeries &s : courses.series)
            shown << s.name;
        int total = 0;
        for (const QString &name : names) {
            // Checked before series() is called, so that a renamed series fails this row with the
            // list of names and does not end the program.
            QVERIFY2(shown.contains(name), qPrintable(shown.join(" | ")));
            total += sum(series(courses, name).values.mid(firstCourse));
        }
        const FormPreparation stud = prepare(StudentForms(), "stud", context(false));
        const FormPreparation pril4 = prepare(ResultsForms(), "pril4", context(false));
        int printed = 0;
        // StudAll is only a mark of this test: the figure is added up from the report's five
        // yearly numbers, here 7 passed and 1 not passed, 8 in all.
        if (figure == "StudAll")
            for (int k = firstCourse; k < Numerals.size(); ++k)
                printed += ask(stud, "PrilStud", "Stud" + Numerals[k]).toInt();
        else
            printed = ask(pril4, "Pril4", figure).toInt();
        QCOMPARE(total, printed);
    }

    // Compares every group and sex with form 4's cell, then pins three figures so that the chart
    // and the form cannot be wrong together unnoticed.
    void groupsAreForm4s()
    {
        const CampaignChart groups = chart(charts(false), "groups");
        const FormPreparation pril4 = prepare(ResultsForms(), "pril4", context(false));
        const struct {
            // The suffix ends form 4's variable name for the sex, as in GrZdorIIM.
            const char *series, *suffix;
        } sexes[] = {{"Юноши", "M"}, {"Девушки", "W"}};
        for (const auto &sex : sexes)
            for (int g = 0; g < Numerals.size(); ++g)
                QCOMPARE(series(groups, sex.series).values[g],
                         ask(pril4, "Pril4", "GrZdor" + Numerals[g] + sex.suffix).toInt());
        // "нет" counts as group I; group II holds two young men.
        QCOMPARE(series(groups, "Девушки").values[0], 1);
        QCOMPARE(series(groups, "Юноши").values[1], 2);
        QCOMPARE(series(groups, "Юноши").tips[1], "Группа II, юноши: 2");
    }

    // The leading classes are the rows of form 5's disease-class table with the most diagnoses.
    void classesAreForm5sTable()
    {
        const CampaignChart classes = chart(charts(false), "classes");
        const FormPreparation pril5 = prepare(ResultsForms(), "pril5", context(false));
        QStringList keys;
        for (const QString &category : classes.categories)
            keys << cellKey(category);
        // The order is part of the check: three diagnoses, then two, then the two classes with one
        // each, A00B99 before E00E90.
        QCOMPARE(keys, (QStringList{"J00J99_8", "K00K93_8", "A00B99", "E00E90"}));
        QCOMPARE(series(classes, "Всего").values, (QList<int>{3, 2, 1, 1}));
        // Of the three J45.0 one was known before, and the only A16.0 was too, hence 2 and 0.
        QCOMPARE(series(classes, "Впервые выявлено").values, (QList<int>{2, 2, 0, 1}));
        for (int i = 0; i < keys.size(); ++i) {
            // The form's cells hold text, so the chart's number is turned into text; a missing
            // cell gives an empty string and fails.
            QCOMPARE(QString::number(series(classes, "Всего").values[i]), pril5.cells.value("mAllDS" + keys[i]));
            QCOMPARE(QString::number(series(classes, "Впервые выявлено").values[i]),
                     pril5.cells.value("mNewDS" + keys[i]));
        }
        QCOMPARE(series(classes, "Всего").tips[0], "Болезни органов дыхания (J00–J99.8): всего 3, впервые выявлено 2");
    }

    // The weeks hold form 4's examined students but the one without a date; the pace is what the
    // rest of form 4's plan needs per week through the deadline's week.
    void weeksAndPaceAreForm4s_data() { centre_data(); }
    void weeksAndPaceAreForm4s()
    {
        QFETCH(bool, centre);
        const CampaignChart weekly = chart(charts(centre), "weekly");
        const FormPreparation pril4 = prepare(ResultsForms(), "pril4", context(centre));
        // The weeks are named by their Mondays. The week of 21.09 has no examinations and still
        // has to be there, so that the time axis has no gap.
        QCOMPARE(weekly.weeks,
                 (QList<QDate>{QDate(2026, 9, 7), QDate(2026, 9, 14), QDate(2026, 9, 21), QDate(2026, 9, 28)}));
        const QList<int> perWeek = series(weekly, "Осмотрено за неделю").values;
        QCOMPARE(perWeek, (QList<int>{2, 3, 0, 1}));
        const int passed = ask(pril4, "Pril4", "PAll").toInt();
        // The one added is the student of "Бета" who passed without a date: form 4 counts her, but
        // no week can.
        QCOMPARE(sum(perWeek) + 1, passed);
        QVERIFY2(weekly.note.endsWith("без даты осмотра 1"), qPrintable(weekly.note));
        const int remaining = ask(pril4, "Pril4", "PlanStudAll").toInt() - passed;
        // Has to come before the lines that read through the pace, which may be absent.
        QVERIFY(weekly.pace);
        // The pace starts on the Monday of the current week: 07.10.2026 is a Wednesday, so it
        // starts on 05.10. It ends on the Monday of the deadline's week, 19.10 for Sunday 25.10.
        QCOMPARE(weekly.pace->from, QDate(2026, 10, 5));
        QCOMPARE(weekly.pace->to, QDate(2026, 10, 19));
        // Rounds up over the three weeks of 05.10, 12.10 and 19.10. The region lacks 17 − 7 = 10
        // students, so 12 / 3 = 4 a week; "Альфа" lacks 9 − 7 = 2, so 4 / 3 = 1.
        QCOMPARE(weekly.pace->perWeek, (remaining + 2) / 3);
        QCOMPARE(weekly.pace->perWeek, centre ? 4 : 1);
    }

    void paceByDeadline_data()
    {
        QTest::addColumn<QDate>("deadline");
        QTest::addColumn<int>("perWeek"); // -1: no pace
        QTest::addColumn<QString>("note");
        // The deadline is the Sunday of the current week, so one week is left for all ten missing
        // students.
        QTest::newRow("this week") << QDate(2026, 10, 11) << 10 << "Нужно 10 в неделю до 11.10.2026";
        QTest::newRow("three weeks") << QDate(2026, 10, 25) << 4 << "Нужно 4 в неделю до 25.10.2026";
        // 06.10 lies in the same week as today, 07.10, yet it counts as passed: days are compared
        // here, not weeks.
        QTest::newRow("passed") << QDate(2026, 10, 6) << -1 << "Срок 06.10.2026 прошел, до плана не хватает 10";
    }

    void paceByDeadline()
    {
        QFETCH(QDate, deadline);
        QFETCH(int, perWeek);
        QFETCH(QString, note);
        // Uses the centre's figures, which lack ten students, and makes only the weekly chart.
        const CampaignChart weekly =
            MakeCampaignChart(ReadCampaignFigures(context(true)), "weekly", {Dates.today, deadline});
        // Turns an absent pace into the -1 of the data rows, so one comparison covers both cases.
        QCOMPARE(weekly.pace ? weekly.pace->perWeek : -1, perWeek);
        QVERIFY2(weekly.note.contains(note), qPrintable(weekly.note));
    }

    void institutionsAreTheRostersCounts()
    {
        const CampaignChart institutions = chart(charts(false), "institutions");
        // The percentages are the examined of the expected: 2 of 3 and 1 of 2.
        QCOMPARE(institutions.categories, (QStringList{"КОЛЛЕДЖ (67 %)", "ТЕХНИКУМ (50 %)"}));
        // The round brackets make two zeros; braces would make a list with the single element 2.
        QList<int> expected(2), examined(2), missing(2);
        for (const RosterCountRow &row : RosterCounts(*m_client)) {
            const int i = row.institution == "КОЛЛЕДЖ" ? 0 : 1;
            // Added up, not assigned, as an institution may come in several rows: "ТЕХНИКУМ" has
            // entries of two years.
            expected[i] += row.expected;
            examined[i] += row.examined;
            missing[i] += row.missing();
        }
        QCOMPARE(series(institutions, "Ожидается по списку").values, expected);
        QCOMPARE(series(institutions, "Осмотрено").values, examined);
        QCOMPARE(series(institutions, "Не явились").values, missing);
        QCOMPARE(expected, (QList<int>{3, 2}));
        QCOMPARE(missing, (QList<int>{1, 1}));
    }

    // Each МО's plan is that of its own form 4, its students those of the merged form 3; the region's
    // total is the centre's form 4. The bars are the shares of the plan, the best first.
    void mosAreTheirForms()
    {
        const CampaignChart mos = chart(charts(true), "mo");
        const QList<Pril3SumRow> form3 = Pril3SumRows(context(true));
        const CampaignSeries &done = series(mos, "Выполнение плана");
        QCOMPARE(mos.categories, (QStringList{"Бета", "Альфа", "Гамма", "Всего по области"}));
        // "Бета" has 3 of 3, "Альфа" 4 of 9, "Гамма" 0 of 5, and the region 7 of 17. The total
        // stays last although its 41 % is more than the 0 % of "Гамма".
        QCOMPARE(done.values, (QList<int>{100, 44, 0, 41}));
        // Goes over the three МО only; the fourth bar, the region's total, is checked after the
        // loop.
        for (int i = 0; i < 3; ++i) {
            const QString &name = mos.categories[i];
            // The chart is sorted by share, so the position in MONames, which context() needs, is
            // found again by name.
            const int mo = int(std::find(std::begin(MONames), std::end(MONames), name) - std::begin(MONames));
            const int plan =
                ask(prepare(ResultsForms(), "pril4", context(false, nullptr, mo)), "Pril4", "PlanStudAll").toInt();
            // Stays 0 for an МО with no row in form 3.
            int students = 0;
            for (const Pril3SumRow &row : form3)
                if (row.name == name)
                    students = row.all;
            // Only "Альфа" has a student who did not pass.
            const int notPassed = name == "Альфа" ? 1 : 0;
            // Form 3 counts all students, so the one who did not pass is taken off first: for
            // "Альфа" 5 − 1 = 4 of 9, 44 %.
            QString tip = QString("%1: осмотрено %2 из %3 (%4 %)")
                              .arg(name)
                              .arg(students - notPassed)
                              .arg(plan)
                              .arg(qRound((students - notPassed) * 100.0 / plan));
            if (notPassed)
                tip += ", не прошли 1";
            QCOMPARE(done.tips[i], tip);
        }
        const FormPreparation region = prepare(ResultsForms(), "pril4", context(true));
        QCOMPARE(done.tips[3], QString("Всего по области: осмотрено %1 из %2 (41 %), не прошли 1")
                                   .arg(ask(region, "Pril4", "PAll").toInt())
                                   .arg(ask(region, "Pril4", "PlanStudAll").toInt()));
    }

    // Spellings the forms' conditions take as one: a health group or a sex in another case, a
    // trailing space, NULLs; a student whose DontPass is NULL neither passed nor did not.
    void spellingsCountAsTheFormsCountThem()
    {
        // A database of its own, so that these odd rows do not change the numbers of the other
        // tests.
        LocalClient client(m_dir.filePath("spellings.db3"));
        CreateDiagnoses(client, ZORIVA_SOURCE_DIR "/data");
        TSQLMO mo;
        mo.Name = "Альфа";
        client.Add(mo);
        const struct {
            // An empty initialiser is a null QVariant, which is how a row leaves a column without
            // a value.
            QVariant sex, grZdor, kurs, dontPass;
        } rows[] = {
            {"М", "ii", 2, 0}, {"м", "НЕТ", 2, 0}, {"Ж", "i", 3, 1},   {"ж", "v", {}, {}},
            {{}, "II", 4, 0},  {"М", {}, 5, 0},    {"М", "II ", 1, 0},
        };
        // Written by SQL, not by Add, so that the values reach the table as spelled here, NULLs
        // included.
        for (const auto &row : rows)
            client.Execute("insert into Patients(MO, Sex, GrZdor, Kurs, DontPass) values (?, ?, ?, ?, ?)",
                           {mo.ID, row.sex, row.grZdor, row.kurs, row.dontPass});
        // This name hides the function form() for the rest of the test; prepare() still reaches
        // it. An organisation, even an empty one, makes it the centre's context.
        const FormContext form{client, TSQLMO{}, m_dir.path(), 0, CentreOrganisation{}};
        const QList<CampaignChart> all = MakeCampaignCharts(ReadCampaignFigures(form), Dates);
        const FormPreparation pril4 = prepare(ResultsForms(), "pril4", form);
        const FormPreparation stud = prepare(StudentForms(), "stud", form);
        const CampaignChart &groups = chart(all, "groups"), &courses = chart(all, "courses");
        for (int g = 0; g < Numerals.size(); ++g) {
            QCOMPARE(series(groups, "Юноши").values[g], ask(pril4, "Pril4", "GrZdor" + Numerals[g] + "M").toInt());
            QCOMPARE(series(groups, "Девушки").values[g], ask(pril4, "Pril4", "GrZdor" + Numerals[g] + "W").toInt());
            QCOMPARE(series(courses, CoursePassed).values[g] + series(courses, CourseNotPassed).values[g],
                     ask(stud, "PrilStud", "Stud" + Numerals[g]).toInt());
        }
        QCOMPARE(series(groups, "Юноши").values, (QList<int>{1, 1, 0, 0, 0}));
        QCOMPARE(series(groups, "Девушки").values, (QList<int>{1, 0, 0, 0, 1}));
        // The year counts need neither sex nor group: the rows with a NULL sex, a NULL group and
        // "II " all count here. The row with NULL year and NULL DontPass is in neither series.
        QCOMPARE(series(courses, CoursePassed).values, (QList<int>{1, 2, 0, 1, 1}));
        QCOMPARE(series(courses, CourseNotPassed).values, (QList<int>{0, 0, 1, 0, 0}));
        QCOMPARE(sum(series(courses, CoursePassed).values), ask(pril4, "Pril4", "PAll").toInt());
    }

    // An МО's installation has no МО chart; an empty database charts nothing but says why.
    void namesAndEmptyDatabase()
    {
        QCOMPARE(CampaignChartNames(false), (QStringList{"courses", "institutions", "groups", "classes", "weekly"}));
        QCOMPARE(CampaignChartNames(true).last(), "mo");
        // The chosen МО comes from the merged database, so its id is unknown to the empty one;
        // reading the figures has to cope with that.
        const CampaignFigures empty = ReadCampaignFigures(context(false, m_empty.get()));
        // A chart that the installation does not offer is refused with an exception and not
        // returned empty.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MakeCampaignChart(empty, "mo", Dates));
        const QList<CampaignChart> all = MakeCampaignCharts(empty, Dates);
        QCOMPARE(chart(all, "classes").note, "Диагнозов нет");
        QCOMPARE(chart(all, "institutions").note, "Списки учебных заведений не загружены");
        // With no dated examination there is no first week to start the axis from, and with no
        // plan there is nothing left to reach, hence no pace.
        QVERIFY(chart(all, "weekly").weeks.isEmpty());
        QVERIFY(!chart(all, "weekly").pace);
        QCOMPARE(sum(series(chart(all, "courses"), CoursePassed).values), 0);
        // The default deadline is the last day of the given date's year.
        QCOMPARE(DefaultCampaignDeadline(QDate(2026, 3, 4)), QDate(2026, 12, 31));
    }
};

// The tests read chart figures and texts without painting, so an application object without a GUI
// is enough.
QTEST_GUILESS_MAIN(TestCampaign)
#include "test_campaign.moc"
