/*
 * Converts column values to their database form and back, and to display text. ValueToSql,
 * TextToValue and ValueToText each switch on the column type and hand dates to the ISO helpers, so
 * binding, reading and display share one date format. The functions keep no state and can be
 * called in any order.
 */
#include "storage/values.h"

#include <charconv>

namespace {
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
} // namespace

QString DateTimeToIso(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Midnight drops the time part, so a date stored as "2026-12-15" reads back through DateValue
    // and is written again unchanged.
    return value.time() == QTime(0, 0) ? value.date().toString(DateFormat) : value.toString(DateTimeFormat);
}

QDateTime IsoToDateTime(QStringView text)
{
    if (text.isEmpty())
        return {};
    if (text.size() == 10)
        return DateValue(QDate::fromString(text.toString(), DateFormat));
    // Parsing stops after 19 characters, at the seconds. setTimeSpec then relabels the clock time
    // as UTC instead of converting it.
    QDateTime value = QDateTime::fromString(text.left(19).toString(), DateTimeFormat);
    value.setTimeSpec(Qt::UTC);
    return value;
}

QDateTime DateValue(const QDate &date)
{
    // UTC keeps stored dates free of daylight-saving shifts.
    return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime();
}

QVariant ValueToSql(const QVariant &value, ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return value.toString();
    case ColumnType::DateTime:
        return DateTimeToIso(value.toDateTime());
    case ColumnType::Real:
        return value.toDouble();
    case ColumnType::Boolean:
        return value.toBool() ? 1 : 0;
    case ColumnType::Integer:
    case ColumnType::Reference:
        break;
    }
    return value.toLongLong();
}

QVariant TextToValue(QByteArrayView utf8, ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return QString::fromUtf8(utf8);
    case ColumnType::DateTime:
        return IsoToDateTime(QString::fromUtf8(utf8));
    case ColumnType::Real: {
        double number = 0;
        // from_chars ignores the locale and leaves number at 0 when the text is no number, which
        // covers NULL.
        std::from_chars(utf8.data(), utf8.data() + utf8.size(), number);
        return number;
    }
    case ColumnType::Boolean:
        // A single character is true unless it is '0'; longer text is true unless it is "0.0";
        // empty text is false.
        return utf8.size() == 1 ? utf8[0] != '0' : !utf8.isEmpty() && utf8 != "0.0";
    case ColumnType::Integer:
        return int(QByteArray::fromRawData(utf8.data(), utf8.size()).toLongLong());
    case ColumnType::Reference:
        break;
    }
    return QByteArray::fromRawData(utf8.data(), utf8.size()).toLongLong();
}

QString ValueToText(const QVariant &value, ColumnType type)
{
    switch (type) {
    case ColumnType::DateTime:
        return DateTimeToIso(value.toDateTime());
    case ColumnType::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnType::Real:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}
