#pragma once
// The rows of a .csv list, every cell as text.
#include "roster/sheet.h"

#include <QByteArray>

// Bytes with a UTF-8 byte-order mark, or valid UTF-8, are UTF-8; others are Windows-1251, as
// spreadsheets in the region save "CSV". The delimiter is the one of ';', ',' and TAB found most
// often outside quotes in the first line; a line ends at LF, CR LF or CR. The lines and fields are
// counted before any is kept, so that a list beyond the limits is refused at once (ListTooLarge).
// A quote that never closes damages only its own line: the line is a row of its fields as if
// unquoted, told in the table's damaged rows, and the lines after it are read as rows.
SheetTable ReadCsvSheet(const QByteArray &bytes);
