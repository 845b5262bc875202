/*
 * Turns an institution's list into roster rows in a fixed order: read the sheet, recognise its
 * headings, plan the import, commit the plan, report. The plan carries the accepted outcome as
 * well as the rejected and repeated rows, so the commit and the report work from the same result.
 * A bad course number ends the command with 2, an unrecognised heading row with 1, and a completed
 * report with 0.
 */
#include "app/importlistcommand.h"

#include "app/commandoptions.h"
#include "app/installation.h"
#include "roster/rosterimport.h"
#include "roster/sheetreader.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int LastCourse = 5;

// The rows left out, rejected and repeated alike, in the order of the list.
QList<ListedRow> rowsLeftOut(const RosterImportPlan &plan)
{
    QList<ListedRow> rows = plan.rejected + plan.duplicates;
    std::stable_sort(rows.begin(), rows.end(), [](const ListedRow &a, const ListedRow &b) { return a.line < b.line; });
    return rows;
}

} // namespace

int ImportListCommand(Installation &installation, const QCommandLineParser &parser, const QStringList &arguments)
{
    QTextStream err(stderr);
    // Course 0 means that no course was given; the range check below refuses a 0 typed by the
    // user, so the two cannot be confused.
    RosterDefaults defaults{parser.value(InstitutionOption), 0};
    if (parser.isSet(CourseOption)) {
        bool ok = false;
        defaults.course = parser.value(CourseOption).toInt(&ok);
        if (!ok || defaults.course < 1 || defaults.course > LastCourse) {
            err << "Неверный курс: " << parser.value(CourseOption) << " (нужно число от 1 до 5)\n";
            return 2;
        }
    }
    const QString file = arguments.value(0);
    const SheetTable sheet = ReadSheet(file);
    const ColumnAssignment columns = RecogniseHeadings(sheet);
    if (columns.headingRow < 0) {
        err << "В файле " << file << " не найдена строка заголовков: в первых строках нет хотя бы двух столбцов "
            << "с известными названиями (Фамилия, Имя, Отчество или ФИО, Дата рождения, Пол, Курс, Полис…)\n";
        return 1;
    }
    const RosterImportPlan plan =
        PlanRosterImport(installation.Client(), sheet, columns, defaults, file, QDate::currentDate());
    // The rejected rows are saved before the import, so that a file that cannot be written leaves
    // the roster as it was.
    if (parser.isSet(OutOption))
        SaveListedRows(plan.rejected, plan.headings, parser.value(OutOption));
    // A dry run skips the commit alone: the plan, the file of rejected rows and the report are
    // still produced.
    const bool dryRun = parser.isSet(DryRunOption);
    if (!dryRun)
        CommitRosterImport(installation.Client(), plan);
    QTextStream out(stdout);
    out << RosterImportSummary(plan) << (dryRun ? QStringLiteral(" (проверка: ничего не записано)") : QString())
        << '\n';
    for (const ListedRow &row : rowsLeftOut(plan))
        out << "строка " << row.line << ": " << row.reason << '\n';
    return 0;
}
