#pragma once
// The first sheet of an old Excel .xls workbook, read by freexl in a copy of the running executable
// (xlsreading.cpp), so that a fault inside the library cannot touch the program's own memory.
#include "roster/sheet.h"

// The workbook open on the descriptor. Throws ListRefusal ("файл .xls повреждён или не читается")
// when freexl cannot read it or its reading crashes, passes its limits or answers what is no
// sheet; ListTooLarge for a sheet past the list limits.
SheetTable ReadXlsSheet(int descriptor);
