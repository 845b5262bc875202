#pragma once
// Number and date cells as every list format shows them, so that the next stage sees one form.
#include "roster/sheet.h"

#include <QDate>

// Spreadsheets count days from 30.12.1899: serial day 1 is 31.12.1899, 45000 is 15.03.2023.
inline const QDate SerialDayOrigin{1899, 12, 30};

// The value without grouping, with "." decimals and no trailing zeros: "3", "12.5".
SheetCell NumberCell(double value);
// A date (with its time of day as the fraction) shown as "dd.MM.yyyy".
SheetCell DateCell(double serialDay);
SheetCell DateCell(const QDate &date, double dayFraction = 0);
