// The per-institution list is the answer of the grouped statement "select m.Name, p.UZ, p.Kurs,
// Count(*) from Patients p inner join MO m on m.ID = p.MO group by p.MO, p.UZ, p.Kurs" with the
// young men of each group counted in that same group. Sorting a region's students by institution
// name takes the database most of a second, so the students are read once and grouped here as the
// statement groups them: by МО, by institution as SYSTEMNOCASE compares it and by year, in that
// order, each group showing the institution as written in its first student's record.
#include "reports/studentforms.h"

#include "storage/collations.h"
#include "storage/storageclient.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// A column value that "group by" tells apart from every other, NULL included.
template <typename T>
using Nullable = std::optional<T>;

// Students of one МО, institution written byte for byte alike, and year.
struct Spelling {
    qint64 mo = 0;
    Nullable<QByteArray> uz;
    Nullable<qint64> kurs;
    int all = 0;
    int men = 0;
    int firstRow = -1; // the earliest student of the spelling
};

// NULL before every value, as the database sorts.
template <typename T, typename Compare>
int compareNullable(const Nullable<T> &a, const Nullable<T> &b, Compare compare)
{
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return compare(*a, *b);
}

int compareUZ(const Nullable<QByteArray> &a, const Nullable<QByteArray> &b)
{
    return compareNullable(a, b, [](const QByteArray &x, const QByteArray &y) {
        return CompareNoCase(x.constData(), int(x.size()), y.constData(), int(y.size()));
    });
}

int compareKurs(const Nullable<qint64> &a, const Nullable<qint64> &b)
{
    return compareNullable(a, b, [](qint64 x, qint64 y) { return (x > y) - (x < y); });
}

// The statements' group order: МО, institution, year.
bool groupedBefore(const Spelling &a, const Spelling &b)
{
    if (a.mo != b.mo)
        return a.mo < b.mo;
    if (const int uz = compareUZ(a.uz, b.uz); uz != 0)
        return uz < 0;
    return compareKurs(a.kurs, b.kurs) < 0;
}

bool sameGroup(const Spelling &a, const Spelling &b)
{
    return a.mo == b.mo && compareUZ(a.uz, b.uz) == 0 && compareKurs(a.kurs, b.kurs) == 0;
}

QHash<qint64, QString> moNames(StorageClient &client)
{
    const ResultTable rows = client.ExecuteList(QStringLiteral("select ID, Name from MO"));
    QHash<qint64, QString> names;
    for (int row = 1; row <= rows.RowCount(); ++row)
        if (!rows.IsNull(row, 0))
            names.insert(rows.GetInt(row, 0), rows.Get(row, 1));
    return names;
}

// Every spelling of the students of a stored МО, in no particular order.
std::vector<Spelling> spellings(StorageClient &client, const QHash<qint64, QString> &names)
{
    const ResultTable rows = client.ExecuteList(QStringLiteral("select MO, UZ, Kurs, Sex = \"М\" from Patients"));
    std::vector<Spelling> all;
    std::unordered_map<QByteArray, std::vector<size_t>> byText; // spellings of one institution text
    for (int row = 1; row <= rows.RowCount(); ++row) {
        if (rows.IsNull(row, 0) || !names.contains(rows.GetInt(row, 0)))
            continue;
        const qint64 mo = rows.GetInt(row, 0);
        const Nullable<QByteArray> uz =
            rows.IsNull(row, 1) ? Nullable<QByteArray>() : Nullable<QByteArray>(rows.GetUtf8(row, 1).toByteArray());
        const Nullable<qint64> kurs = rows.IsNull(row, 2) ? Nullable<qint64>() : Nullable<qint64>(rows.GetInt(row, 2));
        std::vector<size_t> &candidates = byText[uz ? QByteArray('+' + *uz) : QByteArray("-")];
        auto found = std::find_if(candidates.begin(), candidates.end(),
                                  [&](size_t i) { return all[i].mo == mo && all[i].kurs == kurs; });
        if (found == candidates.end()) {
            candidates.push_back(all.size());
            all.push_back({mo, uz, kurs});
            found = candidates.end() - 1;
        }
        Spelling &spelling = all[*found];
        if (spelling.all++ == 0)
            spelling.firstRow = row;
        if (rows.GetInt(row, 3) == 1)
            ++spelling.men;
    }
    return all;
}

// One row of the list: per group the name of its МО, the institution of its earliest student, the
// year, the count of all and of young men. A group's young men are counted within the group
// itself, so the same institution written in another letter case counts them where it counts them.
struct GroupRow {
    QString mo;
    QString uz;
    int kurs;
    int all;
    int men;
};

std::vector<GroupRow> groupRows(const std::vector<Spelling> &sorted, const QHash<qint64, QString> &names)
{
    std::vector<GroupRow> rows;
    for (size_t first = 0; first < sorted.size();) {
        size_t end = first + 1;
        while (end < sorted.size() && sameGroup(sorted[first], sorted[end]))
            ++end;
        const Spelling *earliest = &sorted[first];
        int all = 0, men = 0;
        for (size_t i = first; i < end; ++i) {
            const Spelling &s = sorted[i];
            all += s.all;
            men += s.men;
            if (s.firstRow < earliest->firstRow)
                earliest = &s;
        }
        rows.push_back({names.value(earliest->mo), earliest->uz ? QString::fromUtf8(*earliest->uz) : QString(),
                        int(earliest->kurs.value_or(0)), all, men});
        first = end;
    }
    return rows;
}

} // namespace

QList<TStudStat> StudStatRows(StorageClient &client)
{
    const QHash<qint64, QString> names = moNames(client);
    std::vector<Spelling> sorted = spellings(client, names);
    std::sort(sorted.begin(), sorted.end(), groupedBefore);
    QList<TStudStat> rows;
    for (const GroupRow &group : groupRows(sorted, names))
        rows.append(TStudStat{group.mo, group.uz, group.kurs, group.all, group.men, group.all - group.men});
    return rows;
}
