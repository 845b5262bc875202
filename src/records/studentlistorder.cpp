#include "records/studentlistorder.h"

#include "storage/collations.h"

#include <algorithm>
#include <numeric>

namespace {

// Each row's key is read from the table once: going back to the table on every comparison makes
// a sort of a hundred thousand rows several times slower. compare answers <0, 0 or >0.
template <class KeyOf, class Compare>
void sortRows(std::vector<int> &rows, Qt::SortOrder order, KeyOf keyOf, Compare compare)
{
    std::vector<decltype(keyOf(0))> keys(rows.size() + 1);
    for (int row : rows)
        keys[size_t(row)] = keyOf(row);
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return sign * compare(keys[size_t(a)], keys[size_t(b)]) < 0; });
}

int threeWay(qint64 a, qint64 b)
{
    return (a > b) - (a < b);
}

} // namespace

std::vector<int> SortedRows(const ResultTable &table, int field, Qt::SortOrder order)
{
    std::vector<int> rows(size_t(table.RowCount()));
    std::iota(rows.begin(), rows.end(), 1);
    if (field == table.FieldIndex(QStringLiteral("ID")))
        sortRows(
            rows, order, [&](int row) { return table.GetInt(row, field); }, threeWay);
    else
        sortRows(
            rows, order, [&](int row) { return table.GetUtf8(row, field); },
            [](QByteArrayView a, QByteArrayView b) {
                return CompareNoCase(a.data(), int(a.size()), b.data(), int(b.size()));
            });
    return rows;
}
