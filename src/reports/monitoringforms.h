#pragma once
// Form 3, the monitoring of the examination against the plan: the МО form, one row for the
// selected МО, and the merged form of the data-processing centre, one row per МО with a totals row.
// Their templates are registered with the student forms' (RegisterStudentFormTemplates).
#include "reports/counters.h"
#include "reports/printedform.h"

#include <memory>
#include <optional>

// Dataset "pril3": the selected МО, the plan summed over the whole database, the students who
// passed against it, the invoices, and the МО's contract and note.
ReportDataset udsPril3GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache);

// One row of the merged form: an МО with students in the database.
struct Pril3SumRow {
    QString name;
    int planM = 0; // the МО's Plan row; 0 when it has none
    int planW = 0;
    int all = 0; // its students, passed or not
    std::optional<int> m, w, schetSMO; // none when the МО has no such student: the cell stays empty
    QString contract; // the contracted hospital of its general data
    QString note;
};

// The rows in the database's order. Throws ReportError when two МО share a name, as the rows are
// told apart by name.
QList<Pril3SumRow> Pril3SumRows(const FormContext &form);

// Dataset "pril3Sum" over the rows, one per record number.
ReportDataset udsPril3SumGetValue(QList<Pril3SumRow> rows);

// "pril3" and "pril3sum" as the menus and the command line print them.
const QList<PrintedForm> &MonitoringForms();
