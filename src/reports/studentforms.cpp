/*
 * Answers the course table of one МО and lists the students per institution. The course table is
 * counted: stud and studcod print it beside the Pril5 dataset over one cache, and differ in their
 * template and in the extent of the disease table. The list uses no counters; its rows are read in
 * full during the preparation, and the provider picks one by record number.
 */
#include "reports/studentforms.h"

#include "reports/countergroups.h"
#include "reports/resultsforms.h"

#include <utility>

namespace {

// A row of the course table's variables: prefix + year of study, prefix + "A" for the sum.
struct CourseCount {
    const char *prefix;
    // Begins with " and" because it extends a condition made by SetCourseValues; empty adds no
    // restriction.
    const char *extraWhere;
    bool fromPlan;
};

// Health groups count only the stored groups I to V: "нет" is no group here.
const CourseCount CourseCounts[] = {
    {"PlanStud", "", true},
    {"Stud", "", false},
    {"GrZdorIKurs", R"( and GrZdor = "I")", false},
    {"GrZdorIIKurs", R"( and GrZdor = "II")", false},
    {"GrZdorIIIKurs", R"( and GrZdor = "III")", false},
    {"GrZdorIVKurs", R"( and GrZdor = "IV")", false},
    {"GrZdorVKurs", R"( and GrZdor = "V")", false},
    {"NaprCZKurs", R"( and NaprCZ = "ДА")", false},
};

// No prefix in the table begins another, since "Kurs" closes the group: "GrZdorIIKursA" starts
// with "GrZdorIIKurs" but not with "GrZdorIKurs". One row at most answers, and the rest are
// skipped without counting.
void provideStud(const CounterContext &ctx, const QString &name, QVariant &value)
{
    for (const CourseCount &count : CourseCounts) {
        const QString prefix = QString::fromUtf8(count.prefix);
        if (!name.startsWith(prefix, Qt::CaseInsensitive)) // every variable of the row starts so
            continue;
        const int sum = SetCourseValues(ctx, name, value, prefix, QString::fromUtf8(count.extraWhere), count.fromPlan);
        // Years counting 5, 4, 3, 2 and 1 students give 15 here.
        SetValueIf(name, value, prefix + QLatin1Char('A'), sum);
    }
}

void provideStudSum(const QList<TStudStat> &rows, const QString &name, int recordNo, QVariant &value)
{
    // Leaves the value invalid outside the list, so an empty list prints empty cells.
    if (recordNo < 0 || recordNo >= rows.size())
        return;
    const TStudStat &row = rows[recordNo];
    // The first test also keeps the row above from being read at record 0. Rows of А, А, Б give
    // true, false, true.
    const bool starts = recordNo == 0 || rows[recordNo - 1].MO != row.MO;
    SetValueIf(name, value, QStringLiteral("MO"), row.MO);
    SetValueIf(name, value, QStringLiteral("UZ"), row.UZ);
    SetValueIf(name, value, QStringLiteral("Kurs"), row.Kurs);
    SetValueIf(name, value, QStringLiteral("CA"), row.CountA);
    SetValueIf(name, value, QStringLiteral("CM"), row.CountM);
    SetValueIf(name, value, QStringLiteral("CW"), row.CountW);
    SetValueIf(name, value, QStringLiteral("MOStarts"), starts);
    SetValueIf(name, value, QStringLiteral("MOContinues"), !starts);
}

const QString StudTemplate = QStringLiteral(":/forms/stud.html");
const QString StudCodTemplate = QStringLiteral(":/forms/studcod.html");

FormPreparation prepareStudSum(FormContext &form)
{
    // The rows are read here and moved into the dataset, so printing them asks the database
    // nothing more.
    return {{udsStudSumGetValue(StudStatRows(form.client))}, RegionCells(form.programFolder)};
}

} // namespace

ReportDataset udsStudGetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache)
{
    return CounterDataset(QStringLiteral("PrilStud"), form, cache, provideStud);
}

ReportDataset udsStudSumGetValue(QList<TStudStat> rows)
{
    return IteratedDataset(QStringLiteral("StudSum"), std::move(rows), provideStudSum);
}

const QList<PrintedForm> &StudentForms()
{
    static const QList<PrintedForm> forms{
        {QStringLiteral("stud"), QStringLiteral("N12"), StudTemplate,
         [](FormContext &form) {
             return PrepareCountedForm(form, StudTemplate, {udsPril5GetValue, udsStudGetValue},
                                       DiseaseTableCells::Full);
         }},
        {QStringLiteral("studcod"), QStringLiteral("N15"), StudCodTemplate,
         [](FormContext &form) {
             // The centre's report prints the disease-class table without the table-7 cells.
             return PrepareCountedForm(form, StudCodTemplate, {udsPril5GetValue, udsStudGetValue},
                                       DiseaseTableCells::Short);
         }},
        {QStringLiteral("studsum"), QStringLiteral("N14"), QStringLiteral(":/forms/studsum.html"), prepareStudSum},
    };
    return forms;
}
