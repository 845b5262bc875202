#pragma once
// The rows of a .csv list, every cell as text.
#include "roster/sheet.h"

#include <QByteArray>

// Bytes with a UTF-8 byte-order mark, or valid UTF-8, are UTF-8; others are Windows-1251, as
// spreadsheets in the region save "CSV". The delimiter is the one of ';', ',' and TAB found most
// often outside quotes in the first line; a line ends at LF, CR LF or CR. The lines and fields are
// counted before any is kept, so that a list beyond the limits is refused at once (ListTooLarge).
// Throws DamagedPartError for a quoted field that never ends.
SheetTable ReadCsvSheet(const QByteArray &bytes);
