/*
 * Reads all diagnoses in one pass and folds them into a DiagnosisSummary, from which
 * SetDiagnosisTotals publishes single numbers. PrefetchDiagnosisSummary can start that pass on
 * another thread with a client of its own; SummarizeDiagnoses later takes its result or reads on
 * the preparation's client, and the counter cache holds both the pending read and the finished
 * summary. Totals of rows grow during the pass, but totals of students wait until its end, since
 * one student's diagnoses may lie anywhere in the table.
 */
#include "reports/diagnosisscan.h"

#include "records/diagnoses.h"
#include "reports/literalmatch.h"
#include "storage/storageclient.h"

#include <algorithm>
#include <future>
#include <limits>
#include <unordered_map>

namespace {

// Every diagnosis in the table's own order (through an index, or with the students read first, the
// read would jump across the file), with its student when one is stored.
const QString Statement = QStringLiteral(
    "select pds.Source, pds.Dest, pds.Rekomend, pds.LechMerop, pds.Harakter, pds.DispUch, pds.DisNew = 1,"
    " p.ID is not null, p.Sex from PersonDiagnoses pds left join Patients p on p.ID = pds.Source");
// Positions in the select list above; the two must change together.
enum Column { Source, Dest, Rekomend, LechMerop, Harakter, DispUch, FirstDetected, Stored, Sex };

// The cache casts what it finds to the requested type without checking, so each key must stay with
// one type: the summary here, its future under the next key.
const QString SummaryKey = QStringLiteral("diagnosis summary");
const QString PendingKey = QStringLiteral("diagnosis summary being read");
using PendingSummary = std::shared_future<DiagnosisSummary>;

const QByteArray YoungMan = QByteArrayLiteral("М");
const QByteArray YoungWoman = QByteArrayLiteral("Ж");
// Taken by position, as is the next one: reordering HarakterItems or DispUchItems would change
// what is counted.
const QByteArray Functional = HarakterItems[0].toUtf8();
const QByteArray TakenFirst = DispUchItems[1].toUtf8();

QList<QByteArray> placeLiterals()
{
    QList<QByteArray> all;
    for (const QString &place : TreatmentPlaceValues())
        all << place.toUtf8();
    return all;
}

// A 0/1 that the statement computes; NULL reads as 0.
bool isOne(const ResultTable &rows, int row, int column)
{
    const QByteArrayView text = rows.GetUtf8(row, column);
    return text.size() == 1 && text[0] == '1';
}

// What the diagnoses of one Source tell together.
struct SourceGroup {
    bool seen = false;
    bool stored = false;
    bool firstDetected = false;
    quint8 sexColumn = 0; // 0: neither sex, else the summary's sex column
    unsigned recommended = 0; // bit i - 1: place i
    unsigned treated = 0;
};

// Groups by Source as "group by Source" does (NULLs are one group of their own): IDs up to a few
// times the number of diagnoses in a plain array, others in a hash.
class SourceGroups {
public:
    // For 1000 rows the array has 5024 slots, so IDs 0 to 5023 are reached by index and a far
    // larger or negative ID goes to the hash.
    explicit SourceGroups(int rows) : m_dense(size_t(rows) * 4 + 1024) {}

    SourceGroup &Of(const ResultTable &table, int row)
    {
        // NULL has no number of its own, so the lowest qint64 stands for it. This group skips the
        // seen mark, which only the array needs to tell used slots from unused ones.
        if (table.IsNull(row, Source))
            return m_sparse[std::numeric_limits<qint64>::min()];
        const qint64 source = table.GetInt(row, Source);
        SourceGroup &group =
            source >= 0 && quint64(source) < m_dense.size() ? m_dense[size_t(source)] : m_sparse[source];
        group.seen = true;
        return group;
    }

    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const SourceGroup &group : m_dense)
            if (group.seen)
                visit(group);
        for (const auto &[source, group] : m_sparse)
            visit(group);
    }

private:
    std::vector<SourceGroup> m_dense;
    std::unordered_map<qint64, SourceGroup> m_sparse;
};

void countDest(std::unordered_map<double, DestCounts> &perDest, const ResultTable &rows, int row, bool youngMan,
               bool firstDetected, bool takenFirst)
{
    if (rows.IsNull(row, Dest))
        return;
    DestCounts &counts = perDest[DestKey(rows.GetUtf8(row, Dest))];
    // Each selection owns two neighbouring slots, all rows and then young men's rows. A young
    // man's first-detected diagnosis that was not taken first raises slots 0, 1, 2 and 3.
    const bool selected[] = {true, firstDetected, takenFirst};
    for (int selection = 0; selection < 3; ++selection)
        if (selected[selection]) {
            ++counts[size_t(selection * 2)];
            counts[size_t(selection * 2 + 1)] += youngMan;
        }
}

template <typename Count>
void addPlaces(unsigned bits, Count count)
{
    if (bits == 0)
        return;
    // Column 0 counts the student once however many places are set: bits 101 call count with 0, 1
    // and 3.
    count(0);
    for (int place = 1; place < PlaceColumns; ++place)
        if (bits & (1u << (place - 1)))
            count(place);
}

DiagnosisSummary summarize(const ResultTable &rows)
{
    // Of is used here as a position counted from 1, with 0 for no match, so the order of the
    // literals fixes the place bits and makes a young man 1 and a young woman 2.
    LiteralMatch rekomend(placeLiterals()), lechMerop(placeLiterals()), sex({YoungMan, YoungWoman}),
        harakter({Functional}), dispUch({TakenFirst});
    DiagnosisSummary summary;
    summary.diagnoses = rows.RowCount();
    SourceGroups groups(rows.RowCount());
    std::unordered_map<double, DestCounts> perDest;
    for (int row = 1; row <= rows.RowCount(); ++row) {
        SourceGroup &group = groups.Of(rows, row);
        const int treatedAt = lechMerop.Of(rows, row, LechMerop);
        // Treatment is gathered even when no student is stored for the Source, whereas
        // recommendations below need one. Setting a bit again changes nothing, so repeated places
        // count once.
        group.treated |= treatedAt ? 1u << (treatedAt - 1) : 0;
        const bool stored = isOne(rows, row, Stored);
        const bool firstDetected = isOne(rows, row, FirstDetected);
        const int sexColumn = stored ? sex.Of(rows, row, Sex) : 0;
        if (stored) {
            const int recommendedTo = rekomend.Of(rows, row, Rekomend);
            group.stored = true;
            group.sexColumn = quint8(sexColumn);
            group.recommended |= recommendedTo ? 1u << (recommendedTo - 1) : 0;
            group.firstDetected |= firstDetected;
        }
        const bool takenFirst = dispUch.Of(rows, row, DispUch) == 1;
        summary.firstDetected += firstDetected;
        // A NULL is left out, as an SQL "<>" would leave it out; any other text that is not the
        // functional one counts as chronic.
        if (!rows.IsNull(row, Harakter) && harakter.Of(rows, row, Harakter) == 0) {
            ++summary.chronic;
            summary.chronicTakenFirst += takenFirst;
            if (sexColumn == 1) {
                ++summary.youngMensChronic;
                summary.youngMensChronicTakenFirst += takenFirst;
            }
        }
        countDest(perDest, rows, row, sexColumn == 1, firstDetected, takenFirst);
    }
    // Each group adds at most 1 to a total here, which turns diagnoses into students. Treated
    // places are added before the stored check, so a Source without a student still counts there.
    groups.ForEach([&](const SourceGroup &group) {
        addPlaces(group.treated, [&](int place) { ++summary.treated[size_t(place)]; });
        if (!group.stored)
            return;
        addPlaces(group.recommended, [&](int place) {
            ++summary.recommended[size_t(place)][0];
            if (group.sexColumn > 0)
                ++summary.recommended[size_t(place)][group.sexColumn];
        });
        if (group.sexColumn > 0) {
            const bool youngMan = group.sexColumn == 1;
            ++(youngMan ? summary.youngMenWithDiagnoses : summary.youngWomenWithDiagnoses);
            (youngMan ? summary.youngMenFirstDetected : summary.youngWomenFirstDetected) += group.firstDetected;
        }
    });
    summary.perDest.assign(perDest.begin(), perDest.end());
    // The hash map gives its entries in no fixed order; sorting puts them in ascending order of
    // Dest key.
    std::sort(summary.perDest.begin(), summary.perDest.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return summary;
}

} // namespace

// Different spellings of one number must meet in one key: "12" and "12.0" both give 12. Text that
// is no number gives 0.
double DestKey(QByteArrayView text)
{
    bool integer = false;
    const qint64 id = QByteArray::fromRawData(text.data(), text.size()).toLongLong(&integer);
    return integer ? double(id) : QByteArray::fromRawData(text.data(), text.size()).toDouble();
}

const QStringList &TreatmentPlaceValues()
{
    static const QStringList places = LechMeropItems.mid(1); // all but "НЕ ПРОВОДИЛИСЬ"
    return places;
}

void PrefetchDiagnosisSummary(const CounterContext &ctx)
{
    if (ctx.cache.Find<DiagnosisSummary>(SummaryKey) || ctx.cache.Find<PendingSummary>(PendingKey))
        return;
    std::shared_ptr<StorageClient> reader;
    try {
        reader = ctx.client.OpenReader();
    } catch (const StorageError &) {
        return; // read on the preparation's own client when it is needed
    }
    if (!reader)
        return;
    // The task shares ownership of the reader, which therefore outlives this function, and touches
    // nothing of ctx. Destroying the cache before the task ends waits for it, as the last future
    // from std::async does.
    ctx.cache.Shared<PendingSummary>(PendingKey, [&] {
        return std::async(std::launch::async, [reader] { return summarize(reader->ExecuteList(Statement)); }).share();
    });
}

const DiagnosisSummary &SummarizeDiagnoses(const CounterContext &ctx)
{
    static const DiagnosisSummary notYetRead;
    const PendingSummary *pending = ctx.cache.Find<PendingSummary>(PendingKey);
    // The recording run throws its answers away, so it gets an empty summary instead of waiting
    // for the read; nothing is stored under SummaryKey, and the real run still gets the true one.
    if (pending && ctx.cache.Recording() && !ctx.cache.Find<DiagnosisSummary>(SummaryKey))
        return notYetRead;
    // The rows are not kept: once summarized, nothing reads them again.
    return ctx.cache.Shared<DiagnosisSummary>(SummaryKey, [&] {
        if (pending) {
            try {
                // Waits for the task if necessary and rethrows what it threw.
                return pending->get();
            } catch (const StorageError &) {
                // The other client could not read (the database busy, say): read here instead.
            }
        }
        try {
            // When this read fails as well, the exception leaves before the cache stores anything,
            // so a later call tries again.
            return summarize(ctx.client.ExecuteList(Statement));
        } catch (const StorageError &e) {
            // Zero totals would print as a true count; the form stops with the reason instead.
            throw StorageError(QStringLiteral("Не удалось прочитать диагнозы студентов для формы: %1")
                                   .arg(QString::fromUtf8(e.what()))
                                   .toStdString());
        }
    });
}

void SetDiagnosisTotals(const CounterContext &ctx, const QString &name, QVariant &value,
                        std::initializer_list<DiagnosisTotal> totals)
{
    // Each total pairs a key with a pointer to a summary member, so the summary is fetched only
    // for a name that matches.
    for (const DiagnosisTotal &total : totals)
        if (KeyMatches(name, QLatin1String(total.key)))
            value = SummarizeDiagnoses(ctx).*total.count;
}
