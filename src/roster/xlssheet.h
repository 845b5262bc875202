#pragma once
// The first sheet of an old Excel .xls workbook, read by freexl.
#include "roster/sheet.h"

#include <QString>

// Throws std::runtime_error for a file freexl cannot read as a workbook.
SheetTable ReadXlsSheet(const QString &path);
