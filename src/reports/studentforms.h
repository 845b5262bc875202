#pragma once
// The student forms: the results report of an МО and the short one of the data-processing centre,
// which print the course table beside form 5's tables, and the list of the examined students per
// МО, educational institution and year of study.
#include "reports/counters.h"
#include "reports/printedform.h"

#include <memory>

// Dataset "PrilStud", the course table: per year of study ("I" … "V") the plan of the selected МО
// ("PlanStudII"), the students ("StudII"), those of each health group ("GrZdorIIIKursII") and those
// sent to a health centre ("NaprCZKursII"); the suffix "A" gives the sum over the years. Students
// who did not pass count too.
ReportDataset udsStudGetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache);

// One row of the per-institution list.
struct TStudStat {
    QString MO; // the МО's name
    QString UZ; // the institution as the students' records hold it
    int Kurs = 0;
    int CountA = 0; // all students
    int CountM = 0;
    int CountW = 0;
};

// Every МО, institution and year that has students, the rows of one МО next to each other.
// Students of an МО missing from the MO table are left out.
QList<TStudStat> StudStatRows(StorageClient &client);

// Dataset "StudSum" over the rows, one per record number. Besides the values it answers the blocks
// "MOStarts" (the row's МО differs from the row above, or it is the first row) and "MOContinues",
// so that the template draws the МО cell's top border only where the МО changes.
ReportDataset udsStudSumGetValue(QList<TStudStat> rows);

// "stud", "studcod" and "studsum" as the menus and the command line print them.
const QList<PrintedForm> &StudentForms();

// The templates of the student and monitoring forms are compiled into the GUI library. Inline, so
// that the reference to them stays in the caller, which links that library; the core alone never
// needs it.
inline void RegisterStudentFormTemplates()
{
    Q_INIT_RESOURCE(forms_students);
}
