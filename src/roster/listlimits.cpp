/*
 * Holds a list to its limits: each check compares one measure with its maximum, returns silently
 * up to and including it, and beyond it throws ListTooLarge through Refuse with a Russian reason.
 * The checks keep no state, so they serve a total known in advance as well as one still growing,
 * as in ListFile::ReadAll.
 */
#include "roster/listlimits.h"

namespace {

// The form of a Russian noun after the number: 1 строка, 2 строки, 5 строк (and 11 строк).
QString Counted(qint64 number, const char *one, const char *few, const char *many)
{
    // The teens are tested first: 112 has units 2 but tens 12 and takes many, while 121 has tens
    // 21 and units 1 and takes one.
    const qint64 tens = number % 100, units = number % 10;
    const char *form = tens >= 11 && tens <= 14 ? many : units == 1 ? one : units >= 2 && units <= 4 ? few : many;
    return GroupedNumber(number) + u' ' + QString::fromUtf8(form);
}

QString Megabytes(qint64 bytes)
{
    // Rounds up, so a size one byte over a whole limit shows as the next number and never reads
    // the same as the limit.
    return QStringLiteral("%1 МБ").arg(GroupedNumber((bytes + MiB - 1) / MiB));
}

[[noreturn]] void Refuse(const QString &reason)
{
    throw ListTooLarge(reason.toStdString());
}

} // namespace

QString GroupedNumber(qint64 number)
{
    // The sign is put back last, or it would count as a digit and -123456 would get a blank right
    // after the minus.
    QString digits = QString::number(number < 0 ? -number : number);
    // Goes from the right, so an insertion leaves the positions still to come unchanged: 1234567
    // is split at 4, then at 1, giving "1 234 567". Stopping at 0 keeps 123 free of a leading
    // blank.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return number < 0 ? u'-' + digits : digits;
}

void CheckFileSize(qint64 bytes)
{
    if (bytes > MaxListFileBytes)
        Refuse(QStringLiteral("слишком большой файл: %1, допускается %2")
                   .arg(Megabytes(bytes), Megabytes(MaxListFileBytes)));
}

void CheckRowCount(qint64 rows)
{
    if (rows > MaxListRows)
        Refuse(QStringLiteral("слишком большой файл: %1, допускается %2")
                   .arg(Counted(rows, "строка", "строки", "строк"), GroupedNumber(MaxListRows)));
}

void CheckColumnCount(qint64 columns)
{
    if (columns > MaxListColumns)
        Refuse(QStringLiteral("слишком широкий список: %1, допускается %2")
                   .arg(Counted(columns, "столбец", "столбца", "столбцов"), GroupedNumber(MaxListColumns)));
}

void CheckCellCount(qint64 cells)
{
    // The reason names just the limit, so it also holds for a running count whose final total is
    // unknown.
    if (cells > MaxListCells)
        Refuse(QStringLiteral("слишком большой файл: больше %1 заполненных ячеек").arg(GroupedNumber(MaxListCells)));
}

void CheckCellLength(qint64 chars)
{
    if (chars > MaxCellChars)
        Refuse(QStringLiteral("слишком длинная ячейка: %1, допускается %2")
                   .arg(Counted(chars, "символ", "символа", "символов"), GroupedNumber(MaxCellChars)));
}

void CheckTextSize(qint64 bytes)
{
    if (bytes > MaxTextBytes)
        Refuse(QStringLiteral("слишком большой файл: тексты ячеек вместе больше %1").arg(Megabytes(MaxTextBytes)));
}

void CheckPartSize(const QString &part, qint64 bytes)
{
    // The limit here is for one unpacked part; CheckPartsSize bounds the sum, which many parts of
    // permitted size could still exceed.
    if (bytes > MaxPartBytes)
        Refuse(QStringLiteral("слишком большой файл: часть %1 распаковывается больше чем в %2")
                   .arg(part, Megabytes(MaxPartBytes)));
}

void CheckPartsSize(qint64 bytes)
{
    if (bytes > MaxPartsBytes)
        Refuse(QStringLiteral("слишком большой файл: его части вместе распаковываются больше чем в %1")
                   .arg(Megabytes(MaxPartsBytes)));
}

void CheckPartCount(qint64 parts)
{
    if (parts > MaxPackageParts)
        Refuse(QStringLiteral("слишком большой файл: %1, допускается %2")
                   .arg(Counted(parts, "часть", "части", "частей"), GroupedNumber(MaxPackageParts)));
}
