#include "reports/campaign.h"

#include "reports/countergroups.h"
#include "reports/diagnosisscan.h"
#include "reports/diseasetable.h"
#include "reports/resultsforms.h"
#include "roster/rosterstore.h"
#include "storage/storageclient.h"

#include <QHash>
#include <algorithm>
#include <tuple>
#include <stdexcept>

namespace {

// Years of study as the forms' variables name them.
const QStringList Numerals{QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV"),
                           QStringLiteral("V")};

// Form 4 plans the years II … V: the first year is not examined.
const QStringList PlannedNumerals = Numerals.mid(1);

const QString Passed = QStringLiteral("not DontPass");

// The value a counter of the forms gives the variable. A variable it does not know would chart a
// silent 0, so it is a fault of the caller's table.
template <typename Provide>
int counted(const QString &name, Provide provide)
{
    QVariant value;
    provide(name, value);
    if (!value.isValid())
        throw std::logic_error("no counter answers " + name.toStdString());
    return value.toInt();
}

int courseCount(const CounterContext &ctx, const QString &prefix, const QString &numeral, const QString &extraWhere,
                bool fromPlan)
{
    return counted(prefix + numeral, [&](const QString &name, QVariant &value) {
        SetCourseValues(ctx, name, value, prefix, extraWhere, fromPlan);
    });
}

// The counts of the students: asked twice by ReadCampaignFigures, first while the cache records.
void readStudentCounts(const CounterContext &ctx, CampaignFigures &figures)
{
    figures.courses.clear();
    for (int k = 0; k < Numerals.size(); ++k) {
        const QString &numeral = Numerals[k];
        figures.courses.append({QStringLiteral("Курс ") + numeral,
                                courseCount(ctx, QStringLiteral("PlanStud"), numeral, {}, true),
                                courseCount(ctx, QStringLiteral("Stud"), numeral, QStringLiteral(" and not DontPass"), false),
                                courseCount(ctx, QStringLiteral("Stud"), numeral, QStringLiteral(" and DontPass"), false)});
    }
    figures.planned = 0;
    for (const QString &numeral : PlannedNumerals)
        figures.planned += PlannedNumber(ctx, QStringLiteral("PlanStud") + numeral);
    figures.examined = CountPatients(ctx, Passed);
    figures.notPassed = CountPatients(ctx, QStringLiteral("DontPass"));
    const auto group = [&](const QString &name) {
        return counted(name, [&](const QString &n, QVariant &v) { SetGrZdorValues(ctx, n, v); });
    };
    for (int g = 0; g < HealthGroups; ++g)
        figures.groups[size_t(g)] = {group(QStringLiteral("GrZdor") + Numerals[g] + QLatin1Char('M')),
                                     group(QStringLiteral("GrZdor") + Numerals[g] + QLatin1Char('W'))};
}

const ResultTable &answered(const std::optional<ResultTable> &rows)
{
    if (!rows)
        throw StorageError("База данных не ответила на запрос о ходе диспансеризации");
    return *rows;
}

// The classes of the disease-class table: the cell key of the row, the name charts show, the codes.
struct DiseaseClass {
    const char *key;
    const char *name;
    const char *codes;
};

const DiseaseClass DiseaseClasses[] = {
    {"A00B99", "Инфекционные и паразитарные болезни", "A00–B99"},
    {"C00D48_9", "Новообразования", "C00–D48.9"},
    {"D50D89_9", "Болезни крови и иммунной системы", "D50–D89.9"},
    {"E00E90", "Болезни эндокринной системы и обмена веществ", "E00–E90"},
    {"F00F99", "Психические расстройства", "F00–F99"},
    {"G00G98", "Болезни нервной системы", "G00–G98"},
    {"H00H59_9", "Болезни глаза", "H00–H59.9"},
    {"H60H95_9", "Болезни уха", "H60–H95.9"},
    {"I00I99", "Болезни системы кровообращения", "I00–I99"},
    {"J00J99_8", "Болезни органов дыхания", "J00–J99.8"},
    {"K00K93_8", "Болезни органов пищеварения", "K00–K93.8"},
    {"L00L99_8", "Болезни кожи", "L00–L99.8"},
    {"M00M99_9", "Болезни костно-мышечной системы", "M00–M99.9"},
    {"N00N99_9", "Болезни мочеполовой системы", "N00–N99.9"},
    {"P00P96_9", "Состояния перинатального периода", "P00–P96.9"},
    {"Q00Q99_9", "Врожденные аномалии", "Q00–Q99.9"},
    {"S00T98_3", "Травмы и отравления", "S00–T98.3"},
};

int cell(const DiseaseCells &cells, const QString &name)
{
    const auto found = cells.constFind(name);
    if (found == cells.constEnd())
        throw std::logic_error("the disease-class table has no cell " + name.toStdString());
    return *found;
}

QList<ClassCount> readClasses(const CounterContext &ctx)
{
    const DiseaseCells cells = FillDiseaseTable(ctx, true);
    QList<ClassCount> classes;
    for (const DiseaseClass &c : DiseaseClasses) {
        const QString key = QString::fromLatin1(c.key);
        classes.append({QString::fromUtf8(c.name), QString::fromUtf8(c.codes), cell(cells, QStringLiteral("mAllDS") + key),
                        cell(cells, QStringLiteral("mNewDS") + key)});
    }
    return classes;
}

QDate mondayOf(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

// Students per МО who passed and who did not, and those who passed per day of examination. Read
// as one list and counted here: a grouped statement sorts every student first, which takes the
// database longer than the whole list.
struct StudentTally {
    QHash<qint64, std::pair<int, int>> perMO; // passed, did not pass
    QHash<QByteArray, int> passedPerDay;      // the date's ISO text → students who passed
};

StudentTally tallyStudents(const CounterContext &ctx)
{
    const ResultTable &rows = answered(
        ctx.cache.Query(ctx.client, QStringLiteral("select MO, DontPass, substr(DateObsl, 1, 10) from Patients")));
    StudentTally tally;
    for (int row = 1; row <= rows.RowCount(); ++row) {
        if (rows.IsNull(row, 1)) // neither "DontPass" nor "not DontPass" holds
            continue;
        const bool passed = rows.GetInt(row, 1) == 0;
        if (!rows.IsNull(row, 0)) {
            auto &[yes, no] = tally.perMO[rows.GetInt(row, 0)];
            ++(passed ? yes : no);
        }
        if (passed && !rows.IsNull(row, 2) && !rows.GetUtf8(row, 2).isEmpty())
            ++tally.passedPerDay[rows.GetUtf8(row, 2).toByteArray()];
    }
    return tally;
}

// Students who passed, per week of their examination's date; the weeks without one count 0.
QList<WeekCount> weeksOf(const StudentTally &tally)
{
    QMap<QDate, int> perWeek;
    for (auto it = tally.passedPerDay.cbegin(); it != tally.passedPerDay.cend(); ++it) {
        const QDate day = QDate::fromString(QString::fromUtf8(it.key()), Qt::ISODate);
        if (day.isValid())
            perWeek[mondayOf(day)] += it.value();
    }
    QList<WeekCount> weeks;
    if (perWeek.isEmpty())
        return weeks;
    for (QDate monday = perWeek.firstKey(); monday <= perWeek.lastKey(); monday = monday.addDays(7))
        weeks.append({monday, perWeek.value(monday)});
    return weeks;
}

// The roster's rows of one institution, its courses summed.
QList<PlanFact> readInstitutions(StorageClient &client)
{
    QList<PlanFact> institutions;
    for (const RosterCountRow &row : RosterCounts(client)) {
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
        chart.categories << (row.plan > 0 ? QStringLiteral("%1 (%2)").arg(row.label, percentText(row.examined, row.plan))
                                          : row.label);
    chart.series << seriesOf(QString::fromUtf8(words.planSeries), rows, [](const PlanFact &r) { return r.plan; }, tip)
                 << seriesOf(QStringLiteral("Осмотрено"), rows, [](const PlanFact &r) { return r.examined; }, tip)
                 << seriesOf(QString::fromUtf8(words.notExaminedSeries), rows,
                             [](const PlanFact &r) { return r.notExamined; }, tip);
}

QString examinedOfPlan(int examined, int plan)
{
    return plan > 0 ? QStringLiteral("осмотрено %1 из %2 (%3)").arg(examined).arg(plan).arg(percentText(examined, plan))
                    : QStringLiteral("осмотрено %1, плана нет").arg(examined);
}

const PlanFactWords PassWords{"План", "Не прошли", "не прошли"};

CampaignChart coursesChart(const CampaignFigures &f, const CampaignDates &)
{
    CampaignChart chart{QStringLiteral("courses"), QStringLiteral("План и факт по курсам"),
                        QStringLiteral("План обследования (II–V курсы) — %1, %2")
                            .arg(f.planned)
                            .arg(examinedOfPlan(f.examined, f.planned)),
                        CampaignChartKind::Columns, QStringLiteral("Курс"), QStringLiteral("Студентов")};
    addPlanFactSeries(chart, f.courses, PassWords);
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
    CampaignChart chart{QStringLiteral("institutions"), QStringLiteral("Осмотр по спискам учебных заведений"),
                        f.institutions.isEmpty()
                            ? QStringLiteral("Списки учебных заведений не загружены")
                            : QStringLiteral("По спискам ожидается %1, осмотрено %2, не явились %3")
                                  .arg(expected)
                                  .arg(examined)
                                  .arg(missing),
                        CampaignChartKind::Bars, QStringLiteral("Учебное заведение"), QStringLiteral("Студентов")};
    addPlanFactSeries(chart, f.institutions, {"Ожидается по списку", "Не явились", "не явились"});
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
    CampaignChart chart{QStringLiteral("groups"), QStringLiteral("Группы здоровья"),
                        QStringLiteral("Юношей %1, девушек %2").arg(men).arg(women), CampaignChartKind::Columns,
                        QStringLiteral("Группа здоровья"), QStringLiteral("Студентов")};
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
    std::copy_if(classes.begin(), classes.end(), std::back_inserter(leading), [](const ClassCount &c) { return c.all > 0; });
    std::stable_sort(leading.begin(), leading.end(), [](const ClassCount &a, const ClassCount &b) { return a.all > b.all; });
    return leading.mid(0, Leading);
}

CampaignChart classesChart(const CampaignFigures &f, const CampaignDates &)
{
    const QList<ClassCount> leading = leadingClasses(f.classes);
    CampaignChart chart{QStringLiteral("classes"), QStringLiteral("Ведущие классы болезней"),
                        leading.isEmpty() ? QStringLiteral("Диагнозов нет")
                                          : QStringLiteral("Десять классов МКБ-10 с наибольшим числом диагнозов"),
                        CampaignChartKind::Bars, QStringLiteral("Класс МКБ-10"), QStringLiteral("Диагнозов")};
    for (const ClassCount &c : leading)
        chart.categories << QStringLiteral("%1 (%2)").arg(c.name, c.codes);
    const auto tip = [](const ClassCount &c) {
        return QStringLiteral("%1 (%2): всего %3, впервые выявлено %4").arg(c.name, c.codes).arg(c.all).arg(c.firstDetected);
    };
    chart.series << seriesOf(QStringLiteral("Всего"), leading, [](const ClassCount &c) { return c.all; }, tip)
                 << seriesOf(QStringLiteral("Впервые выявлено"), leading,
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
    chart.series << seriesOf(QStringLiteral("Осмотрено за неделю"), f.weeks, [](const WeekCount &w) { return w.examined; },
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
    CampaignChart chart{QStringLiteral("mo"), QStringLiteral("Выполнение плана по МО"),
                        QStringLiteral("По области %1").arg(examinedOfPlan(f.examined, f.planned)), CampaignChartKind::Bars,
                        QStringLiteral("МО"), QStringLiteral("Выполнение плана, %")};
    const QList<PlanFact> rows = f.mos + QList<PlanFact>{{QStringLiteral("Всего по области"), f.planned, f.examined,
                                                          f.notPassed}};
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
    {"courses", coursesChart, false}, {"institutions", institutionsChart, false}, {"groups", groupsChart, false},
    {"classes", classesChart, false}, {"weekly", weeklyChart, false},             {"mo", mosChart, true},
};

} // namespace

CampaignFigures ReadCampaignFigures(const FormContext &form)
{
    CounterCache cache;
    const CounterContext ctx = FormCounters(form, cache);
    PrefetchDiagnosisSummary(ctx);
    CampaignFigures figures;
    // The first run only notes the counts, which are then asked in one pass over the students.
    cache.StartRecording();
    readStudentCounts(ctx, figures);
    cache.CountRecorded(form.client);
    readStudentCounts(ctx, figures);
    const StudentTally tally = tallyStudents(ctx);
    figures.weeks = weeksOf(tally);
    int dated = 0;
    for (const WeekCount &week : figures.weeks)
        dated += week.examined;
    figures.examinedUndated = figures.examined - dated;
    figures.institutions = readInstitutions(form.client);
    figures.centre = form.centre.has_value();
    if (figures.centre)
        figures.mos = readMOs(ctx, tally);
    figures.classes = readClasses(ctx);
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
