#pragma once
// The plausibility rules a student's examination record must meet before it is saved. Today's
// date is a parameter, so the rules read the same on any day they are tested.
#include <QDate>
#include <QLocale>
#include <QString>

// Highest plausible mass (kg) and height (cm).
constexpr double MassLimit = 200;
constexpr double HeightLimit = 300;

// Whole years of 365.25 days between the two dates, in either direction.
int WholeYearsApart(const QDate &date, const QDate &today);

// An examination date (`recent`) lies less than a year from today, before or after; a date of
// birth lies at least 15 years back, never ahead. No date never passes.
bool DatePasses(const QDate &date, const QDate &today, bool recent);

// Any other date of the record: a real date, not before the birth and not after today, since
// nothing is done to a student before he is born or on a day yet to come. A null `birth` sets no
// lower bound.
bool DateWithinLife(const QDate &date, const QDate &birth, const QDate &today);

// A measurement above 0 and not above `limit`, written in the locale's number format.
bool NumberPasses(const QString &text, double limit, const QLocale &locale);

// Blood pressure: a "/" followed by at least two characters; what comes before it is free.
bool PressurePasses(const QString &text);

// Temporary certificates (9 digits) and new-style policies (16 digits) have no series.
bool SeriesRequired(const QString &policyNumber);
