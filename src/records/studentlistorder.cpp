#include "records/studentlistorder.h"

#include "storage/collations.h"

#include <algorithm>
#include <numeric>

namespace {

// compare(a, b) answers <0, 0 or >0 like strcmp.
template <class Compare>
void sortRows(std::vector<int> &rows, Qt::SortOrder order, Compare compare)
{
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return sign * compare(a, b) < 0; });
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
    if (field == table.FieldIndex(QStringLiteral("ID"))) {
        std::vector<qint64> ids(rows.size() + 1);
        for (int row : rows)
            ids[size_t(row)] = table.GetInt(row, field);
        sortRows(rows, order, [&](int a, int b) { return threeWay(ids[size_t(a)], ids[size_t(b)]); });
    } else {
        sortRows(rows, order, [&](int a, int b) {
            const QByteArrayView x = table.GetUtf8(a, field), y = table.GetUtf8(b, field);
            return CompareNoCase(x.data(), int(x.size()), y.data(), int(y.size()));
        });
    }
    return rows;
}
