#pragma once
// Counters of the statistical forms: sums over Statistic, counts of students and diagnoses under
// SQL conditions, percentages, and the helpers through which a value provider publishes them.
// Counts cover the whole database (an МО's own students, or every МО's in a merged one); only the
// МО information and the general data belong to the selected МО. A request the database cannot
// answer counts 0.
#include "storage/records.h"
#include "storage/resulttable.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <unordered_map>

class StorageClient;

// Results already asked of the database during one report preparation. A preparation asks the
// same counts many times (groups run at every value request), so it keeps them; a new
// preparation gets a new cache, so a form never shows numbers older than its own preparation.
class CounterCache {
public:
    CounterCache() = default;
    CounterCache(const CounterCache &) = delete;
    CounterCache &operator=(const CounterCache &) = delete;

    // The rows of the query; nothing when the database could not answer it.
    const std::optional<ResultTable> &Query(StorageClient &client, const QString &sql,
                                            const QVariantList &params = {});
    // General data of an МО as the storage reads it.
    QString StatisticValue(StorageClient &client, const QString &name, qint64 moId);

private:
    std::unordered_map<QString, std::optional<ResultTable>> m_queries; // node-based: answers stay put
    std::unordered_map<QString, QString> m_statistics;
};

// What the counters of one preparation share. Create it (and its cache) per preparation.
struct CounterContext {
    StorageClient &client;
    TSQLMO mo;               // the selected МО; ID 0 when none is selected
    int studentListRows = 0; // rows of the student list as last loaded: the base of list shares
    CounterCache &cache;
};

// Variable names are matched without regard to case, as the templates write them freely.
bool KeyMatches(const QString &name, const QString &key);

// Integer of a counter's text; an empty or non-numeric text (an absent Statistic sum) reads as 0.
int IntegerOf(const QString &text);

// Sum of Value over the Statistic rows of that name in every МО; empty text when there is none.
QString SumStatistic(const CounterContext &ctx, const QString &name);
// General data of the selected МО, or of the given one: "0" when missing or not set.
QString StatisticValue(const CounterContext &ctx, const QString &name);
QString StatisticValue(const CounterContext &ctx, const QString &name, qint64 moId);

// count × 100 / base with two decimals in the user's locale; "0" when base is 0.
QString PercentText(int count, int base);

// Counts under a WHERE text, passed verbatim (empty: every row).
int CountPatients(const CounterContext &ctx, const QString &where);
// CountPatients of each WHERE, taken together in one pass over Patients.
QList<int> CountPatientsEach(const CounterContext &ctx, const QStringList &wheres);
// First cell of the select expression over PersonDiagnoses under the WHERE.
int CountDiagnoses(const CounterContext &ctx, const QString &where, const QString &selectExpression);
// Number of rows a complete select statement gives.
int CountRows(const CounterContext &ctx, const QString &selectStatement);

// The Set… helpers set value only when name is their key (or one of their keys) and leave it
// untouched otherwise, so a provider may call them one after another.
void SetValueIf(const QString &name, QVariant &value, const QString &key, const QVariant &given);
void SetPatientCount(const CounterContext &ctx, const QString &name, QVariant &value, const QString &key,
                     const QString &where);
void SetDiagnosisCount(const CounterContext &ctx, const QString &name, QVariant &value, const QString &key,
                       const QString &where);
// Number of PersonDiagnoses rows under the WHERE; all rows when it is empty.
void SetDiagnosisRows(const CounterContext &ctx, const QString &name, QVariant &value, const QString &key,
                      const QString &where = {});
// key := count, key + "Percent" := PercentText(count, base).
void SetCountPercent(const QString &name, QVariant &value, const QString &key, int base, int count);
// SetCountPercent of the students under the WHERE against the rows of the student list.
void SetListShare(const CounterContext &ctx, const QString &name, QVariant &value, const QString &where,
                  const QString &key);
// "Plan" + key := plan, key := fact, key + "Percent" := fact / plan × 100 as text, integer 0 when
// plan is 0.
void SetPlanFact(const QString &name, QVariant &value, const QString &key, int fact, int plan);
// "MOName" := the selected МО's full name, "MOAddress" := its address.
void SetMOInfo(const CounterContext &ctx, const QString &name, QVariant &value);
