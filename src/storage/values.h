#pragma once
// Encoding of column values in the database file: dates as ISO 8601 text (empty for no date),
// Booleans as 0/1, NULL read as empty text, 0 or no date.
#include "storage/records.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QVariant>

// "2026-12-15" for a date at midnight, "2026-12-15T12:30:00" with a time, "" for no date.
QString DateTimeToIso(const QDateTime &value);
// The inverse; an empty or unreadable text gives the null QDateTime (no date).
QDateTime IsoToDateTime(QStringView text);
// A date of the calendar as the stored date-time (midnight), or no date for a null QDate.
QDateTime DateValue(const QDate &date);

// The value bound into SQL for a column of the given type.
QVariant ValueToSql(const QVariant &value, ColumnType type);
// The field value for the text the database answered for such a column (NULL as empty text).
QVariant TextToValue(QByteArrayView utf8, ColumnType type);
// Display text of a value (dates ISO, Booleans 0/1, reals with the shortest exact text).
QString ValueToText(const QVariant &value, ColumnType type);
