/*
 * Turns query results or ready-made tables into a one-sheet .xlsx file. ResultColumns picks and
 * formats a result's fields by a column description, and its headings and cells can fill a
 * WorkbookTable. WriteTableWorkbook then has SheetWriter lay the table out from top to bottom in a
 * workbook on a temporary path. Only after the library has closed that workbook without error does
 * the temporary file replace the target, so a failure on the way leaves the earlier file as it
 * was.
 */
#include "roster/tableworkbook.h"

#include "common/files.h"
#include "common/xlsxwrites.h"
#include "storage/values.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

namespace {

constexpr double MinimumWidth = 6;
constexpr double MaximumWidth = 40;

// Decided by the variant's type, not by how the value looks: a policy number held as a QString of
// digits is written as text and keeps its leading zeros.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

// Wide enough for the longest text of the column, within reason.
QList<double> columnWidths(const WorkbookTable &table)
{
    QList<double> widths;
    for (const QString &heading : table.headings)
        widths << double(heading.size());
    // Cells beyond the last heading have no width entry and are passed over.
    for (const QVariantList &row : table.rows)
        for (int col = 0; col < row.size() && col < widths.size(); ++col)
            widths[col] = std::max(widths[col], double(row[col].toString().size()));
    // Two characters of margin, then the bounds: a longest text of 3 gives 5 and is raised to 6,
    // one of 7 gives 9, one of 60 gives 62 and is cut to 40.
    for (double &width : widths)
        width = std::clamp(width + 2, MinimumWidth, MaximumWidth);
    return widths;
}

// Every call's result is checked: a cell the library refuses would otherwise be missing from the
// workbook without a word.
class SheetWriter {
public:
    explicit SheetWriter(lxw_workbook *book) : m_sheet(workbook_add_worksheet(book, nullptr))
    {
        // The library signals this failure by a null pointer, so an error code is supplied for
        // CheckXlsx to report it like the other failures.
        if (!m_sheet)
            CheckXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("лист"));
        m_heading = workbook_add_format(book);
        if (!m_heading)
            CheckXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("формат заголовков"));
        format_set_bold(m_heading);
        format_set_align(m_heading, LXW_ALIGN_CENTER);
        format_set_border(m_heading, LXW_BORDER_THIN);
    }

    void write(const WorkbookTable &table)
    {
        lxw_row_t row = 0;
        // The row of groups is optional: with it the headings go to row 1 and the data starts at
        // row 2, without it at 0 and 1, counting from 0.
        if (!table.groups.isEmpty()) {
            for (const HeadingGroup &group : table.groups)
                CheckXlsx(worksheet_merge_range(m_sheet, row, lxw_col_t(group.firstColumn), row,
                                                lxw_col_t(group.lastColumn), group.text.toUtf8().constData(),
                                                m_heading),
                          QStringLiteral("заголовок «%1»").arg(group.text.left(40)));
            ++row;
        }
        const QList<double> widths = columnWidths(table);
        for (int col = 0; col < table.headings.size(); ++col) {
            const QString where = QStringLiteral("заголовок столбца %1").arg(col + 1);
            CheckXlsx(worksheet_set_column(m_sheet, lxw_col_t(col), lxw_col_t(col), widths[col], nullptr), where);
            CheckXlsx(worksheet_write_string(m_sheet, row, lxw_col_t(col), table.headings[col].toUtf8().constData(),
                                             m_heading),
                      where);
        }
        // The increment moves to the first data row, and freezing there keeps all the rows above
        // it in view while the data scrolls.
        worksheet_freeze_panes(m_sheet, ++row, 0);
        for (const QVariantList &cells : table.rows)
            writeRow(row++, cells);
    }

private:
    void writeRow(lxw_row_t row, const QVariantList &cells)
    {
        for (int col = 0; col < cells.size(); ++col) {
            const QVariant &cell = cells[col];
            const QString where = QStringLiteral("ячейка %1 строки %2").arg(col + 1).arg(row + 1);
            // The library takes numbers as double, which holds integers exactly up to 2 to the
            // power of 53.
            if (isInteger(cell))
                CheckXlsx(worksheet_write_number(m_sheet, row, lxw_col_t(col), double(cell.toLongLong()), nullptr),
                          where);
            else
                CheckXlsx(
                    worksheet_write_string(m_sheet, row, lxw_col_t(col), cell.toString().toUtf8().constData(), nullptr),
                    where);
        }
    }

    lxw_worksheet *m_sheet;
    lxw_format *m_heading = nullptr;
};

// Returns the error for the caller to throw. Its promise that the earlier file is unchanged holds
// because the workbook is written to the temporary path and Commit comes last.
std::runtime_error saveFailed(const QString &path)
{
    return std::runtime_error(QStringLiteral("Не удалось сохранить файл %1 (нет места на диске или доступа к папке). "
                                             "Прежний файл с этим именем, если он был, не изменен")
                                  .arg(QDir::toNativeSeparators(path))
                                  .toStdString());
}

} // namespace

// For example, 2024-03-05 becomes 05.03.2024. An invalid date gives an empty text, so the cell
// stays empty.
QString WorkbookDate(QStringView iso)
{
    return IsoToDateTime(iso).date().toString(QStringLiteral("dd.MM.yyyy"));
}

// Looks up each field's index once, in the order of the columns, so cells() can use the same
// position in both lists. A field the result lacks throws here, before a row is read.
ResultColumns::ResultColumns(const ResultTable &table, std::span<const ResultColumn> columns)
    : m_table(table), m_columns(columns)
{
    for (const ResultColumn &column : columns) {
        m_fields << table.FieldIndex(QLatin1String(column.field));
        if (m_fields.last() < 0)
            throw std::runtime_error(
                QStringLiteral("В списке нет столбца %1").arg(QLatin1String(column.field)).toStdString());
    }
}

QStringList ResultColumns::headings() const
{
    QStringList texts;
    for (const ResultColumn &column : m_columns)
        texts << QString::fromUtf8(column.heading);
    return texts;
}

QVariantList ResultColumns::cells(int row) const
{
    QVariantList cells;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const int field = m_fields[qsizetype(c)];
        switch (m_columns[c].kind) {
        case CellKind::Text:
            cells << m_table.Get(row, field);
            break;
        case CellKind::Number: {
            const qint64 number = m_table.GetInt(row, field);
            // Zero stands for no value and becomes an empty text. The entry is still added, as
            // leaving it out would shift the later cells under the wrong headings.
            cells << (number != 0 ? QVariant(number) : QVariant(QString()));
            break;
        }
        case CellKind::Date:
            cells << WorkbookDate(m_table.Get(row, field));
            break;
        }
    }
    return cells;
}

// A workbook the library frees when it is closed, or here when a write failed before.
using Workbook = std::unique_ptr<lxw_workbook, decltype(&lxw_workbook_free)>;

void WriteTableWorkbook(const WorkbookTable &table, const QString &xlsxPath)
{
    FileReplacement file(xlsxPath);
    // Without a temporary path the workbook stays null, so both failures end in the one check
    // below.
    Workbook book(file.TemporaryPath().isEmpty() ? nullptr
                                                 : workbook_new(QFile::encodeName(file.TemporaryPath()).constData()),
                  lxw_workbook_free);
    if (!book)
        throw saveFailed(xlsxPath);
    // If a write throws, the unique_ptr frees the workbook and Commit is not reached.
    SheetWriter(book.get()).write(table);
    // workbook_close frees the workbook even when it fails, so ownership is released first to
    // avoid freeing it twice. Commit runs only after a successful close, since the file is not
    // complete before that.
    if (workbook_close(book.release()) != LXW_NO_ERROR || !file.Commit())
        throw saveFailed(xlsxPath);
}
