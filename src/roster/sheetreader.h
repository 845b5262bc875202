#pragma once
// Reads an institution's student list from the spreadsheet or text file the institution sent.
#include "roster/sheet.h"

#include <QString>

// The file dialog's filter of the list formats ReadSheet knows.
inline const QString ListFileFilter = QStringLiteral("Списки студентов (*.xlsx *.xls *.ods *.csv)");

// The first sheet of an .xlsx, .xls or .ods workbook, or the rows of a .csv file, chosen by the
// file's extension whatever its case. Number cells keep their value and show it without grouping,
// with "." decimals; date cells keep their serial day (days since 30.12.1899) and show "dd.MM.yyyy".
// CSV cells are all text. Only a regular file is read (links followed), and only within the list
// limits (listlimits.h). Throws SheetReadError naming the file when it is missing, unreadable, not
// a regular file, of another format, damaged, beyond the limits or holds no row.
SheetTable ReadSheet(const QString &path);
