#include "reports/campaign.h"

#include "reports/diagnosisscan.h"
#include "reports/diseasetable.h"
#include "reports/literalmatch.h"
#include "reports/resultsforms.h"
#include "roster/rosterstore.h"
#include "storage/storageclient.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {

// Years of study as the forms' variables name them.
const QStringList Numerals{QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV"),
                           QStringLiteral("V")};

// Form 4 plans the years II … V: the first year is not examined.
const QStringList PlannedNumerals = Numerals.mid(1);

const ResultTable &answered(const std::optional<ResultTable> &rows)
{
    if (!rows)
        throw StorageError("База данных не ответила на запрос о ходе диспансеризации");
    return *rows;
}

// Each student with what the forms count them by, read in one pass and counted here: a condition
// per count made the database compare every student's texts some forty times, and a grouped
// statement sorts every student first. "not DontPass" is 1 for those the forms count as passed,
// 0 for those who did not pass and NULL for neither.
const QString StudentsStatement = QStringLiteral("select MO, Kurs, not DontPass, GrZdor, Sex, DateObsl from Patients");
enum StudentColumn { MOColumn, CourseColumn, PassedColumn, GroupColumn, SexColumn, DateColumn };

// The forms' health groups as "GrZdor = …" compares: "нет" and "I" are group I.
const QList<QByteArray> GroupLiterals{QByteArrayLiteral("нет"), QByteArrayLiteral("I"),  QByteArrayLiteral("II"),
                                      QByteArrayLiteral("III"), QByteArrayLiteral("IV"), QByteArrayLiteral("V")};
const QList<QByteArray> SexLiterals{QByteArrayLiteral("М"), QByteArrayLiteral("Ж")};

// The group 0 … 4 of a literal's answer, -1 for none.
int groupOf(int literal)
{
    return literal == 0 ? -1 : std::max(literal - 2, 0);
}

// The year 1 … 5 of a Kurs cell, 0 for another value: Kurs has INTEGER affinity, so a value equal
// to k as "Kurs = k" compares is stored as the integer and reads "k".
int courseOf(QByteArrayView text)
{
    return text.size() == 1 && text[0] >= '1' && text[0] <= '5' ? text[0] - '0' : 0;
}

// The day of an examination's date: its first ten characters, cut here rather than by substr() for
// every student; a date is ASCII, so they are its first ten bytes whenever they make one.
QByteArrayView dayOf(QByteArrayView date)
{
    return date.first(std::min<qsizetype>(date.size(), 10));
}

QDate mondayOf(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

// The students as the forms count them.
struct StudentTally {
    std::array<std::pair<int, int>, 5> perCourse{}; // passed, did not pass
    int passed = 0;
    int notPassed = 0;
    std::array<GroupCount, HealthGroups> groups{};
    QHash<qint64, std::pair<int, int>> perMO; // passed, did not pass
    QMap<QDate, int> passedPerWeek; // the Monday → students who passed that week
};

// Students who passed, per day of their examination as its ISO text, into weeks.
QMap<QDate, int> perWeek(const std::unordered_map<std::string_view, int> &perDay)
{
    QMap<QDate, int> weeks;
    for (const auto &[text, count] : perDay) {
        const QDate day = QDate::fromString(QString::fromUtf8(text.data(), qsizetype(text.size())), Qt::ISODate);
        if (day.isValid())
            weeks[mondayOf(day)] += count;
    }
    return weeks;
}

StudentTally tallyStudents(StorageClient &client)
{
    const ResultTable rows = client.ExecuteList(StudentsStatement);
    LiteralMatch group(GroupLiterals), sex(SexLiterals);
    StudentTally tally;
    std::unordered_map<std::string_view, int> passedPerDay; // views into the rows
    for (int row = 1; row <= rows.RowCount(); ++row) {
        const int g = groupOf(group.Of(rows, row, GroupColumn));
        const int s = sex.Of(rows, row, SexColumn);
        if (g >= 0 && s > 0)
            ++(s == 1 ? tally.groups[size_t(g)].youngMen : tally.groups[size_t(g)].youngWomen);
        if (rows.IsNull(row, PassedColumn))
            continue;
        const bool passed = rows.GetInt(row, PassedColumn) != 0;
        ++(passed ? tally.passed : tally.notPassed);
        if (const int course = courseOf(rows.GetUtf8(row, CourseColumn)))
            ++(passed ? tally.perCourse[size_t(course - 1)].first : tally.perCourse[size_t(course - 1)].second);
        if (!rows.IsNull(row, MOColumn)) {
            auto &[yes, no] = tally.perMO[rows.GetInt(row, MOColumn)];
            ++(passed ? yes : no);
        }
        const QByteArrayView day = dayOf(rows.GetUtf8(row, DateColumn));
        if (passed && !day.isEmpty())
            ++passedPerDay[std::string_view(day.data(), size_t(day.size()))];
    }
    tally.passedPerWeek = perWeek(passedPerDay);
    return tally;
}

// The plan of each year and the students of each as the results report prints them, the plan
// and the students who passed and did not as form 4 prints them, the health groups as form 4.
void setStudentFigures(const CounterContext &ctx, const StudentTally &tally, CampaignFigures &figures)
{
    for (int k = 0; k < Numerals.size(); ++k)
        figures.courses.append({QStringLiteral("Курс ") + Numerals[k],
                                PlannedNumber(ctx, QStringLiteral("PlanStud") + Numerals[k]),
                                tally.perCourse[size_t(k)].first, tally.perCourse[size_t(k)].second});
    for (const QString &numeral : PlannedNumerals)
        figures.planned += PlannedNumber(ctx, QStringLiteral("PlanStud") + numeral);
    figures.examined = tally.passed;
    figures.notPassed = tally.notPassed;
    figures.groups = tally.groups;
}

// Every week from the first examination to the last; the weeks without one count 0.
QList<WeekCount> weeksOf(const StudentTally &tally)
{
    QList<WeekCount> weeks;
    const QMap<QDate, int> &perWeek = tally.passedPerWeek;
    if (perWeek.isEmpty())
        return weeks;
    for (QDate monday = perWeek.firstKey(); monday <= perWeek.lastKey(); monday = monday.addDays(7))
        weeks.append({monday, perWeek.value(monday)});
    return weeks;
}

// The classes of the disease-class table: its row's first and last codes and the name charts show.
struct DiseaseClass {
    const char *lower;
    const char *upper;
    const char *name;
};

const DiseaseClass DiseaseClasses[] = {
    {"A00", "B99", "Инфекционные и паразитарные болезни"},
    {"C00", "D48.9", "Новообразования"},
    {"D50", "D89.9", "Болезни крови и иммунной системы"},
    {"E00", "E90", "Болезни эндокринной системы и обмена веществ"},
    {"F00", "F99", "Психические расстройства"},
    {"G00", "G98", "Болезни нервной системы"},
    {"H00", "H59.9", "Болезни глаза"},
    {"H60", "H95.9", "Болезни уха"},
    {"I00", "I99", "Болезни системы кровообращения"},
    {"J00", "J99.8", "Болезни органов дыхания"},
    {"K00", "K93.8", "Болезни органов пищеварения"},
    {"L00", "L99.8", "Болезни кожи"},
    {"M00", "M99.9", "Болезни костно-мышечной системы"},
    {"N00", "N99.9", "Болезни мочеполовой системы"},
    {"P00", "P96.9", "Состояния перинатального периода"},
    {"Q00", "Q99.9", "Врожденные аномалии"},
    {"S00", "T98.3", "Травмы и отравления"},
};

// All and first-detected diagnoses per dictionary row: the classes chart asks no other column of
// the table, which stays 0. The index on Dest answers the totals alone; the first detected are read
// as a list, since grouping them by Dest would fetch each diagnosis through that index out of the
// table's order, and the full summary the forms read joins every diagnosis with its student.
DestCountList readPerDest(StorageClient &client)
{
    std::unordered_map<double, DestCounts> perDest;
    const ResultTable all =
        client.ExecuteList(QStringLiteral("select Dest, count(*) from PersonDiagnoses group by Dest"));
    for (int row = 1; row <= all.RowCount(); ++row)
        if (!all.IsNull(row, 0))
            perDest[DestKey(all.GetUtf8(row, 0))][size_t(TSelectType::stAll)] += int(all.GetInt(row, 1));
    const ResultTable firstDetected =
        client.ExecuteList(QStringLiteral("select Dest from PersonDiagnoses where DisNew = 1"));
    for (int row = 1; row <= firstDetected.RowCount(); ++row)
        if (!firstDetected.IsNull(row, 0))
            ++perDest[DestKey(firstDetected.GetUtf8(row, 0))][size_t(TSelectType::stNew)];
    DestCountList sorted(perDest.begin(), perDest.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return sorted;
}

QList<ClassCount> classesOf(const CounterContext &ctx, const DestCountList &perDest)
{
    const RangeCount count = CountRangesOf(ctx, perDest);
    QList<ClassCount> classes;
    for (const DiseaseClass &c : DiseaseClasses) {
        const QString lower = QString::fromLatin1(c.lower), upper = QString::fromLatin1(c.upper);
        classes.append({QString::fromUtf8(c.name), lower + QStringLiteral("–") + upper,
                        count(TSelectType::stAll, lower, upper), count(TSelectType::stNew, lower, upper)});
    }
    return classes;
}

// The roster's rows of one institution, its courses summed.
QList<PlanFact> institutionsOf(const QList<RosterCountRow> &rows)
{
    QList<PlanFact> institutions;
    for (const RosterCountRow &row : rows) {
        if (institutions.isEmpty() || institutions.last().label != row.institution)
            institutions.append({row.institution});
        PlanFact &institution = institutions.last();
        institution.plan += row.expected;
        institution.examined += row.examined;
        institution.notExamined += row.missing();
    }
    return institutions;
}

double fulfilment(const PlanFact &row)
{
    return row.plan > 0 ? double(row.examined) / row.plan : -1;
}

// Each МО of the merged database with a plan or students: its plan as its own form 4 prints it,
// its students who passed and did not; the best fulfilment first.
QList<PlanFact> readMOs(const CounterContext &ctx, const StudentTally &tally)
{
    const ResultTable &names = answered(ctx.cache.Query(ctx.client, QStringLiteral("select ID, Name from MO")));
    QList<PlanFact> mos;
    for (int row = 1; row <= names.RowCount(); ++row) {
        TSQLMO mo;
        mo.ID = names.GetInt(row, 0);
        const CounterContext own{ctx.client, mo, 0, ctx.cache};
        PlanFact fact{names.Get(row, 1)};
        for (const QString &numeral : PlannedNumerals)
            fact.plan += PlannedNumber(own, QStringLiteral("PlanStud") + numeral);
        std::tie(fact.examined, fact.notExamined) = tally.perMO.value(mo.ID);
        if (fact.plan > 0 || fact.examined > 0 || fact.notExamined > 0)
            mos.append(fact);
    }
    std::stable_sort(mos.begin(), mos.end(), [](const PlanFact &a, const PlanFact &b) {
        return fulfilment(a) > fulfilment(b) || (fulfilment(a) == fulfilment(b) && a.label < b.label);
    });
    return mos;
}

// ---- charts ----

QString percentText(int count, int whole)
{
    return QStringLiteral("%1 %").arg(qRound(count * 100.0 / whole));
}

// The words of a chart of plan and fact.
struct PlanFactWords {
    const char *planSeries;
    const char *examinedSeries;
    const char *notExaminedSeries;
    const char *notExaminedTip;
};

QString planFactTip(const PlanFact &row, const PlanFactWords &words)
{
    QString tip = row.plan > 0 ? QStringLiteral("%1: осмотрено %2 из %3 (%4)")
                                     .arg(row.label)
                                     .arg(row.examined)
                                     .arg(row.plan)
                                     .arg(percentText(row.examined, row.plan))
                               : QStringLiteral("%1: осмотрено %2, плана нет").arg(row.label).arg(row.examined);
    if (row.notExamined > 0)
        tip += QStringLiteral(", %1 %2").arg(QString::fromUtf8(words.notExaminedTip)).arg(row.notExamined);
    return tip;
}

// One series of values over the rows, each with the tip the function makes of it.
template <typename Row, typename Value, typename Tip>
CampaignSeries seriesOf(const QString &name, const QList<Row> &rows, Value value, Tip tip)
{
    CampaignSeries series{name, {}, {}};
    for (const Row &row : rows) {
        series.values << value(row);
        series.tips << tip(row);
    }
    return series;
}

void addPlanFactSeries(CampaignChart &chart, const QList<PlanFact> &rows, const PlanFactWords &words)
{
    const auto tip = [&](const PlanFact &row) { return planFactTip(row, words); };
    for (const PlanFact &row : rows)
        chart.categories << (row.plan > 0
                                 ? QStringLiteral("%1 (%2)").arg(row.label, percentText(row.examined, row.plan))
                                 : row.label);
    chart.series << seriesOf(
        QString::fromUtf8(words.planSeries), rows, [](const PlanFact &r) { return r.plan; }, tip)
                 << seriesOf(
                        QString::fromUtf8(words.examinedSeries), rows, [](const PlanFact &r) { return r.examined; },
                        tip)
                 << seriesOf(
                        QString::fromUtf8(words.notExaminedSeries), rows,
                        [](const PlanFact &r) { return r.notExamined; }, tip);
}

QString examinedOfPlan(int examined, int plan)
{
    return plan > 0 ? QStringLiteral("осмотрено %1 из %2 (%3)").arg(examined).arg(plan).arg(percentText(examined, plan))
                    : QStringLiteral("осмотрено %1, плана нет").arg(examined);
}

const PlanFactWords PassWords{"План", "Осмотрено", "Не прошли", "не прошли"};

// A statistician holds the chart against the forms: each series says which form prints its number,
// the more so as the results report's "Число осмотренных" counts those who did not pass as well.
const PlanFactWords CourseWords{"Подлежат (как в «Отчете о результатах»)", "Прошли (как п. 2 «Сведений»)",
                                "Не прошли (с прошедшими — «Число осмотренных»)", "не прошли"};

CampaignChart coursesChart(const CampaignFigures &f, const CampaignDates &)
{
    CampaignChart chart{QStringLiteral("courses"),
                        QStringLiteral("План и факт по курсам"),
                        QStringLiteral("План обследования (II–V курсы) — %1, %2")
                            .arg(f.planned)
                            .arg(examinedOfPlan(f.examined, f.planned)),
                        CampaignChartKind::Columns,
                        QStringLiteral("Курс"),
                        QStringLiteral("Студентов")};
    addPlanFactSeries(chart, f.courses, CourseWords);
    return chart;
}

CampaignChart institutionsChart(const CampaignFigures &f, const CampaignDates &)
{
    int expected = 0, examined = 0, missing = 0;
    for (const PlanFact &row : f.institutions) {
        expected += row.plan;
        examined += row.examined;
        missing += row.notExamined;
    }
    CampaignChart chart{QStringLiteral("institutions"),
                        QStringLiteral("Осмотр по спискам учебных заведений"),
                        f.institutions.isEmpty()
                            ? QStringLiteral("Списки учебных заведений не загружены")
                            : QStringLiteral("По спискам ожидается %1, осмотрено %2, не явились %3")
                                  .arg(expected)
                                  .arg(examined)
                                  .arg(missing),
                        CampaignChartKind::Bars,
                        QStringLiteral("Учебное заведение"),
                        QStringLiteral("Студентов")};
    addPlanFactSeries(chart, f.institutions, {"Ожидается по списку", "Осмотрено", "Не явились", "не явились"});
    return chart;
}

CampaignChart groupsChart(const CampaignFigures &f, const CampaignDates &)
{
    QList<int> indexes;
    int men = 0, women = 0;
    for (int g = 0; g < HealthGroups; ++g) {
        indexes << g;
        men += f.groups[size_t(g)].youngMen;
        women += f.groups[size_t(g)].youngWomen;
    }
    CampaignChart chart{QStringLiteral("groups"),
                        QStringLiteral("Группы здоровья"),
                        QStringLiteral("Юношей %1, девушек %2").arg(men).arg(women),
                        CampaignChartKind::Columns,
                        QStringLiteral("Группа здоровья"),
                        QStringLiteral("Студентов")};
    for (int g : indexes)
        chart.categories << QStringLiteral("Группа ") + Numerals[g];
    const struct {
        const char *name, *tip;
        int GroupCount::*count;
    } sexes[] = {{"Юноши", "юноши", &GroupCount::youngMen}, {"Девушки", "девушки", &GroupCount::youngWomen}};
    for (const auto &sex : sexes)
        chart.series << seriesOf(
            QString::fromUtf8(sex.name), indexes, [&](int g) { return f.groups[size_t(g)].*sex.count; },
            [&](int g) {
                return QStringLiteral("Группа %1, %2: %3")
                    .arg(Numerals[g], QString::fromUtf8(sex.tip))
                    .arg(f.groups[size_t(g)].*sex.count);
            });
    return chart;
}

// The classes with the most diagnoses, at most ten, the table's order keeping ties.
QList<ClassCount> leadingClasses(const QList<ClassCount> &classes)
{
    constexpr int Leading = 10;
    QList<ClassCount> leading;
    std::copy_if(classes.begin(), classes.end(), std::back_inserter(leading),
                 [](const ClassCount &c) { return c.all > 0; });
    std::stable_sort(leading.begin(), leading.end(),
                     [](const ClassCount &a, const ClassCount &b) { return a.all > b.all; });
    return leading.mid(0, Leading);
}

CampaignChart classesChart(const CampaignFigures &f, const CampaignDates &)
{
    const QList<ClassCount> leading = leadingClasses(f.classes);
    CampaignChart chart{QStringLiteral("classes"),
                        QStringLiteral("Ведущие классы болезней"),
                        leading.isEmpty() ? QStringLiteral("Диагнозов нет")
                                          : QStringLiteral("Десять классов МКБ-10 с наибольшим числом диагнозов"),
                        CampaignChartKind::Bars,
                        QStringLiteral("Класс МКБ-10"),
                        QStringLiteral("Диагнозов")};
    for (const ClassCount &c : leading)
        chart.categories << QStringLiteral("%1 (%2)").arg(c.name, c.codes);
    const auto tip = [](const ClassCount &c) {
        return QStringLiteral("%1 (%2): всего %3, впервые выявлено %4")
            .arg(c.name, c.codes)
            .arg(c.all)
            .arg(c.firstDetected);
    };
    chart.series << seriesOf(
        QStringLiteral("Всего"), leading, [](const ClassCount &c) { return c.all; }, tip)
                 << seriesOf(
                        QStringLiteral("Впервые выявлено"), leading,
                        [](const ClassCount &c) { return c.firstDetected; }, tip);
    return chart;
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// What the remaining plan needs per week from the current week through the deadline's, or why there
// is nothing to pace.
std::optional<CampaignPace> paceOf(const CampaignFigures &f, const CampaignDates &dates, QString &note)
{
    const int remaining = f.planned - f.examined;
    if (f.planned <= 0) {
        note = QStringLiteral("Плана в общих данных нет");
        return std::nullopt;
    }
    if (remaining <= 0) {
        note = QStringLiteral("План выполнен");
        return std::nullopt;
    }
    if (dates.deadline < dates.today) {
        note = QStringLiteral("Срок %1 прошел, до плана не хватает %2").arg(dayText(dates.deadline)).arg(remaining);
        return std::nullopt;
    }
    CampaignPace pace{mondayOf(dates.today), mondayOf(dates.deadline)};
    const int weeksLeft = int(pace.from.daysTo(pace.to) / 7) + 1;
    pace.perWeek = (remaining + weeksLeft - 1) / weeksLeft;
    pace.tip = QStringLiteral("Чтобы выполнить план (%1) к %2, нужно осматривать %3 в неделю: осталось %4 за %5 нед.")
                   .arg(f.planned)
                   .arg(dayText(dates.deadline))
                   .arg(pace.perWeek)
                   .arg(remaining)
                   .arg(weeksLeft);
    note = QStringLiteral("Нужно %1 в неделю до %2").arg(pace.perWeek).arg(dayText(dates.deadline));
    return pace;
}

CampaignChart weeklyChart(const CampaignFigures &f, const CampaignDates &dates)
{
    QString paceNote;
    std::optional<CampaignPace> pace = paceOf(f, dates, paceNote);
    QString note = QStringLiteral("Всего %1; %2").arg(examinedOfPlan(f.examined, f.planned), paceNote);
    if (f.examinedUndated > 0)
        note += QStringLiteral("; без даты осмотра %1").arg(f.examinedUndated);
    CampaignChart chart{QStringLiteral("weekly"), QStringLiteral("Осмотры по неделям"), note, CampaignChartKind::Weekly,
                        QStringLiteral("Неделя"), QStringLiteral("Осмотрено за неделю")};
    for (const WeekCount &week : f.weeks) {
        chart.categories << week.monday.toString(QStringLiteral("dd.MM"));
        chart.weeks << week.monday;
    }
    chart.series << seriesOf(
        QStringLiteral("Осмотрено за неделю"), f.weeks, [](const WeekCount &w) { return w.examined; },
        [](const WeekCount &w) {
            return QStringLiteral("Неделя с %1 по %2: осмотрено %3")
                .arg(dayText(w.monday), dayText(w.monday.addDays(6)))
                .arg(w.examined);
        });
    chart.pace = std::move(pace);
    return chart;
}

// The МО differ a hundredfold in size: their bars show the share of the plan done, the numbers
// themselves are in the tips.
CampaignChart mosChart(const CampaignFigures &f, const CampaignDates &)
{
    CampaignChart chart{QStringLiteral("mo"),
                        QStringLiteral("Выполнение плана по МО"),
                        QStringLiteral("По области %1").arg(examinedOfPlan(f.examined, f.planned)),
                        CampaignChartKind::Bars,
                        QStringLiteral("МО"),
                        QStringLiteral("Выполнение плана, %")};
    const QList<PlanFact> rows =
        f.mos + QList<PlanFact>{{QStringLiteral("Всего по области"), f.planned, f.examined, f.notPassed}};
    for (const PlanFact &row : rows)
        chart.categories << row.label;
    chart.series << seriesOf(
        QStringLiteral("Выполнение плана"), rows,
        [](const PlanFact &row) { return row.plan > 0 ? qRound(row.examined * 100.0 / row.plan) : 0; },
        [](const PlanFact &row) { return planFactTip(row, PassWords); });
    return chart;
}

struct ChartMaker {
    const char *name;
    CampaignChart (*make)(const CampaignFigures &, const CampaignDates &);
    bool centreOnly;
};

const ChartMaker ChartMakers[] = {
    {"courses", coursesChart, false}, {"institutions", institutionsChart, false},
    {"groups", groupsChart, false},   {"classes", classesChart, false},
    {"weekly", weeklyChart, false},   {"mo", mosChart, true},
};

} // namespace

CampaignFigures ReadCampaignFigures(const FormContext &form)
{
    CounterCache cache;
    const CounterContext ctx = FormCounters(form, cache);
    const StudentTally tally = tallyStudents(form.client);
    CampaignFigures figures;
    setStudentFigures(ctx, tally, figures);
    figures.weeks = weeksOf(tally);
    int dated = 0;
    for (const WeekCount &week : figures.weeks)
        dated += week.examined;
    figures.examinedUndated = figures.examined - dated;
    figures.centre = form.centre.has_value();
    if (figures.centre)
        figures.mos = readMOs(ctx, tally);
    figures.institutions = institutionsOf(RosterCounts(form.client));
    figures.classes = classesOf(ctx, readPerDest(form.client));
    return figures;
}

QDate DefaultCampaignDeadline(const QDate &today)
{
    return QDate(today.year(), 12, 31);
}

QStringList CampaignChartNames(bool centre)
{
    QStringList names;
    for (const ChartMaker &maker : ChartMakers)
        if (centre || !maker.centreOnly)
            names << QLatin1String(maker.name);
    return names;
}

CampaignChart MakeCampaignChart(const CampaignFigures &figures, const QString &name, const CampaignDates &dates)
{
    for (const ChartMaker &maker : ChartMakers)
        if (name == QLatin1String(maker.name) && (figures.centre || !maker.centreOnly))
            return maker.make(figures, dates);
    throw std::invalid_argument("no chart " + name.toStdString());
}

QList<CampaignChart> MakeCampaignCharts(const CampaignFigures &figures, const CampaignDates &dates)
{
    QList<CampaignChart> charts;
    for (const QString &name : CampaignChartNames(figures.centre))
        charts << MakeCampaignChart(figures, name, dates);
    return charts;
}
