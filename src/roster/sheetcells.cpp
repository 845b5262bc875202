#include "roster/sheetcells.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr double MaxSerialDay = 1e7; // beyond year 29000

} // namespace

SheetCell NumberCell(double value)
{
    // The shortest text that reads back as the same value, never in exponent form.
    return {QString::number(value, 'f', QLocale::FloatingPointShortest), value, true};
}

SheetCell DateCell(double serialDay)
{
    // A damaged file's "date" beyond any calendar stays the number it is.
    if (!(std::fabs(serialDay) < MaxSerialDay))
        return NumberCell(serialDay);
    const QDate date = SerialDayOrigin.addDays(qint64(std::floor(serialDay)));
    return {date.toString(QStringLiteral("dd.MM.yyyy")), serialDay, true};
}

SheetCell DateCell(const QDate &date, double dayFraction)
{
    return DateCell(double(SerialDayOrigin.daysTo(date)) + dayFraction);
}
