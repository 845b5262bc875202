#pragma once
// The table of the structure of the detected pathology: diagnoses (not students) of every ICD-10
// disease class and selected nosology, in total, first detected and taken under dispensary
// observation, each also for young men, over the whole database. A form's preparation writes the
// counts into its template's cells of the same names.
#include "reports/counters.h"
#include "reports/diagnosisscan.h"

#include <QMap>
#include <QString>
#include <functional>

// The columns of the table in the order of the forms; the name without "st" is the column key of
// the cell names.
enum class TSelectType { stAll, stAllM, stNew, stNewM, stDisp, stDispM };

// Diagnoses of the selection type whose dictionary row lies between the rows of the two codes,
// both included, an upper code without a subcode ("G83") taking in its subcodes ("G83.0" …) that
// follow it; with no upper code, those of the lower code. A missing upper code narrows the
// range to the lower code, a missing lower code counts 0. One count request per call.
int CountDiagnosesInRange(const CounterContext &ctx, TSelectType type, const QString &lower, const QString &upper = {});

// Cell name → count, names as the templates write them: "m" + column key + "DS" + row key for the
// table, "m" + column key + "Other" for the row "Прочие", and in the full form the table-7 cells
// "mAllT7DS" + key (first detected) and "mAllMT7DS" + key (of them, young men) of the
// preventive-examination tables. The short form has no table-7 cell.
using DiseaseCells = QMap<QString, int>;

// Counts the diagnoses of one selection type in a range of codes, as CountDiagnosesInRange does.
using RangeCount = std::function<int(TSelectType type, const QString &lower, const QString &upper)>;

// Counts each range over diagnoses already counted per dictionary row, the dictionary read once:
// as CountDiagnosesInRange counts, in the columns the list holds.
RangeCount CountRangesOf(const CounterContext &ctx, const DestCountList &perDest);

// Counts every cell from a few requests for the whole table.
DiseaseCells FillDiseaseTable(const CounterContext &ctx, bool shortForm);
// The same cells, each range counted by the given function.
DiseaseCells FillDiseaseTable(const RangeCount &count, bool shortForm);
