#pragma once
// The three statutory forms on the results of the examination: form 4 "Сведения о диспансеризации
// студентов", form 5 "Сведения о диспансеризации студентов в разрезе МКБ" and form 2, the report to
// the federal ministry. Forms 5 and 2 also carry the disease-class table.
#include "reports/counters.h"
#include "reports/printedform.h"

#include <memory>

// Dataset "Pril4" of form 4.
ReportDataset udsPril4GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache);
// Dataset "Pril5" of form 5; form 2 and the student forms print some of its values too.
ReportDataset udsPril5GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache);
// Dataset "Pril2" of form 2.
ReportDataset udsPril2GetValue(const FormContext &form, const std::shared_ptr<CounterCache> &cache);

// The counters of a form's preparation, over its cache.
CounterContext FormCounters(const FormContext &form, CounterCache &cache);

// A dataset whose values come from counters: the provider is asked each variable with the context
// of the preparation. The datasets of one preparation share the cache, so that a form printing
// values of two datasets asks the database for each count once.
using CounterProvider = void (*)(const CounterContext &ctx, const QString &name, QVariant &value);
ReportDataset CounterDataset(const QString &name, const FormContext &form, const std::shared_ptr<CounterCache> &cache,
                             CounterProvider provide);

// A dataset of a form printed from counters, made for the preparation's cache.
using CountedDataset = ReportDataset (*)(const FormContext &form, const std::shared_ptr<CounterCache> &cache);
// The disease-class table of a form: none, the whole one, or the short one without table-7 cells.
enum class DiseaseTableCells { None, Full, Short };
// Prepares a form printed from counters: its datasets share one cache, the counts are asked ahead
// and the disease-class cells are filled.
FormPreparation PrepareCountedForm(FormContext &form, const QString &templateResource,
                                   const QList<CountedDataset> &datasets, DiseaseTableCells diseaseTable);

// Forms 4, 5 and 2 as the menu "Отчеты МО" and the command line print them.
const QList<PrintedForm> &ResultsForms();

// The templates are compiled into the GUI library; the call stays in the caller's code, which
// links that library, so that the core linking alone never needs it.
inline void RegisterResultsFormTemplates()
{
    Q_INIT_RESOURCE(forms_results);
}
