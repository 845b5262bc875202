/*
 * Lays the items of each prepared page out on a grid of cells and writes the grids as the sheets
 * of an XLSX workbook. The layout step knows nothing of libxlsxwriter: it stacks lines and tables
 * downwards and collects column widths, and the writer then turns the result into cells, merged
 * ranges and formats. Library errors travel as XlsxError up to WriteWorkbook, which turns them
 * into the ReportError that callers expect.
 */
#include "reports/engine/sheetexport.h"

#include "common/files.h"
#include "common/xlsxwrites.h"
#include "reports/engine/reporterror.h"

#include <xlsxwriter.h>

namespace {

// Widths in characters for a table's columns given in percent of the page.
constexpr double SheetWidthChars = 150;
constexpr uint8_t PaperA4 = 9;

// Fills one SheetPage from top to bottom; m_row is the first free row, and each item added moves
// it down.
class SheetLayout {
public:
    void Add(const ContentItem &item)
    {
        if (const auto *line = std::get_if<QString>(&item)) {
            // A line takes one row in the first column. After two lines, a table of three rows
            // fills rows 2 to 4, and the next line goes to row 5.
            m_page.cells.append({m_row++, 0, 1, 1, *line, false});
            return;
        }
        const auto &table = std::get<ContentTable>(item);
        for (int column = 0; column < table.columnPercents.size(); ++column)
            Widen(column, table.columnPercents[column] / 100 * SheetWidthChars);
        for (const ContentCell &cell : table.cells)
            m_page.cells.append(
                {m_row + cell.row, cell.column, cell.rowSpan, cell.columnSpan, cell.text, table.bordered});
        // Advances by the table's row count, not by its cells, so rows covered by merged cells are
        // counted too.
        m_row += table.rows;
    }
    const SheetPage &Page() const { return m_page; }

private:
    // Tables of one page share the sheet's columns, so the widest demand wins. An absent column
    // reads as 0, so a zero width is never stored and such a column keeps the default width.
    void Widen(int column, double width)
    {
        if (width > m_page.widths.value(column))
            m_page.widths[column] = width;
    }

    SheetPage m_page;
    int m_row = 0;
};

// Writes one laid-out page into one sheet. Workbook and sheet are borrowed, and the formats belong
// to the workbook, so nothing is freed here.
class XlsxSheetWriter {
public:
    XlsxSheetWriter(lxw_workbook *workbook, lxw_worksheet *sheet) : m_workbook(workbook), m_sheet(sheet) {}

    void Write(const SheetPage &page)
    {
        // The hash has no fixed order, which does no harm: each call sets a single column, given
        // as both first and last.
        for (auto it = page.widths.cbegin(); it != page.widths.cend(); ++it)
            CheckXlsx(worksheet_set_column(m_sheet, lxw_col_t(it.key()), lxw_col_t(it.key()), it.value(), nullptr),
                      QStringLiteral("ширина столбца %1").arg(it.key() + 1));
        for (const PageCell &cell : page.cells)
            WriteCell(cell);
    }

private:
    void WriteCell(const PageCell &cell)
    {
        const std::optional<double> number = CellNumber(cell.text);
        // The value -1 marks a text and keeps it apart from a whole number, which has 0 decimals.
        lxw_format *format = Format(cell.bordered, number ? DecimalPlaces(cell.text) : -1);
        const auto row = lxw_row_t(cell.row);
        const auto column = lxw_col_t(cell.column);
        // Rows and columns count from 0 in the library but from 1 in messages.
        const QString where = QStringLiteral("ячейка %1 строки %2").arg(column + 1).arg(row + 1);
        // Merging comes first, as it writes an empty text into the top left cell that the value
        // below then replaces. The last row and column are inclusive: a cell at row 4 spanning 2
        // rows ends at row 5.
        if (cell.rowSpan > 1 || cell.columnSpan > 1)
            CheckXlsx(worksheet_merge_range(m_sheet, row, column, row + cell.rowSpan - 1, column + cell.columnSpan - 1,
                                            "", format),
                      where);
        if (number)
            CheckXlsx(worksheet_write_number(m_sheet, row, column, *number, format), where);
        else
            CheckXlsx(worksheet_write_string(m_sheet, row, column, cell.text.toUtf8().constData(), format), where);
    }

    // Texts wrap inside their cell; numbers show as many decimals as the form printed. Lines of
    // text outside a table take no format.
    lxw_format *Format(bool bordered, int decimals)
    {
        // One format is kept per pair of border and decimals and reused by later cells. A new key
        // starts as a null pointer, and the reference stores the created format straight into the
        // hash.
        lxw_format *&format = m_formats[{bordered, decimals}];
        if (!format) {
            format = workbook_add_format(m_workbook);
            if (!format)
                CheckXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("формат ячеек"));
            format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
            if (bordered)
                format_set_border(format, LXW_BORDER_THIN);
            // Two decimals give the number format "0.00", none gives "0".
            if (decimals < 0)
                format_set_text_wrap(format);
            else
                format_set_num_format(format,
                                      (decimals ? "0." + QByteArray(decimals, '0') : QByteArray("0")).constData());
        }
        return format;
    }

    lxw_workbook *m_workbook;
    lxw_worksheet *m_sheet;
    QHash<QPair<bool, int>, lxw_format *> m_formats;
};

lxw_worksheet *AddSheet(lxw_workbook *workbook, qsizetype page, const QPageLayout &layout)
{
    const QString name = QStringLiteral("Страница %1").arg(page + 1);
    const QByteArray utf8 = name.toUtf8();
    const QString what = QStringLiteral("лист «%1»").arg(name);
    // Checked first because adding a sheet only returns null on failure; after a valid name, null
    // is reported as lack of memory.
    CheckXlsx(workbook_validate_sheet_name(workbook, utf8.constData()), what);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, utf8.constData());
    if (!sheet)
        CheckXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED, what);
    worksheet_set_paper(sheet, PaperA4);
    if (layout.orientation() == QPageLayout::Landscape)
        worksheet_set_landscape(sheet);
    // libxlsxwriter takes margins in inches: 10 mm is about 0.39.
    const double margin = layout.margins(QPageLayout::Inch).left();
    worksheet_set_margins(sheet, margin, margin, margin, margin);
    return sheet;
}

} // namespace

SheetPage LayOutSheet(const QList<ContentItem> &items)
{
    SheetLayout layout;
    for (const ContentItem &item : items)
        layout.Add(item);
    return layout.Page();
}

void WriteWorkbook(const QString &path, const QList<QList<ContentItem>> &pages, const QPageLayout &layout)
{
    try {
        const bool written = WriteXlsxWorkbook(path, [&](lxw_workbook *workbook) {
            // Each page gets a writer of its own, so formats are shared within a sheet but not
            // between sheets.
            for (qsizetype page = 0; page < pages.size(); ++page)
                XlsxSheetWriter(workbook, AddSheet(workbook, page, layout)).Write(LayOutSheet(pages[page]));
        });
        if (!written)
            throw ReportError(FileNotWrittenText(path, WriteFailureReason()));
    } catch (const XlsxError &error) {
        throw ReportError(FileNotWrittenText(path, QString::fromUtf8(error.what())));
    }
}
