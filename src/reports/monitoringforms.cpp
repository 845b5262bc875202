/*
 * Supplies the values of two printed forms: pril3 for a single МО and pril3sum with a row for each
 * МО that has patients. The first computes its values when the template asks for them, through a
 * cache shared by those requests. The second gathers its rows beforehand, from one query that
 * makes the rows and further queries that fill in group counts by the МО's name, and then only
 * reads them. MonitoringForms ties both to their templates.
 */
#include "reports/monitoringforms.h"

#include "reports/engine/reporterror.h"
#include "reports/resultsforms.h"
#include "storage/generaldata.h"
#include "storage/installationdata.h"
#include "storage/storageclient.h"

#include <utility>

namespace {

// Unlike the general-data value, an МО without a note prints none rather than "0".
QString commentOf(const CounterContext &ctx)
{
    const std::optional<ResultTable> &rows =
        ctx.cache.Query(ctx.client, QStringLiteral("select Comments from Statistic where MO = ? and Name = ?"),
                        {ctx.mo.ID, QStringLiteral("Comment")});
    // Result rows count from 1 and columns from 0, so this is the first column of the first row.
    return rows && rows->RowCount() > 0 ? rows->Get(1, 0) : QString();
}

// Runs once for every value the template asks for and works out the whole list whichever name is
// wanted. That is why the counters come with a cache that outlives the call.
void providePril3(const CounterContext &ctx, const QStringList &hospitals, const QString &name, QVariant &value)
{
    SetValueIf(name, value, QStringLiteral("MOName"), ReportingName(ctx));
    SetValueIf(name, value, QStringLiteral("MORegion"), ctx.mo.Region);
    // Both plans are needed apart and together: with 30 men and 20 women planned, M is set against
    // 30, W against 20, and All and SchetCMO against 50.
    const int planM = IntegerOf(SumStatistic(ctx, QStringLiteral("PlanM")));
    const int planW = IntegerOf(SumStatistic(ctx, QStringLiteral("PlanW")));
    SetPlanFact(name, value, QStringLiteral("All"), CountPatients(ctx, QStringLiteral("not DontPass")), planM + planW);
    SetPlanFact(name, value, QStringLiteral("M"), CountPatients(ctx, QStringLiteral("Sex = \"М\" and not DontPass")),
                planM);
    SetPlanFact(name, value, QStringLiteral("W"), CountPatients(ctx, QStringLiteral("Sex = \"Ж\" and not DontPass")),
                planW);
    // The invoices against the whole plan, their share computed as the plan's.
    SetPlanFact(name, value, QStringLiteral("SchetCMO"), CountPatients(ctx, QStringLiteral("SchetCMO is \"ДА\"")),
                planM + planW);
    // The statistic holds an index into the list of hospitals; an index outside the list gives an
    // empty text.
    SetValueIf(name, value, QStringLiteral("UZZRDogovor"),
               hospitals.value(IntegerOf(StatisticValue(ctx, QStringLiteral("UZZRDogovor")))));
    SetValueIf(name, value, QStringLiteral("Comment"), commentOf(ctx));
}

// The columns are read by position: 0 is the count, 1 the name, 2 the ID. The inner join leaves
// out an МО without patients, so it gets no row in the combined form.
const QString MOStudents = QStringLiteral("select Count(*) as cnt, m.Name, m.ID from Patients p "
                                          "inner join MO m on m.ID = p.MO group by p.MO");

// The students of each МО that meet a condition, and the field of the row they fill.
struct GroupCount {
    // A pointer to a member lets one function fill a different field for each condition.
    std::optional<int> Pril3SumRow::*field;
    const char *where;
};

// Each entry costs one query over all МО, instead of one for each МО. The conditions are pasted
// into the SQL as they are, so they must stay constants.
const GroupCount GroupCounts[] = {
    {&Pril3SumRow::m, R"(Sex = "М")"},
    {&Pril3SumRow::w, R"(Sex = "Ж")"},
    {&Pril3SumRow::schetSMO, R"(SchetCMO = "ДА")"},
};

// Matches counts to rows by the МО's name, which is why Pril3SumRows insists on unique names. The
// grouped query returns no line for an МО where nobody meets the condition, so that field stays
// unset rather than 0.
void fillGroupCount(StorageClient &client, const GroupCount &group, QList<Pril3SumRow> &rows,
                    const QHash<QString, qsizetype> &rowOfName)
{
    const ResultTable counts = client.ExecuteList(
        QStringLiteral("select Count(*) as cnt, m.Name from Patients p inner join MO m on m.ID = p.MO where ")
        + QString::fromUtf8(group.where) + QStringLiteral(" group by p.MO"));
    for (int row = 1; row <= counts.RowCount(); ++row) {
        // A name that has no row from the first query is passed over.
        const auto found = rowOfName.constFind(counts.Get(row, 1));
        if (found != rowOfName.constEnd())
            rows[*found].*group.field = int(counts.GetInt(row, 0));
    }
}

// A count that was never filled leaves the value untouched, so it is not offered as a zero.
void setCount(const QString &name, QVariant &value, const QString &key, const std::optional<int> &count)
{
    if (count)
        SetValueIf(name, value, key, *count);
}

// Record numbers count from 0; one outside the list leaves the value as it was.
void providePril3Sum(const QList<Pril3SumRow> &rows, const QString &name, int recordNo, QVariant &value)
{
    if (recordNo < 0 || recordNo >= rows.size())
        return;
    const Pril3SumRow &row = rows[recordNo];
    // In the combined form this name carries the МО's name, while in the single form it carries
    // the region.
    SetValueIf(name, value, QStringLiteral("MORegion"), row.name);
    SetValueIf(name, value, QStringLiteral("PlanM"), row.planM);
    SetValueIf(name, value, QStringLiteral("PlanW"), row.planW);
    SetValueIf(name, value, QStringLiteral("All"), row.all);
    setCount(name, value, QStringLiteral("M"), row.m);
    setCount(name, value, QStringLiteral("W"), row.w);
    setCount(name, value, QStringLiteral("SchetSMO"), row.schetSMO);
    SetValueIf(name, value, QStringLiteral("UZZRDogovor"), row.contract);
    SetValueIf(name, value, QStringLiteral("Comment"), row.note);
}

// The cache is made anew for each preparation, so counts from an earlier printing are not reused.
FormPreparation preparePril3(FormContext &form)
{
    return {{udsPril3GetValue(form, std::make_shared<CounterCache>())}, RegionCells(form.programFolder)};
}

// The rows are collected before the dataset is built, so a repeated name stops the form here,
// before its template is expanded.
FormPreparation preparePril3Sum(FormContext &form)
{
    return {{udsPril3SumGetValue(Pril3SumRows(form))}, RegionCells(form.programFolder)};
}

} // namespace

ReportDataset udsPril3GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache)
{
    // The provider may be called after this function has returned, so it holds its own copy of the
    // form and a share of the cache. The hospital list is read once here, not for every value. The
    // record number is ignored because the form describes a single МО.
    return {QStringLiteral("pril3"), [form, cache, hospitals = ContractedHospitalChoices(form.programFolder)](
                                         const QString &name, int, QVariant &value) {
                providePril3(FormCounters(form, *cache), hospitals, name, value);
            }};
}

QList<Pril3SumRow> Pril3SumRows(const FormContext &form)
{
    const QStringList hospitals = ContractedHospitalChoices(form.programFolder);
    const ResultTable students = form.client.ExecuteList(MOStudents);
    QList<Pril3SumRow> rows;
    QHash<QString, qsizetype> rowOfName;
    for (int row = 1; row <= students.RowCount(); ++row) {
        const QString name = students.Get(row, 1);
        // The name is the key for the plan and for the group counts. Two МО with the same name
        // would share one entry in rowOfName, and their counts could not be told apart.
        if (rowOfName.contains(name))
            throw ReportError(
                QStringLiteral("Два МО называются «%1»: объединенную форму №3 составить нельзя").arg(name));
        // The size before the append is the index of the row about to be added, so this must come
        // first.
        rowOfName.insert(name, rows.size());
        const qint64 id = students.GetInt(row, 2);
        const auto [planM, planW] = PlanOfMO(form.client, name);
        // The values are positional and must follow the field order of Pril3SumRow. The three
        // empty ones leave the optional counts unset until the loop below.
        rows.append({name,
                     planM,
                     planW,
                     int(students.GetInt(row, 0)),
                     {},
                     {},
                     {},
                     hospitals.value(IntegerOf(StatisticValue(form.client, QStringLiteral("UZZRDogovor"), id))),
                     StatisticValue(form.client, QStringLiteral("Comment"), id)});
    }
    // Runs after the rows are complete, because the counts are placed through the indexes in
    // rowOfName.
    for (const GroupCount &group : GroupCounts)
        fillGroupCount(form.client, group, rows, rowOfName);
    return rows;
}

ReportDataset udsPril3SumGetValue(QList<Pril3SumRow> rows)
{
    return IteratedDataset(QStringLiteral("pril3Sum"), std::move(rows), providePril3Sum);
}

const QList<PrintedForm> &MonitoringForms()
{
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    static const QList<PrintedForm> forms{
        {QStringLiteral("pril3"), QStringLiteral("miPril3"), QStringLiteral(":/forms/pril3.html"), preparePril3},
        {QStringLiteral("pril3sum"), QStringLiteral("N31"), QStringLiteral(":/forms/pril3sum.html"), preparePril3Sum},
    };
    return forms;
}
