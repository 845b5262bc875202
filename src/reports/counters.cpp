/*
 * Answers the forms' counters by matching a variable name to its key, building the SQL for it and
 * keeping the answer in CounterCache for the rest of the preparation. Every answer is kept under
 * its request's text, so callers share it only when their SQL and parameters are spelled
 * identically. CountAhead uses this: it runs the template with the cache recording, asks the noted
 * counts in combined requests and stores them under the texts that single counts would use.
 * Storage errors caught here turn into 0, "0" or empty text.
 */
#include "reports/counters.h"

#include "reports/engine/expression.h"
#include "reports/engine/reportengine.h"
#include "storage/generaldata.h"
#include "storage/storageclient.h"

#include <QLocale>

namespace {

// Keeps the parts of a cache key apart: without it, name "A1" with ID 12 and name "A11" with ID 2
// would both give "A112".
const QString Separator = QStringLiteral("\x1f");

QString selectFrom(const QString &columns, const QString &table, const QString &where)
{
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + table;
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + where;
    return sql;
}

// The text is also the cache key of the count: Count looks it up and countTogether stores under
// it, so both must build it here or the combined answers would never be found.
QString countStatement(const QString &table, const QString &where)
{
    return selectFrom(QStringLiteral("count(*)"), table, where);
}

// The answer of "select count(*) …" as the database would give it.
ResultTable countTable(qint64 count)
{
    // One row with one column, so a count taken from a combined request is read with the same
    // GetInt(1, 0) as one asked alone; rows are numbered from 1, columns from 0.
    ResultTable::Builder builder({QByteArrayLiteral("count(*)")});
    const QByteArray text = QByteArray::number(count);
    builder.addCell(text.constData(), int(text.size()), false);
    return builder.take();
}

// Answers 0 both when the request failed and when it gave no row.
int firstInt(const CounterContext &ctx, const QString &sql)
{
    const std::optional<ResultTable> &rows = ctx.cache.Query(ctx.client, sql);
    return rows && rows->RowCount() > 0 ? int(rows->GetInt(1, 0)) : 0;
}

// A centre whose installation.txt does not name it yet prints what to fill in, not a blank line
// a statutory form would go out with.
QString orFillIn(const QString &text, const QString &whatToFillIn)
{
    return text.isEmpty() ? whatToFillIn : text;
}

// Percentages: two decimals with the locale's separator, never digit-grouped, like "%.2f".
QString fixedTwo(double number)
{
    return PrintLocale().toString(number, 'f', 2);
}

// The sums the forms read, asked together in one pass over Statistic: the plan sums of the
// monitoring form, the 14-year-olds of the reporting period and the numbered age-band rows.
const QStringList &summedStatistics()
{
    // Built once: 3 names plus 20 rows of 4 bands, 83 in all. Row 7, for instance, adds "177",
    // "147", "A157" and "M157".
    static const QStringList names = [] {
        QStringList all{QStringLiteral("PlanM"), QStringLiteral("PlanW"), QStringLiteral("A14OP")};
        for (int row = 1; row <= 20; ++row)
            for (const char *band : {"17", "14", "A15", "M15"})
                all << QLatin1String(band) + QString::number(row);
        return all;
    }();
    return names;
}

// Name → sum text of every summed name, asked at the first use of a preparation; each sum stays
// empty when the database cannot answer.
const QHash<QString, QString> &summedStatisticsRow(const CounterContext &ctx)
{
    // The hash belongs to the cache, so the reference is good for as long as ctx.cache lives.
    return ctx.cache.Shared<QHash<QString, QString>>(QStringLiteral("summed statistics"), [&] {
        QStringList columns;
        QVariantList names;
        for (const QString &name : summedStatistics()) {
            // Placeholders are bound by position, and the answer is read back by position below,
            // so columns and names must grow together in the order of summedStatistics.
            columns << QStringLiteral("Sum(Value) filter (where Name = ?)");
            names << name;
        }
        const std::optional<ResultTable> &row = ctx.cache.Query(
            ctx.client, selectFrom(columns.join(QStringLiteral(", ")), QStringLiteral("Statistic"), {}), names);
        QHash<QString, QString> sums;
        for (int column = 0; column < summedStatistics().size(); ++column)
            sums.insert(summedStatistics()[column], row ? row->Get(1, column) : QString());
        return sums;
    });
}

} // namespace

const std::optional<ResultTable> &CounterCache::Query(StorageClient &client, const QString &sql,
                                                      const QVariantList &params)
{
    QString key = sql;
    for (const QVariant &param : params)
        key += Separator + param.toString();
    auto found = m_queries.find(key);
    if (found != m_queries.end())
        return found->second;
    // An empty optional is stored too, so a request that failed once is not sent again during this
    // preparation.
    std::optional<ResultTable> rows;
    try {
        rows = client.ExecuteList(sql, params);
    } catch (const StorageError &) {
        // Left empty: every count built on a request the database cannot answer is 0.
    }
    return m_queries.emplace(key, std::move(rows)).first->second;
}

QString CounterCache::StatisticValue(StorageClient &client, const QString &name, qint64 moId)
{
    const QString key = name + Separator + QString::number(moId);
    auto found = m_statistics.find(key);
    if (found != m_statistics.end())
        return found->second;
    QString text = QStringLiteral("0");
    try {
        // The leading :: is needed, as the plain name would find this member function instead of
        // the free one.
        text = ::StatisticValue(client, name, moId);
    } catch (const StorageError &) {
        // A general-data value that cannot be read counts as one not set.
    }
    return m_statistics.emplace(key, text).first->second;
}

int CounterCache::Count(StorageClient &client, const QString &table, const QString &where)
{
    const QString sql = countStatement(table, where);
    // A count that is already known is answered truly even while recording; the others are noted
    // once per distinct WHERE text.
    if (m_recording && !m_queries.count(sql)) {
        QStringList &wheres = m_recorded[table];
        if (!wheres.contains(where))
            wheres << where;
        // This 0 is provisional and must stay out of m_queries, or the real preparation would take
        // it for the count.
        return 0;
    }
    const std::optional<ResultTable> &rows = Query(client, sql);
    return rows && rows->RowCount() > 0 ? int(rows->GetInt(1, 0)) : 0;
}

void CounterCache::CountRecorded(StorageClient &client)
{
    // From here on, Count asks the database for whatever the combined requests leave unanswered.
    m_recording = false;
    for (auto it = m_recorded.cbegin(); it != m_recorded.cend(); ++it)
        countTogether(client, it.key(), it.value());
    m_recorded.clear();
}

// When the database refuses the combined request, nothing is kept: each count is then asked on its
// own, so one WHERE it cannot answer does not take the others' counts down with it.
void CounterCache::countTogether(StorageClient &client, const QString &table, const QStringList &wheres)
{
    // One filtered count per WHERE lets a single scan answer them all: "Sex = 1" and an empty
    // WHERE become "select count(*) filter (where Sex = 1), count(*) from …".
    QStringList columns;
    for (const QString &where : wheres)
        columns << (where.trimmed().isEmpty() ? QStringLiteral("count(*)")
                                              : QStringLiteral("count(*) filter (where ") + where + QLatin1Char(')'));
    ResultTable row;
    try {
        row = client.ExecuteList(selectFrom(columns.join(QStringLiteral(", ")), table, {}));
    } catch (const StorageError &) {
        return;
    }
    // Column i belongs to wheres[i]. The key has no parameters, exactly as Count's own Query call
    // forms it, and emplace leaves an answer already kept untouched.
    for (int i = 0; i < wheres.size() && row.RowCount() > 0; ++i)
        m_queries.emplace(countStatement(table, wheres[i]), countTable(row.GetInt(1, i)));
}

void CountAhead(StorageClient &client, CounterCache &cache, const QString &templateResource,
                const ReportDatasets &datasets, const QHash<QString, QString> &cells)
{
    // Recording must begin before the template runs, and CountRecorded must follow even when the
    // run stops with a ReportError, because only that call ends recording.
    cache.StartRecording();
    try {
        ReportEngine::Prepare(templateResource, datasets, cells);
    } catch (const ReportError &) {
        // The real preparation reports it; what was recorded up to there is still worth asking.
    }
    cache.CountRecorded(client);
}

bool KeyMatches(const QString &name, const QString &key)
{
    return name.compare(key, Qt::CaseInsensitive) == 0;
}

// The whole trimmed text must be an int: " 12 " gives 12, while "12.0" or a number beyond the int
// range gives 0.
int IntegerOf(const QString &text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : 0;
}

QString SumStatistic(const CounterContext &ctx, const QString &name)
{
    // The first call asks for all the listed sums at once, whatever the name; a name outside the
    // list then costs a request of its own.
    const QHash<QString, QString> &sums = summedStatisticsRow(ctx);
    if (const auto found = sums.constFind(name); found != sums.constEnd())
        return *found;
    const std::optional<ResultTable> &rows = ctx.cache.Query(
        ctx.client, selectFrom(QStringLiteral("Sum(Value)"), QStringLiteral("Statistic"), QStringLiteral("Name = ?")),
        {name});
    return rows ? rows->Get(1, 0) : QString();
}

QString StatisticValue(const CounterContext &ctx, const QString &name)
{
    return StatisticValue(ctx, name, ctx.mo.ID);
}

QString StatisticValue(const CounterContext &ctx, const QString &name, qint64 moId)
{
    return ctx.cache.StatisticValue(ctx.client, name, moId);
}

int PlannedNumber(const CounterContext &ctx, const QString &name)
{
    if (!ctx.centre)
        return IntegerOf(StatisticValue(ctx, name));
    // -1 marks a value not set and must be left out of the sum: 10, -1 and 5 give 15, not 14.
    // SumStatistic has no such condition.
    const QString sum = selectFrom(QStringLiteral("Sum(Value)"), QStringLiteral("Statistic"),
                                   QStringLiteral("Name = ? and Value <> -1"));
    const std::optional<ResultTable> &rows = ctx.cache.Query(ctx.client, sum, {name});
    return rows ? IntegerOf(rows->Get(1, 0)) : 0;
}

QString PercentText(int count, int base)
{
    if (base == 0)
        return QStringLiteral("0");
    // 100.0 makes the arithmetic floating-point before dividing, so 1 of 3 gives 33.33 rather than
    // 33, and a large count cannot overflow int.
    return fixedTwo(count * 100.0 / base);
}

int CountPatients(const CounterContext &ctx, const QString &where)
{
    return ctx.cache.Count(ctx.client, QStringLiteral("Patients"), where);
}

// The counts come back in the order of wheres; during recording, those not yet known are 0.
QList<int> CountPatientsEach(const CounterContext &ctx, const QStringList &wheres)
{
    QList<int> counts;
    for (const QString &where : wheres)
        counts << CountPatients(ctx, where);
    return counts;
}

int CountDiagnoses(const CounterContext &ctx, const QString &where)
{
    return ctx.cache.Count(ctx.client, QStringLiteral("PersonDiagnoses"), where);
}

// Goes through Query rather than Count, so it is asked at once even while recording. The statement
// becomes a subquery and must not end with a semicolon.
int CountRows(const CounterContext &ctx, const QString &selectStatement)
{
    return firstInt(ctx, QStringLiteral("select count(*) from (") + selectStatement + QLatin1Char(')'));
}

// The caller works out given before the name is compared, so a value that costs a request should
// be guarded by KeyMatches first, as SetPatientCount does.
void SetValueIf(const QString &name, QVariant &value, const QString &key, const QVariant &given)
{
    if (KeyMatches(name, key))
        value = given;
}

void SetPatientCount(const CounterContext &ctx, const QString &name, QVariant &value, const QString &key,
                     const QString &where)
{
    if (KeyMatches(name, key))
        value = CountPatients(ctx, where);
}

void SetDiagnosisCount(const CounterContext &ctx, const QString &name, QVariant &value, const QString &key,
                       const QString &where)
{
    if (KeyMatches(name, key))
        value = CountDiagnoses(ctx, where);
}

void SetDiagnosisRows(const CounterContext &ctx, const QString &name, QVariant &value, const QString &key,
                      const QString &where)
{
    SetDiagnosisCount(ctx, name, value, key, where);
}

void SetCountPercent(const QString &name, QVariant &value, const QString &key, int base, int count)
{
    SetValueIf(name, value, key, count);
    SetValueIf(name, value, key + QStringLiteral("Percent"), PercentText(count, base));
}

void SetListShare(const CounterContext &ctx, const QString &name, QVariant &value, const QString &where,
                  const QString &key)
{
    // Both keys are checked before counting, so names meant for other helpers cost no request.
    // With 5 students out of 20 rows, the key gets 5 and its Percent the text of 25.00.
    if (KeyMatches(name, key) || KeyMatches(name, key + QStringLiteral("Percent")))
        SetCountPercent(name, value, key, ctx.studentListRows, CountPatients(ctx, where));
}

void SetPlanFact(const QString &name, QVariant &value, const QString &key, int fact, int plan)
{
    SetValueIf(name, value, QStringLiteral("Plan") + key, plan);
    SetValueIf(name, value, key, fact);
    // The cast comes first because 3 / 4 in integers would be 0 instead of 75.00. The share may
    // pass 100: 12 done of 10 planned gives 120.00.
    if (KeyMatches(name, key + QStringLiteral("Percent")))
        value = plan == 0 ? QVariant(0) : QVariant(fixedTwo(double(fact) / plan * 100));
}

QString ReportingName(const CounterContext &ctx)
{
    if (!ctx.centre)
        return ctx.mo.FullName;
    return orFillIn(ctx.centre->name, QStringLiteral("не указано (впишите строку centre_name=… в installation.txt)"));
}

QString ReportingAddress(const CounterContext &ctx)
{
    if (!ctx.centre)
        return ctx.mo.Address;
    return orFillIn(ctx.centre->address,
                    QStringLiteral("не указан (впишите строку centre_address=… в installation.txt)"));
}

void SetMOInfo(const CounterContext &ctx, const QString &name, QVariant &value)
{
    SetValueIf(name, value, QStringLiteral("MOName"), ReportingName(ctx));
    SetValueIf(name, value, QStringLiteral("MOAddress"), ReportingAddress(ctx));
}
