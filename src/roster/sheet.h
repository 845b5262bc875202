#pragma once
// A spreadsheet's first sheet as a list was read from it, whatever the file's format.
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct SheetCell {
    QString text; // as the cell shows it; a number cell's value written without grouping
    double number = 0; // a number cell's value (a date cell's serial day number)
    bool isNumber = false;
};

using SheetRow = QList<SheetCell>;

// The rows of a sheet kept compactly: every text in one UTF-8 buffer and a cell only where it holds
// something, so that an empty cell or line costs no more than its row's place. A row becomes
// SheetCells when it is asked for. Adding passes the list limits (listlimits.h) or throws
// ListTooLarge.
class SheetRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = SheetRow;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = SheetRow;

        const_iterator(const SheetRows &rows, qsizetype at) : m_rows(&rows), m_at(at) {}
        SheetRow operator*() const { return (*m_rows)[m_at]; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }

    private:
        const SheetRows *m_rows;
        qsizetype m_at;
    };

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    // The row's cells up to its width, the empty ones as empty texts.
    SheetRow operator[](qsizetype row) const;
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size()}; }
    // How many cells the row has, empty ones between and after its values included.
    qsizetype width(qsizetype row) const { return m_rows[size_t(row)].width; }
    qsizetype widest() const;
    // True when a cell holds a number or a text that is not only blanks.
    bool hasValue() const;
    bool rowHasValue(qsizetype row) const;
    qsizetype stringCount() const { return qsizetype(m_textEnds.size()); }

    // Rows are added in order, and the cells of a row in the order of their columns.
    void startRow();
    // A text kept once for any number of cells (a workbook's shared strings); answers its id.
    uint32_t addString(std::string_view utf8);
    void addText(qsizetype column, uint32_t text);
    void addText(qsizetype column, std::string_view utf8) { addText(column, addString(utf8)); }
    void addNumber(qsizetype column, double value);
    void addDate(qsizetype column, double serialDay);
    // The row has at least that many cells (a CSV line's empty fields after its last value).
    void widenRow(qsizetype width);
    // A row given cell by cell; its number cells keep the texts they have.
    SheetRows &operator<<(const SheetRow &row);

private:
    enum class Kind : uint8_t { Text, Number, Date, ShownNumber };
    struct Cell {
        double number;
        uint32_t text; // a Text's or ShownNumber's text in the buffer
        uint16_t column; // the column limit is far below
        Kind kind;
    };
    struct Row {
        uint32_t firstCell;
        uint32_t width;
    };

    void add(qsizetype column, Kind kind, double number, uint32_t text);
    std::string_view string(uint32_t text) const;
    SheetCell shown(const Cell &cell) const;

    std::string m_texts;
    std::vector<uint32_t> m_textEnds; // where each text ends in m_texts
    std::vector<Cell> m_cells;
    std::vector<Row> m_rows;
};

struct SheetTable {
    SheetRows rows; // from the sheet's first row; empty trailing cells may be left out
    // Rows kept as the file has them but read wrong, each with the Russian reason.
    QHash<qsizetype, QString> damagedRows;
};

// A file that cannot be read as a list; what() is the Russian reason, naming the file.
class SheetReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A list the program does not read (too large, or a reading that failed); what() is the Russian
// reason (UTF-8), without the file's name.
class ListRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reader found damaged in a file; what() is the Russian reason (UTF-8), without the file's
// name.
class DamagedPartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
