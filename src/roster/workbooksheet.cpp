// liborcus parses the workbook and hands each cell to the import interfaces below; they keep the
// first sheet's cells holding values, in the order given, and make them the list's rows once at
// the end, when the styles are known (a workbook may list its styles after its sheets). A cell
// that only has a format costs nothing, and a value past the list limits stops the reading.
#include "roster/workbooksheet.h"
#include "roster/listlimits.h"
#include "roster/sheetcells.h"
#include "roster/workbookpackage.h"

#include <orcus/exception.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace {

namespace ss = orcus::spreadsheet;
using ss::col_t;
using ss::color_elem_t;
using ss::row_t;

// The largest sheet the office suites make; a cell beyond it comes from a damaged file.
constexpr row_t MaxRows = 1048576;
constexpr col_t MaxColumns = 16384;

// Every text of the workbook, shared or a cell's own, kept once in the list's rows; cells keep its
// index.
class TextPool : public ss::iface::import_shared_strings {
public:
    explicit TextPool(SheetRows &rows) : m_rows(rows) {}

    size_t append(std::string_view s) override { return m_rows.addString(s); }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void append_segment(std::string_view s) override { m_segments.append(s); }
    size_t commit_segments() override
    {
        const size_t id = append(m_segments);
        m_segments.clear();
        return id;
    }

    bool Knows(size_t id) const { return id < size_t(m_rows.stringCount()); }

private:
    SheetRows &m_rows;
    std::string m_segments; // the parts of a text in several fonts
};

// A number format code shows a date when it has a day or a year part ("dd.mm.yyyy", "DD.MM.YYYY",
// "yyyy-mm-dd"); quoted text, escaped characters and [colour] or [$-419] parts do not count.
bool IsDateCode(std::string_view code)
{
    bool quoted = false, bracketed = false;
    for (size_t at = 0; at < code.size(); ++at) {
        const char c = code[at];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\')
            ++at;
        else if (c == '[' || c == ']')
            bracketed = c == '[';
        else if (!bracketed && (c == 'd' || c == 'D' || c == 'y' || c == 'Y'))
            return true;
    }
    return false;
}

// Excel's built-in date formats have no code in the file: ids 14-17 are dates, 22 a date with a
// time (18-21 are times of day).
bool IsBuiltInDate(size_t formatId)
{
    return (formatId >= 14 && formatId <= 17) || formatId == 22;
}

// Of the styles only which cell formats (xf) show numbers as dates: a cell names its xf, the xf
// names its number format by id, and the workbook's own formats (ids from 164) carry their code.
class DateFormats : public ss::iface::import_styles {
public:
    bool IsDateXf(size_t xf) const { return xf < m_dateXfs.size() && m_dateXfs[xf]; }

    void set_number_format_identifier(size_t id) override { m_formatId = id; }
    void set_number_format_code(std::string_view s) override { m_formatIsDate = IsDateCode(s); }
    size_t commit_number_format() override
    {
        if (m_formatIsDate)
            m_dateFormatIds.insert(m_formatId);
        m_formatIsDate = false;
        return m_formatCount++;
    }
    void set_xf_number_format(size_t index) override { m_xfFormat = index; }
    size_t commit_cell_xf() override
    {
        m_dateXfs.push_back(IsBuiltInDate(m_xfFormat) || m_dateFormatIds.count(m_xfFormat) > 0);
        m_xfFormat = 0;
        return m_dateXfs.size() - 1;
    }
    size_t commit_cell_style_xf() override
    {
        m_xfFormat = 0;
        return m_otherXfCount++;
    }
    size_t commit_dxf() override
    {
        m_xfFormat = 0;
        return m_otherXfCount++;
    }

    // The rest of a style does not change what a cell holds.
    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_font_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return m_otherCount++; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_fill_bg_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    size_t commit_fill() override { return m_otherCount++; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return m_otherCount++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return m_otherCount++; }
    void set_number_format_count(size_t) override {}
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return m_otherCount++; }

private:
    std::unordered_set<size_t> m_dateFormatIds;
    std::vector<bool> m_dateXfs; // by xf index
    size_t m_formatId = 0;
    bool m_formatIsDate = false;
    size_t m_formatCount = 0;
    size_t m_xfFormat = 0;
    size_t m_otherXfCount = 0;
    size_t m_otherCount = 0;
};

// Where the workbook counts its days from (1904 in some old Mac workbooks) and its formula syntax.
class WorkbookSettings : public ss::iface::import_global_settings {
public:
    // Days to add to the workbook's day number for one counted from 30.12.1899.
    double OriginShift() const { return m_originShift; }

    void set_origin_date(int year, int month, int day) override
    {
        m_originShift = double(SerialDayOrigin.daysTo(QDate(year, month, day)));
    }
    void set_default_formula_grammar(ss::formula_grammar_t grammar) override { m_grammar = grammar; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return m_grammar; }
    void set_character_set(orcus::character_set_t) override {}

private:
    double m_originShift = 0;
    ss::formula_grammar_t m_grammar = ss::formula_grammar_t::unknown;
};

// liborcus asks what the A1 references of an xlsx sheet mean (its extent, merged cells); a list
// needs only their rows and columns. A reference without a row ("A:A") or a column ("1:1") spans
// the whole sheet that way.
class A1References : public ss::iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        return Address(WithoutSheet(address), false);
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        range = WithoutSheet(range);
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos)
            return {Address(range, false), Address(range, true)};
        return {Address(range.substr(0, colon), false), Address(WithoutSheet(range.substr(colon + 1)), true)};
    }

private:
    static std::string_view WithoutSheet(std::string_view reference)
    {
        const size_t mark = reference.rfind('!');
        return mark == std::string_view::npos ? reference : reference.substr(mark + 1);
    }

    // Reads "$" and the letters or digits of one part of the reference; -1 when it has none.
    template <class Digit>
    static long Part(std::string_view reference, size_t &at, int base, long limit, Digit digit)
    {
        if (at < reference.size() && reference[at] == '$')
            ++at;
        long value = -1;
        for (int d; at < reference.size() && (d = digit(reference[at])) >= 0; ++at) {
            value = (value < 0 ? 0 : value) * base + d;
            if (value > limit)
                throw orcus::invalid_arg_error("a reference beyond the sheet");
        }
        return value;
    }

    static ss::src_address_t Address(std::string_view reference, bool end)
    {
        size_t at = 0;
        const long column = Part(reference, at, 26, MaxColumns, [](char c) {
            return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : c >= 'a' && c <= 'z' ? c - 'a' + 1 : -1;
        });
        const long row = Part(reference, at, 10, MaxRows, [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; });
        if (at != reference.size() || (column <= 0 && row <= 0))
            throw orcus::invalid_arg_error("not an A1 reference");
        return {0,
                row > 0 ? row_t(row - 1)
                : end   ? MaxRows - 1
                        : 0,
                column > 0 ? col_t(column - 1)
                : end      ? MaxColumns - 1
                           : 0};
    }
};

enum class CellKind : uint8_t { Empty, Text, Number, Date };

struct RawCell {
    double number = 0; // a number's value, a date's serial day
    uint32_t text = 0; // index in the text pool
    uint32_t xf = 0; // the cell format, telling a date from a number
    CellKind kind = CellKind::Empty;
};

struct PlacedCell {
    uint32_t row, col;
    RawCell cell;
};

class FirstSheet;

// A formula cell shows its result as the file keeps it; the program computes nothing.
class FormulaResults : public ss::iface::import_formula {
public:
    FormulaResults(FirstSheet &sheet, TextPool &texts) : m_sheet(sheet), m_texts(texts) {}

    void set_position(row_t row, col_t col) override { m_row = row, m_col = col; }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override
    {
        m_result = {0, uint32_t(m_texts.append(value)), 0, CellKind::Text};
    }
    void set_result_value(double value) override { m_result = {value, 0, 0, CellKind::Number}; }
    void set_result_bool(bool value) override { m_result = {value ? 1.0 : 0.0, 0, 0, CellKind::Number}; }
    void set_result_empty() override { m_result = {}; }
    void commit() override;

private:
    FirstSheet &m_sheet;
    TextPool &m_texts;
    row_t m_row = 0;
    col_t m_col = 0;
    RawCell m_result;
};

// The cells of the workbook's first sheet that hold values, in the order liborcus gives them: row
// after row as a sheet is written, a value and its format one right after the other (the format
// first in .ods, after the value in .xlsx).
class FirstSheet : public ss::iface::import_sheet {
public:
    explicit FirstSheet(TextPool &texts) : m_texts(texts), m_formulas(*this, texts) {}

    // The cells in the order of rows and columns, each place once, the value given last.
    std::vector<PlacedCell> Cells()
    {
        const auto before = [](const PlacedCell &a, const PlacedCell &b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        };
        std::stable_sort(m_cells.begin(), m_cells.end(), before);
        std::vector<PlacedCell> cells;
        cells.reserve(m_cells.size());
        for (const PlacedCell &cell : m_cells) {
            if (!cells.empty() && !before(cells.back(), cell))
                cells.pop_back();
            cells.push_back(cell);
        }
        return cells;
    }

    // The result keeps the format the cell was given.
    void Put(row_t row, col_t col, const RawCell &value)
    {
        if (Last(row, col)) {
            const uint32_t xf = m_cells.back().cell.xf;
            m_cells.back().cell = value;
            m_cells.back().cell.xf = xf;
            return;
        }
        if (value.kind == CellKind::Empty)
            return;
        CheckPlace(row, col);
        CheckCellCount(qint64(m_cells.size()) + 1);
        m_cells.push_back({uint32_t(row), uint32_t(col), value});
        if (m_format.row == uint32_t(row) && m_format.col == uint32_t(col))
            m_cells.back().cell.xf = m_format.cell.xf;
    }

    ss::iface::import_formula *get_formula() override { return &m_formulas; }
    void set_auto(row_t row, col_t col, std::string_view s) override
    {
        set_string(row, col, ss::string_id_t(m_texts.append(s)));
    }
    // The shared strings may come after the sheet: the index is looked up at the end.
    void set_string(row_t row, col_t col, ss::string_id_t id) override
    {
        Put(row, col, {0, uint32_t(std::min<size_t>(id, UINT32_MAX)), 0, CellKind::Text});
    }
    void set_value(row_t row, col_t col, double value) override { Put(row, col, {value, 0, 0, CellKind::Number}); }
    void set_bool(row_t row, col_t col, bool value) override { set_value(row, col, value ? 1 : 0); }
    void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute, double second) override
    {
        const double dayFraction = (hour * 3600 + minute * 60 + second) / 86400;
        Put(row, col, {DateCell(QDate(year, month, day), dayFraction).number, 0, 0, CellKind::Date});
    }
    // A format for a place without a value waits for one value there; a formatted empty cell or
    // a format past the limits keeps nothing.
    void set_format(row_t row, col_t col, size_t xf) override
    {
        if (Last(row, col))
            m_cells.back().cell.xf = uint32_t(xf);
        else
            m_format = {uint32_t(row), uint32_t(col), {0, 0, uint32_t(xf), CellKind::Empty}};
    }
    // Whole rows and columns keep their own style; a cell holding a value names its own.
    void set_format(row_t, col_t, row_t, col_t, size_t) override {}
    void fill_down_cells(row_t row, col_t col, row_t count) override
    {
        const auto source = std::find_if(m_cells.rbegin(), m_cells.rend(), [&](const PlacedCell &cell) {
            return cell.row == uint32_t(row) && cell.col == uint32_t(col);
        });
        if (source == m_cells.rend() || count <= 0)
            return;
        CheckPlace(row + count, col);
        CheckCellCount(qint64(m_cells.size()) + count);
        const PlacedCell copied = *source;
        for (row_t below = 1; below <= count; ++below)
            m_cells.push_back({uint32_t(row + below), uint32_t(col), copied.cell});
    }
    ss::range_size_t get_sheet_size() const override { return {MaxRows, MaxColumns}; }

private:
    static void CheckPlace(row_t row, col_t col)
    {
        if (row < 0 || col < 0)
            throw DamagedPartError("ячейка с отрицательным номером строки или столбца");
        CheckRowCount(qint64(row) + 1);
        CheckColumnCount(qint64(col) + 1);
    }

    bool Last(row_t row, col_t col) const
    {
        return !m_cells.empty() && m_cells.back().row == uint32_t(row) && m_cells.back().col == uint32_t(col);
    }

    TextPool &m_texts;
    FormulaResults m_formulas;
    std::vector<PlacedCell> m_cells;
    PlacedCell m_format{UINT32_MAX, UINT32_MAX, {}}; // a format given ahead of its value
};

void FormulaResults::commit()
{
    m_sheet.Put(m_row, m_col, m_result);
    m_result = {};
}

// The sheets after the first: read by liborcus all the same, kept by nobody.
class OtherSheet : public ss::iface::import_sheet {
public:
    void set_auto(row_t, col_t, std::string_view) override {}
    void set_string(row_t, col_t, ss::string_id_t) override {}
    void set_value(row_t, col_t, double) override {}
    void set_bool(row_t, col_t, bool) override {}
    void set_date_time(row_t, col_t, int, int, int, int, int, double) override {}
    void set_format(row_t, col_t, size_t) override {}
    void set_format(row_t, col_t, row_t, col_t, size_t) override {}
    void fill_down_cells(row_t, col_t, row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {MaxRows, MaxColumns}; }
};

// What liborcus fills while it reads a workbook; the first sheet's cells become the list.
class FirstSheetCollector : public ss::iface::import_factory {
public:
    ss::iface::import_global_settings *get_global_settings() override { return &m_settings; }
    ss::iface::import_shared_strings *get_shared_strings() override { return &m_texts; }
    ss::iface::import_styles *get_styles() override { return &m_formats; }
    ss::iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &m_references;
    }
    ss::iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        if (index != 0)
            return &m_others;
        m_firstName = name;
        return &m_first;
    }
    ss::iface::import_sheet *get_sheet(std::string_view name) override
    {
        return name == m_firstName ? static_cast<ss::iface::import_sheet *>(&m_first) : &m_others;
    }
    ss::iface::import_sheet *get_sheet(ss::sheet_t index) override
    {
        return index == 0 ? static_cast<ss::iface::import_sheet *>(&m_first) : &m_others;
    }
    void finalize() override {}

    // Rows up to the last one holding a value, each up to its last value.
    SheetTable Table()
    {
        uint32_t row = 0;
        for (const PlacedCell &placed : m_first.Cells()) {
            while (row <= placed.row) {
                m_table.rows.startRow();
                ++row;
            }
            Add(placed);
        }
        return std::move(m_table);
    }

private:
    void Add(const PlacedCell &placed)
    {
        const RawCell &cell = placed.cell;
        switch (cell.kind) {
        case CellKind::Text:
            if (m_texts.Knows(cell.text))
                m_table.rows.addText(placed.col, cell.text);
            break;
        case CellKind::Number:
            if (m_formats.IsDateXf(cell.xf))
                m_table.rows.addDate(placed.col, cell.number + m_settings.OriginShift());
            else
                m_table.rows.addNumber(placed.col, cell.number);
            break;
        case CellKind::Date:
            m_table.rows.addDate(placed.col, cell.number);
            break;
        case CellKind::Empty:
            break;
        }
    }

    SheetTable m_table;
    WorkbookSettings m_settings;
    TextPool m_texts{m_table.rows};
    DateFormats m_formats;
    A1References m_references;
    FirstSheet m_first{m_texts};
    OtherSheet m_others;
    std::string m_firstName;
};

template <class Filter>
SheetTable ReadWith(const QByteArray &package)
{
    FirstSheetCollector collector;
    Filter filter(&collector);
    filter.read_stream({package.constData(), size_t(package.size())});
    return collector.Table();
}

} // namespace

SheetTable ReadWorkbookSheet(const WorkbookPackage &package, WorkbookFormat format)
{
    const QByteArray parts = package.XmlParts();
    return format == WorkbookFormat::Xlsx ? ReadWith<orcus::orcus_xlsx>(parts) : ReadWith<orcus::orcus_ods>(parts);
}
