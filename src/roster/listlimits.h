#pragma once
// How much of a list the program reads: far beyond any institution's list (the largest universities
// of a region have some tens of thousands of students in a dozen columns), and small enough that
// a file made to exhaust memory or time is refused before it does.
#include "roster/sheet.h"

#include <QString>

constexpr qint64 MiB = 1024 * 1024;

constexpr qint64 MaxListFileBytes = 128 * MiB;
constexpr qint64 MaxListRows = 200000; // lines of the file, the headings and empty ones included
constexpr qint64 MaxListColumns = 100;
constexpr qint64 MaxListCells = 5000000; // cells holding a value, in all rows together
constexpr qint64 MaxCellChars = 10000000;
// A part of an .xlsx or .ods package as it unpacks, and all its XML parts together.
constexpr qint64 MaxPartBytes = 128 * MiB;
constexpr qint64 MaxPartsBytes = 256 * MiB;
constexpr qint64 MaxPackageParts = 10000;
constexpr qint64 MaxTextBytes = 512 * MiB; // the texts of all cells together, as UTF-8

// A list beyond one of the limits; what() is the Russian reason (UTF-8), without the file's name.
class ListTooLarge : public ListRefusal {
public:
    using ListRefusal::ListRefusal;
};

// Digits in groups of three with a space between, as the reasons write counts: "32 767".
QString GroupedNumber(qint64 number);

// Each throws ListTooLarge when the count passes its limit.
void CheckFileSize(qint64 bytes);
void CheckRowCount(qint64 rows);
void CheckColumnCount(qint64 columns);
void CheckCellCount(qint64 cells);
void CheckCellLength(qint64 chars);
void CheckTextSize(qint64 bytes);
void CheckPartSize(const QString &part, qint64 bytes);
void CheckPartsSize(qint64 bytes);
void CheckPartCount(qint64 parts);
