#pragma once
// The first sheet of an .xlsx or .ods workbook, read by liborcus into the list's cells.
#include "roster/sheet.h"

class WorkbookPackage;

enum class WorkbookFormat { Xlsx, Ods };

// The workbook's first sheet, from the package's XML parts. Throws ListTooLarge for a part or a
// value past the list limits, DamagedPartError for a part that does not unpack; other bytes that
// are no such workbook make liborcus throw its own exceptions.
SheetTable ReadWorkbookSheet(const WorkbookPackage &package, WorkbookFormat format);
