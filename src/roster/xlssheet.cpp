/*
 * Copies an .xls sheet cell by cell through freexl's C interface into a SheetTable. ReadXlsSheet
 * opens the workbook and makes sheet 0 the active one before asking for dimensions and cells,
 * because freexl answers both for the active sheet. Each result code except that of closing goes
 * through Check, so a failure leaves as an exception and the Workbook owner still closes the
 * handle.
 */
#include "roster/xlssheet.h"
#include "roster/sheetcells.h"

#include <QFile>
#include <QTime>

#include <freexl.h>

#include <memory>
#include <stdexcept>

namespace {

void Check(int result)
{
    if (result != FREEXL_OK)
        throw std::runtime_error("freexl error " + std::to_string(result));
}

struct WorkbookCloser {
    void operator()(const void *handle) const { freexl_close(handle); }
};

using Workbook = std::unique_ptr<const void, WorkbookCloser>;

Workbook OpenWorkbook(const QString &path)
{
    const void *handle = nullptr;
    const int result = freexl_open(QFile::encodeName(path).constData(), &handle);
    Workbook workbook(handle); // freexl wants closing even when opening failed
    Check(result);
    return workbook;
}

// freexl gives a date as "YYYY-MM-DD", a date and time as "YYYY-MM-DD HH:MM:SS".
SheetCell DateTimeCell(const char *text)
{
    const QString value = QString::fromLatin1(text);
    // Position 11 is just past the date and the space. A bare date leaves an empty text here,
    // hence an invalid time and a day fraction of 0; 18:00:00 gives 64800000 / 86400000 = 0.75.
    const QTime time = QTime::fromString(value.mid(11), QStringLiteral("HH:mm:ss"));
    return DateCell(QDate::fromString(value.left(10), Qt::ISODate),
                    time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0);
}

SheetCell Cell(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return NumberCell(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberCell(value.value.double_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        return DateTimeCell(value.value.text_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    // A time without a date stays the text freexl gives.
    case FREEXL_CELL_TIME:
        return {QString::fromUtf8(value.value.text_value)};
    }
    // Empty cells and unlisted types still yield a cell, so later columns keep their positions.
    return {};
}

} // namespace

SheetTable ReadXlsSheet(const QString &path)
{
    const Workbook workbook = OpenWorkbook(path);
    Check(freexl_select_active_worksheet(workbook.get(), 0));
    unsigned int rows = 0;
    unsigned short columns = 0;
    Check(freexl_worksheet_dimensions(workbook.get(), &rows, &columns));
    SheetTable table;
    table.rows.reserve(rows);
    for (unsigned int row = 0; row < rows; ++row) {
        SheetRow cells;
        cells.reserve(columns);
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            Check(freexl_get_cell_value(workbook.get(), row, column, &value));
            cells.append(Cell(value));
        }
        table.rows.append(std::move(cells));
    }
    return table;
}
