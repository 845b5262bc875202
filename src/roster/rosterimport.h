#pragma once
// An institution's list read into the roster: each row checked by the rules of the personal page,
// rows of students already listed or examined left out, the rest added in one transaction.
#include "roster/headings.h"
#include "storage/records.h"

#include <QDate>
#include <QStringList>

#include <functional>

class StorageClient;

// What a list without such a column gives every row (the command line's --institution, --course).
struct RosterDefaults {
    QString institution;
    int course = 0;
};

// A row of the list left out, with the file's line number and why.
struct ListedRow {
    int line = 0; // 1-based row number of the file, as a spreadsheet shows it
    QStringList cells;
    QString reason;
};

struct RosterImportPlan {
    QString sourceFile; // the list's file name without its folder
    QStringList headings; // the headings row's cells (empty texts when none)
    QList<TSQLRosters> entries; // rows to add
    QList<int> entryLines; // the file line of each entry
    QList<ListedRow> rejected;
    QList<ListedRow> duplicates;
};

// Checks every row below the headings; reads the roster and the students for the duplicates.
// Writes nothing.
RosterImportPlan PlanRosterImport(StorageClient &storage, const SheetTable &sheet, const ColumnAssignment &columns,
                                  const RosterDefaults &defaults, const QString &sourceFile, const QDate &today);

using RosterProgress = std::function<void(int done, int total)>;

// Adds the plan's entries in one transaction, stamped with the import's time; on a failure nothing
// is added and StorageError tells why.
void CommitRosterImport(StorageClient &storage, const RosterImportPlan &plan, const RosterProgress &progress = {});

// "Добавлено: N, повторов: N, отклонено: N".
QString RosterImportSummary(const RosterImportPlan &plan);

// The rows left out as a workbook to send back to the institution: the file's line, the row's own
// cells under the list's headings, and the reason. Written whole or not at all; throws
// std::runtime_error with the Russian reason.
void SaveListedRows(const QList<ListedRow> &rows, const QStringList &headings, const QString &xlsxPath);
