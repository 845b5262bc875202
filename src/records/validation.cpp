/*
 * Plain checks over dates, numbers and text that keep no state: today's date and the locale come
 * in as parameters, and the rule for birth and examination dates builds on the shared year count.
 */
#include "records/validation.h"

#include "common/text.h"

namespace {

constexpr double DaysPerYear = 365.25;
constexpr int MinimumAge = 15;
constexpr qsizetype TemporaryCertificateLength = 9;
constexpr qsizetype NewPolicyLength = 16;

} // namespace

int WholeYearsApart(const QDate &date, const QDate &today)
{
    // The fraction is cut off, so 365 days give 0 years and 366 give 1.
    return static_cast<int>(qAbs(date.daysTo(today)) / DaysPerYear);
}

bool DatePasses(const QDate &date, const QDate &today, bool recent)
{
    // daysTo answers 0 for a null date, which would pass as a recent examination.
    if (date.isNull())
        return false;
    const int years = WholeYearsApart(date, today);
    // An examination may be booked ahead; nobody is born in the future.
    return recent ? years == 0 : date <= today && years >= MinimumAge;
}

bool DateWithinLife(const QDate &date, const QDate &birth, const QDate &today)
{
    return date.isValid() && date <= today && (birth.isNull() || date >= birth);
}

bool NumberPasses(const QString &text, double limit, const QLocale &locale)
{
    bool converted = false;
    const double value = locale.toDouble(text, &converted);
    return converted && value > 0 && value <= limit;
}

bool PressurePasses(const QString &text)
{
    // "120/80" gives 4, and 5 < 6 holds; "120/8" fails on 5 < 5.
    const qsizetype slash = text.indexOf(u'/') + 1; // counted from 1, 0 when there is none
    return slash > 0 && slash + 1 < text.size();
}

bool SeriesRequired(const QString &policyNumber)
{
    // Counted in UTF-8 bytes: a Cyrillic letter counts as two.
    const qsizetype length = TrimControls(policyNumber).toUtf8().size();
    return length != TemporaryCertificateLength && length != NewPolicyLength;
}
