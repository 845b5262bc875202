#include "records/columnwidths.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Characters in UTF-8 text: every byte but the continuation bytes starts one.
int characterCount(QByteArrayView utf8)
{
    return int(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uchar(c) & 0xC0) != 0x80; }));
}

} // namespace

QList<double> MeanTextLengths(const ResultTable &table, const QStringList &captions)
{
    QList<double> means;
    for (int field = 0; field < captions.size(); ++field) {
        qint64 total = 0;
        for (int row = 1; row <= table.RowCount(); ++row)
            total += characterCount(table.GetUtf8(row, field));
        const double mean = table.RowCount() > 0 ? double(total) / table.RowCount() : 0;
        // A column is never narrower than its caption, so every heading stays readable.
        means << std::max(mean, double(captions[field].size()));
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
