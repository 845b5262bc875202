/*
 * Packs a sheet's cells into flat vectors as they are added and unpacks one row at a time when it
 * is asked for. startRow opens a row, and later cells and widenings go to that last row, so it
 * must come first. A row stores only the index of its first cell; it ends where the next row
 * begins. Texts lie end to end in one buffer, and cells refer to them by id. Limits are checked
 * before the value concerned is stored.
 */
#include "roster/sheet.h"
#include "roster/listlimits.h"
#include "roster/sheetcells.h"

#include <algorithm>

namespace {

// Characters, not bytes: every byte but the continuation bytes of UTF-8 starts one.
qint64 CharactersOf(std::string_view utf8)
{
    // Continuation bytes have the form 10xxxxxx, so the mask 0xC0 leaves 0x80 for them: "Ёж" is
    // four bytes but counts as 2.
    return std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uchar(c) & 0xC0) != 0x80; });
}

bool IsBlank(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed().isEmpty();
}

} // namespace

SheetRow SheetRows::operator[](qsizetype row) const
{
    const Row &at = m_rows[size_t(row)];
    const size_t end = size_t(row) + 1 < m_rows.size() ? m_rows[size_t(row) + 1].firstCell : m_cells.size();
    // Starts with empty cells at the row's full width; add() keeps the width above every stored
    // column, so the index below stays in range.
    SheetRow cells(at.width);
    for (size_t cell = at.firstCell; cell < end; ++cell)
        cells[m_cells[cell].column] = shown(m_cells[cell]);
    return cells;
}

qsizetype SheetRows::widest() const
{
    uint32_t widest = 0;
    for (const Row &row : m_rows)
        widest = std::max(widest, row.width);
    return widest;
}

bool SheetRows::hasValue() const
{
    for (qsizetype row = 0; row < size(); ++row)
        if (rowHasValue(row))
            return true;
    return false;
}

bool SheetRows::rowHasValue(qsizetype row) const
{
    const size_t end = size_t(row) + 1 < m_rows.size() ? m_rows[size_t(row) + 1].firstCell : m_cells.size();
    for (size_t cell = m_rows[size_t(row)].firstCell; cell < end; ++cell)
        if (m_cells[cell].kind != Kind::Text || !IsBlank(string(m_cells[cell].text)))
            return true;
    return false;
}

void SheetRows::startRow()
{
    CheckRowCount(size() + 1);
    m_rows.push_back({uint32_t(m_cells.size()), 0});
}

uint32_t SheetRows::addString(std::string_view utf8)
{
    // A text never has more characters than bytes, so they are counted only when the byte length
    // exceeds the limit.
    if (qint64(utf8.size()) > MaxCellChars)
        CheckCellLength(CharactersOf(utf8));
    CheckTextSize(qint64(m_texts.size() + utf8.size()));
    m_texts.append(utf8);
    // After "ab" and "c" the ends are 2 and 3, so id 1 covers the one byte from offset 2.
    m_textEnds.push_back(uint32_t(m_texts.size()));
    return uint32_t(m_textEnds.size() - 1);
}

void SheetRows::addText(qsizetype column, uint32_t text)
{
    if (text >= m_textEnds.size())
        throw std::out_of_range("a text the rows do not hold");
    add(column, Kind::Text, 0, text);
}

void SheetRows::addNumber(qsizetype column, double value)
{
    add(column, Kind::Number, value, 0);
}

void SheetRows::addDate(qsizetype column, double serialDay)
{
    add(column, Kind::Date, serialDay, 0);
}

void SheetRows::widenRow(qsizetype width)
{
    CheckColumnCount(width);
    Row &row = m_rows.back();
    row.width = std::max(row.width, uint32_t(width));
}

SheetRows &SheetRows::operator<<(const SheetRow &row)
{
    startRow();
    for (qsizetype column = 0; column < row.size(); ++column) {
        const SheetCell &cell = row[column];
        // Empty cells are not stored; widenRow below still counts those at the row's end.
        if (cell.isNumber || !cell.text.isEmpty())
            add(column, cell.isNumber ? Kind::ShownNumber : Kind::Text, cell.number,
                addString(cell.text.toStdString()));
    }
    widenRow(row.size());
    return *this;
}

void SheetRows::add(qsizetype column, Kind kind, double number, uint32_t text)
{
    // Must precede the cast to uint16_t below, which would wrap a large column onto a small one.
    CheckColumnCount(column + 1);
    CheckCellCount(qint64(m_cells.size()) + 1);
    m_cells.push_back({number, text, uint16_t(column), kind});
    Row &row = m_rows.back();
    row.width = std::max(row.width, uint32_t(column + 1));
}

std::string_view SheetRows::string(uint32_t text) const
{
    const uint32_t start = text == 0 ? 0 : m_textEnds[text - 1];
    return std::string_view(m_texts).substr(start, m_textEnds[text] - start);
}

SheetCell SheetRows::shown(const Cell &cell) const
{
    // Called only for kinds that own a text; Number and Date cells carry a placeholder id 0.
    const auto text = [&] {
        const std::string_view utf8 = string(cell.text);
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    };
    switch (cell.kind) {
    case Kind::Text:
        return {text()};
    case Kind::Number:
        return NumberCell(cell.number);
    case Kind::Date:
        return DateCell(cell.number);
    case Kind::ShownNumber:
        return {text(), cell.number, true};
    }
    return {};
}
