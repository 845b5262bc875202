#pragma once
// The first sheet of an .xlsx or .ods workbook, read by liborcus into the list's cells.
#include "roster/sheet.h"

#include <string_view>

enum class WorkbookFormat { Xlsx, Ods };

// The workbook's first sheet from the file's bytes. Bytes that are no such workbook make liborcus
// throw its own exceptions (or std::out_of_range for a cell beyond any sheet's size).
SheetTable ReadWorkbookSheet(std::string_view bytes, WorkbookFormat format);
