#include "records/columnwidths.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Characters in UTF-8 text: every byte but the continuation bytes starts one.
int characterCount(QByteArrayView utf8)
{
    return int(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uchar(c) & 0xC0) != 0x80; }));
}

} // namespace

QList<double> MeanTextLengths(const ResultTable &table, const QStringList &captions)
{
    // Row by row, in the order the table keeps its cells, so that a long list is read once through.
    std::vector<qint64> totals(size_t(captions.size()), 0);
    for (int row = 1; row <= table.RowCount(); ++row)
        for (size_t field = 0; field < totals.size(); ++field)
            totals[field] += characterCount(table.GetUtf8(row, int(field)));
    QList<double> means;
    for (int field = 0; field < captions.size(); ++field) {
        const double mean = table.RowCount() > 0 ? double(totals[size_t(field)]) / table.RowCount() : 0;
        // A column is never narrower than its caption (nor than a few characters), so every heading
        // and every short value stays readable.
        constexpr double Narrowest = 3;
        means << std::max({mean, double(captions[field].size()), Narrowest});
    }
    return means;
}

QList<int> ProportionalWidths(const QList<double> &weights, int total)
{
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    QList<int> widths;
    double before = 0;
    for (double weight : weights) {
        // Rounding the running edges rather than each width keeps the sum exact.
        const int left = int(std::lround(total * before / sum));
        before += weight;
        widths << int(std::lround(total * before / sum)) - left;
    }
    return widths;
}
