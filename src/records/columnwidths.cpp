#include "records/columnwidths.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The widest texts by the estimate are measured again whole; kerning moves a text's width by a
// pixel or two at most, so the widest text is among them.
constexpr size_t Candidates = 8;

// The width of each character in the font, measured once.
class CharacterWidths {
public:
    explicit CharacterWidths(const QFont &font) : m_metrics(font) { m_direct.fill(-1); }

    double of(char32_t c)
    {
        if (c < Direct) {
            double &width = m_direct[c];
            if (width < 0)
                width = measure(c);
            return width;
        }
        auto found = m_other.find(c);
        if (found == m_other.end())
            found = m_other.insert(c, measure(c));
        return *found;
    }

private:
    static constexpr char32_t Direct = 0x500; // Latin and Cyrillic, the letters of the list

    double measure(char32_t c) const { return m_metrics.horizontalAdvance(QString::fromUcs4(&c, 1)); }

    QFontMetricsF m_metrics;
    std::array<double, Direct> m_direct;
    QHash<char32_t, double> m_other;
};

char32_t nextCodePoint(const uchar *&p, const uchar *end)
{
    const uchar lead = *p++;
    const int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = following ? lead & (0x3F >> following) : lead;
    for (int i = 0; i < following && p < end; ++i)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}

// A text's width as the sum of its characters' widths, read straight from the table's UTF-8: a
// hundred thousand students are measured without making a string of each cell.
double estimatedWidth(QByteArrayView utf8, CharacterWidths &widths)
{
    auto p = reinterpret_cast<const uchar *>(utf8.data());
    const auto end = p + utf8.size();
    double width = 0;
    while (p < end)
        width += widths.of(nextCodePoint(p, end));
    return width;
}

// The rows of one column whose texts are the widest by the estimate.
class WidestRows {
public:
    void offer(double width, int row)
    {
        if (m_rows.size() == Candidates && width <= m_rows.front().first)
            return;
        if (m_rows.size() == Candidates) {
            std::pop_heap(m_rows.begin(), m_rows.end(), std::greater<>());
            m_rows.pop_back();
        }
        m_rows.emplace_back(width, row);
        std::push_heap(m_rows.begin(), m_rows.end(), std::greater<>());
    }

    const std::vector<std::pair<double, int>> &rows() const { return m_rows; }

private:
    std::vector<std::pair<double, int>> m_rows; // a heap, the narrowest on top
};

int sum(const QList<int> &values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}

// Gives each column in turn what it still lacks of its target while room lasts; when the room
// is short, it is shared in proportion to what each lacks.
int giveShortfall(QList<int> &widths, const QList<int> &targets, int room)
{
    QList<double> shortfall;
    for (int column = 0; column < widths.size(); ++column)
        shortfall << std::max(0, targets[column] - widths[column]);
    const int wanted = int(std::accumulate(shortfall.begin(), shortfall.end(), 0.0));
    const int given = std::min(room, wanted);
    if (given <= 0)
        return room;
    const QList<int> parts = ProportionalWidths(shortfall, given);
    for (int column = 0; column < widths.size(); ++column)
        widths[column] += parts[column];
    return room - given;
}

} // namespace

TextWidths MeasureTexts(const ResultTable &table, int fields, const QFont &font, const ShownText &shown)
{
    CharacterWidths characters(font);
    const auto count = static_cast<size_t>(fields);
    std::vector<double> totals(count, 0);
    std::vector<WidestRows> widest(count);
    // Row by row, in the order the table keeps its cells, so that a long list is read once through.
    for (int row = 1; row <= table.RowCount(); ++row)
        for (int field = 0; field < fields; ++field) {
            const double width = estimatedWidth(table.GetUtf8(row, field), characters);
            totals[size_t(field)] += width;
            widest[size_t(field)].offer(width, row);
        }
    const QFontMetricsF metrics(font);
    TextWidths widths;
    for (int field = 0; field < fields; ++field) {
        widths.mean << (table.RowCount() > 0 ? totals[size_t(field)] / table.RowCount() : 0);
        int longest = 0;
        for (const auto &candidate : widest[size_t(field)].rows())
            longest = std::max(longest, int(std::ceil(metrics.horizontalAdvance(shown(candidate.second, field)))));
        widths.widest << longest;
    }
    return widths;
}

QList<int> FitColumnWidths(const QList<ColumnNeed> &columns, int total)
{
    QList<int> widths;
    for (const ColumnNeed &column : columns)
        widths << column.caption;
    int room = total - sum(widths);
    for (bool first : {true, false}) {
        QList<int> targets;
        for (const ColumnNeed &column : columns)
            targets << (column.first == first ? column.widest : 0);
        room = giveShortfall(widths, targets, room);
    }
    if (room > 0) {
        QList<double> shares;
        const bool noTexts =
            std::all_of(columns.begin(), columns.end(), [](const ColumnNeed &c) { return c.mean == 0; });
        for (const ColumnNeed &column : columns)
            shares << (noTexts ? column.caption : column.mean);
        const QList<int> parts = ProportionalWidths(shares, room);
        for (int column = 0; column < widths.size(); ++column)
            widths[column] += parts[column];
    }
    return widths;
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
