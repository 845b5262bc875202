/*
 * Answers the variables of forms 4, 5 and 2 one at a time: a provider offers the asked name to its
 * groups of counters, and the group that knows the name sets the value. PrepareCountedForm makes
 * one cache per preparation, builds the form's datasets over it, has the counts asked ahead from
 * the template and fills the disease-class cells last. The student forms with counters are
 * prepared through the same functions, so a change to these reaches those reports too.
 */
#include "reports/resultsforms.h"

#include "reports/countergroups.h"
#include "reports/diagnosisscan.h"
#include "reports/diseasetable.h"

#include <QHash>
#include <QPair>

namespace {

// A variable and the WHERE that counts it.
struct Count {
    const char *key;
    QString sql;
};

void setPatientCounts(const CounterContext &ctx, const QString &name, QVariant &value, const QList<Count> &counts)
{
    for (const Count &count : counts)
        SetPatientCount(ctx, name, value, QLatin1String(count.key), count.sql);
}

// The general data hold no plan for the first year: its students are not examined.
const QStringList PlannedCourses{QStringLiteral("PlanStudII"), QStringLiteral("PlanStudIII"),
                                 QStringLiteral("PlanStudIV"), QStringLiteral("PlanStudV")};

// Sums four plan numbers: 30, 28, 25 and 20 for the years II to V give 103.
int plannedStudents(const CounterContext &ctx)
{
    int sum = 0;
    for (const QString &course : PlannedCourses)
        sum += PlannedNumber(ctx, course);
    return sum;
}

// Runs all groups on the one asked name with no early return, so a variable name must belong to
// one group only: a later group could replace the value an earlier one set.
void providePril4(const CounterContext &ctx, const QString &name, QVariant &value)
{
    // An unset date is stored as the empty text.
    static const QList<Count> patients{
        {"PAll", QStringLiteral("not DontPass")},
        {"PAkGen", QStringLiteral("DateAkGen <> ''")},
        {"PUrolog", QStringLiteral("DateUrolog <> ''")},
    };
    // The examination record keeps no date of an endocrinologist's examination or of an ultrasound
    // of the reproductive organs.
    static const char *const unrecorded[]{"PDetEndok", "PDetEndokM", "PRepSper", "PRepSperM"};

    SetMOInfo(ctx, name, value);
    // The name is tested before the sum is made, because SetValueIf takes a ready value and would
    // have the four plan numbers looked up for every variable.
    if (KeyMatches(name, QStringLiteral("PlanStudAll")))
        value = plannedStudents(ctx);
    setPatientCounts(ctx, name, value, patients);
    SetDopObslValues(ctx, name, value);
    // An explicit 0 makes these cells print a number; left invalid, they would be empty.
    for (const char *key : unrecorded)
        SetValueIf(name, value, QLatin1String(key), 0);
    SetRekomendValues(ctx, name, value);
    // Diagnoses, but students with diagnoses in the young men's and young women's columns.
    SetDiagnosisTotals(ctx, name, value,
                       {{"CountAllDS", &DiagnosisSummary::diagnoses},
                        {"CountNewDS", &DiagnosisSummary::firstDetected},
                        {"CountAllDSM", &DiagnosisSummary::youngMenWithDiagnoses},
                        {"CountAllDSW", &DiagnosisSummary::youngWomenWithDiagnoses},
                        {"CountNewDSM", &DiagnosisSummary::youngMenFirstDetected},
                        {"CountNewDSW", &DiagnosisSummary::youngWomenFirstDetected}});
    SetGrZdorValues(ctx, name, value);
}

// Form 2 and the student reports take this dataset beside their own, so a variable renamed or
// counted differently here changes them as well.
void providePril5(const CounterContext &ctx, const QString &name, QVariant &value)
{
    static const QList<Count> shares{
        {"RekomendVTP", QStringLiteral(R"(VTPom = "рекомендована")")},
        {"RekomendVTPM", QStringLiteral(R"(VTPom = "рекомендована" and Sex = "М")")},
        {"InvBeforeBorn", QStringLiteral(R"(Inv = "с рождения")")},
        {"InvBeforePriob", QStringLiteral(R"(Inv = "приобретенная")")},
        {"InvNew", QStringLiteral(R"(Inv = "впервые")")},
        {"InvAll", QStringLiteral(R"(Inv <> "нет")")},
    };

    SetMOInfo(ctx, name, value);
    SetDopObslValues(ctx, name, value);
    SetRekomendValues(ctx, name, value);
    SetLechMeropValues(ctx, name, value);
    // The condition of InvAll is wider than the three before it taken together: it accepts a
    // stored value other than "нет" even if it is none of those three, the empty text included.
    for (const Count &share : shares)
        SetListShare(ctx, name, value, share.sql, QLatin1String(share.key));
    SetGrZdorValues(ctx, name, value);
    SetDiagnosisTotals(ctx, name, value,
                       {{"DispOsmA", &DiagnosisSummary::chronic},
                        {"DispOsmVz", &DiagnosisSummary::chronicTakenFirst},
                        {"DispOsmAM", &DiagnosisSummary::youngMensChronic},
                        {"DispOsmVzM", &DiagnosisSummary::youngMensChronicTakenFirst}});
}

QString notPassedFor(const QString &reason)
{
    return QStringLiteral(R"(DontPass and RtF = "%1")").arg(reason);
}

// Joins the reasons into one negated group: for A and B the result is DontPass and not (RtF = "A"
// or RtF = "B"). The brackets make the negation cover the whole list, and the list must not be
// empty, as "not ()" is no valid condition.
QString notPassedForNoneOf(const QStringList &reasons)
{
    QStringList comparisons;
    for (const QString &reason : reasons)
        comparisons << QStringLiteral(R"(RtF = "%1")").arg(reason);
    return QStringLiteral("DontPass and not (") + comparisons.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// These texts are compared with RtF inside the WHERE, so they must stay spelled as the students'
// records hold them.
const QString NoShow = QStringLiteral("НЕ ЯВКА");
const QString Refusal = QStringLiteral("ОФИЦИАЛЬНЫЙ ОТКАЗ ОТ ДИСПАНСЕРИЗАЦИИ");
const QString Moved = QStringLiteral("СМЕНА МЕСТА ЖИТЕЛЬСТВА");
const QString CareProblems = QStringLiteral("ПРОБЛЕМЫ ОРГАНИЗАЦИИ МЕДИЦИНСКОЙ ПОМОЩИ");

// The Statistic row numbers of the age-band table's columns.
const QList<int> &ageBandColumns()
{
    // Holds 1 and 7 to 20, fifteen numbers in all; 2 to 6 are left out because HealthGroupRows
    // gives them to the health groups.
    static const QList<int> columns = [] {
        QList<int> all{1};
        for (int n = 7; n <= 20; ++n)
            all << n;
        return all;
    }();
    return columns;
}

// Health groups and the Statistic row number of each.
const QList<QPair<QString, int>> HealthGroupRows{
    {QStringLiteral("I"), 2},  {QStringLiteral("II"), 3}, {QStringLiteral("III"), 4},
    {QStringLiteral("IV"), 5}, {QStringLiteral("V"), 6},
};

// Unlike the providers of forms 4 and 5, this one does not call SetMOInfo and sets the name and
// address itself, so that they can stay blank without a centre.
void providePril2(const CounterContext &ctx, const QString &name, QVariant &value)
{
    // The reasons for unfinished treatment are counted on RtF, the reason the examination was
    // missed, as the NPUD ones are: the first three equal their twins, and NPLOM_POMP, which is no
    // reason for missing the examination, stays 0.
    static const QList<Count> notPassed{
        {"NPUD_NY", notPassedFor(NoShow)},
        {"NPUD_OO", notPassedFor(Refusal)},
        {"NPUD_SJ", notPassedFor(Moved)},
        {"NPUD_OTHER", notPassedForNoneOf({NoShow, Refusal, Moved})},
        {"NPLOM_NY", notPassedFor(NoShow)},
        {"NPLOM_OO", notPassedFor(Refusal)},
        {"NPLOM_SJ", notPassedFor(Moved)},
        {"NPLOM_POMP", notPassedFor(CareProblems)},
        {"NPLOM_OTHER", notPassedForNoneOf({NoShow, Refusal, Moved, CareProblems})},
    };

    for (int n : ageBandColumns())
        SetNumberedAgeBands(ctx, name, value, n);
    // The prefix "P" passes no group and uses row 1; the loop after it takes the row from the
    // group table, so group "III" goes with row 4.
    SetAgeBands(ctx, name, value, QStringLiteral("P"), {}, 1);
    for (const auto &[group, n] : HealthGroupRows)
        SetAgeBands(ctx, name, value, QStringLiteral("GrZdor"), group, n);
    SetValueIf(name, value, QStringLiteral("A14OP"), SumStatistic(ctx, QStringLiteral("A14OP")));
    // The reporting organ is named only at a centre, the region's; an МО's copy leaves it blank.
    SetValueIf(name, value, QStringLiteral("MOName"), ctx.centre ? ReportingName(ctx) : QString());
    SetValueIf(name, value, QStringLiteral("MOAddress"), ctx.centre ? ReportingAddress(ctx) : QString());
    // Within each set the conditions do not overlap. A student with the reason CareProblems meets
    // NPUD_OTHER, but among the NPLOM counts meets NPLOM_POMP and is kept out of NPLOM_OTHER.
    setPatientCounts(ctx, name, value, notPassed);
}

void addDiseaseTable(QHash<QString, QString> &cells, const FormContext &form, CounterCache &cache, bool shortForm)
{
    const DiseaseCells counts = FillDiseaseTable(FormCounters(form, cache), shortForm);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        cells.insert(it.key(), QString::number(it.value()));
}

const QString Pril4Template = QStringLiteral(":/forms/pril4.html");
const QString Pril5Template = QStringLiteral(":/forms/pril5.html");
const QString Pril2Template = QStringLiteral(":/forms/pril2.html");

FormPreparation preparePril4(FormContext &form)
{
    return PrepareCountedForm(form, Pril4Template, {udsPril4GetValue}, DiseaseTableCells::None);
}

FormPreparation preparePril5(FormContext &form)
{
    return PrepareCountedForm(form, Pril5Template, {udsPril5GetValue}, DiseaseTableCells::Full);
}

FormPreparation preparePril2(FormContext &form)
{
    return PrepareCountedForm(form, Pril2Template, {udsPril2GetValue, udsPril5GetValue}, DiseaseTableCells::Full);
}

} // namespace

CounterContext FormCounters(const FormContext &form, CounterCache &cache)
{
    return {form.client, form.mo, form.studentListRows, cache, form.centre};
}

ReportDataset CounterDataset(const QString &name, const FormContext &form, const std::shared_ptr<CounterCache> &cache,
                             CounterProvider provide)
{
    // The lambda captures the shared pointer without reading it: that keeps alive the cache the
    // context was built over. The record number is ignored and rowCount stays 1, as these datasets
    // have no rows to go through.
    return {name, [context = FormCounters(form, *cache), cache,
                   provide](const QString &variable, int, QVariant &value) { provide(context, variable, value); }};
}

// The diagnosis summary is read beside the counts asked ahead, and the disease table, which needs
// it, is filled once both are in.
FormPreparation PrepareCountedForm(FormContext &form, const QString &templateResource,
                                   const QList<CountedDataset> &datasets, DiseaseTableCells diseaseTable)
{
    const auto cache = std::make_shared<CounterCache>();
    PrefetchDiagnosisSummary(FormCounters(form, *cache));
    FormPreparation preparation{{}, RegionCells(form.programFolder)};
    // Every dataset takes its own share of the cache, which thus survives the return of this
    // function.
    for (const CountedDataset &dataset : datasets)
        preparation.datasets << dataset(form, cache);
    // Needs the finished dataset list and the region cells; the disease-class cells come later and
    // are not among the cells passed here.
    CountAhead(form.client, *cache, templateResource, preparation.datasets, preparation.cells);
    if (diseaseTable != DiseaseTableCells::None)
        addDiseaseTable(preparation.cells, form, *cache, diseaseTable == DiseaseTableCells::Short);
    return preparation;
}

ReportDataset udsPril4GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache)
{
    return CounterDataset(QStringLiteral("Pril4"), form, cache, providePril4);
}

ReportDataset udsPril5GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache)
{
    return CounterDataset(QStringLiteral("Pril5"), form, cache, providePril5);
}

ReportDataset udsPril2GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache)
{
    return CounterDataset(QStringLiteral("Pril2"), form, cache, providePril2);
}

const QList<PrintedForm> &ResultsForms()
{
    static const QList<PrintedForm> forms{
        {QStringLiteral("pril4"), QStringLiteral("miPril4"), Pril4Template, preparePril4},
        {QStringLiteral("pril5"), QStringLiteral("miPril5"), Pril5Template, preparePril5},
        {QStringLiteral("pril2"), QStringLiteral("miPril2"), Pril2Template, preparePril2},
    };
    return forms;
}
