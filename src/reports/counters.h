#pragma once
// Counters of the statistical forms: sums over Statistic, counts of students and diagnoses under
// SQL conditions, percentages, and the helpers through which a value provider publishes them.
// Counts cover the whole database (an МО's own students, or every МО's in a merged one); only the
// МО information and the general data belong to the selected МО. A request the database cannot
// answer counts 0.
#include "reports/reportdata.h"
#include "storage/installationdata.h"
#include "storage/records.h"
#include "storage/resulttable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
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
    const std::optional<ResultTable> &Query(StorageClient &client, const QString &sql, const QVariantList &params = {});
    // General data of an МО as the storage reads it.
    QString StatisticValue(StorageClient &client, const QString &name, qint64 moId);

    // Rows of the table under the WHERE (empty: every row). While recording, a count not yet known
    // is only noted and answered 0; CountRecorded then asks all noted counts of a table in one pass.
    int Count(StorageClient &client, const QString &table, const QString &where);
    void StartRecording() { m_recording = true; }
    bool Recording() const { return m_recording; }
    void CountRecorded(StorageClient &client);

    // What make() builds, once per preparation under the key: a summary many counters read.
    template <typename T, typename Make>
    const T &Shared(const QString &key, Make make)
    {
        auto found = m_shared.find(key);
        if (found == m_shared.end())
            found = m_shared.emplace(key, std::make_shared<const T>(make())).first;
        return *static_cast<const T *>(found->second.get());
    }
    // What Shared made under the key, or nothing yet.
    template <typename T>
    const T *Find(const QString &key) const
    {
        const auto found = m_shared.find(key);
        return found == m_shared.end() ? nullptr : static_cast<const T *>(found->second.get());
    }

private:
    void countTogether(StorageClient &client, const QString &table, const QStringList &wheres);

    std::unordered_map<QString, std::optional<ResultTable>> m_queries; // node-based: answers stay put
    std::unordered_map<QString, QString> m_statistics;
    std::unordered_map<QString, std::shared_ptr<const void>> m_shared;
    bool m_recording = false;
    QHash<QString, QStringList> m_recorded; // WHERE texts per table, each once
};

// What the counters of one preparation share. Create it (and its cache) per preparation.
struct CounterContext {
    StorageClient &client;
    TSQLMO mo; // the selected МО; ID 0 when none is selected
    int studentListRows = 0; // rows of the student list as last loaded: the base of list shares
    CounterCache &cache;
    // At a data-processing centre: the organisation the forms name, and the plan is the region's.
    std::optional<CentreOrganisation> centre{};
};

// Asks the counts a form will print in as few passes over the tables as it can: prepares the
// template once while the cache records (its answers thrown away), then asks the recorded counts
// together. A count the recording run did not reach is still asked on its own later.
void CountAhead(StorageClient &client, CounterCache &cache, const QString &templateResource,
                const ReportDatasets &datasets, const QHash<QString, QString> &cells);

// Variable names are matched without regard to case, as the templates write them freely.
bool KeyMatches(const QString &name, const QString &key);

// Integer of a counter's text; an empty or non-numeric text (an absent Statistic sum) reads as 0.
int IntegerOf(const QString &text);

// Sum of Value over the Statistic rows of that name in every МО; empty text when there is none.
QString SumStatistic(const CounterContext &ctx, const QString &name);
// General data of the selected МО, or of the given one: "0" when missing or not set.
QString StatisticValue(const CounterContext &ctx, const QString &name);
QString StatisticValue(const CounterContext &ctx, const QString &name, qint64 moId);
// A planned number of the general data as the forms print it: the selected МО's, or at a centre
// the sum over every МО of its merged database, a value not set counting none.
int PlannedNumber(const CounterContext &ctx, const QString &name);

// count × 100 / base with two decimals in the user's locale; "0" when base is 0.
QString PercentText(int count, int base);

// Counts under a WHERE text, passed verbatim (empty: every row).
int CountPatients(const CounterContext &ctx, const QString &where);
// CountPatients of each WHERE.
QList<int> CountPatientsEach(const CounterContext &ctx, const QStringList &wheres);
// Counts PersonDiagnoses rows under a WHERE text, passed verbatim (empty: every row).
int CountDiagnoses(const CounterContext &ctx, const QString &where);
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
// The organisation a form names: the selected МО's full name and address, or at a centre the
// centre's own, saying where to fill them in while installation.txt holds none.
QString ReportingName(const CounterContext &ctx);
QString ReportingAddress(const CounterContext &ctx);
// "MOName" := ReportingName, "MOAddress" := ReportingAddress.
void SetMOInfo(const CounterContext &ctx, const QString &name, QVariant &value);
