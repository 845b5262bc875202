/*
 * Translates SQLite result codes into Russian messages. Both SqliteStorageError overloads wrap the
 * text of the matching SqliteErrorText, and the exception overload of that one picks a code and
 * passes it to the overload taking a code. There meaningOf looks the code up in two tables and
 * SQLite's own text is added in brackets.
 */
#include "storage/sqliteerrors.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace {

struct Meaning {
    int code;
    const char *text;
};

// Extended codes first: they say more than their primary code.
constexpr Meaning ExtendedMeanings[] = {
    {SQLITE_IOERR_READ, "Ошибка чтения файла базы данных"},
    {SQLITE_IOERR_SHORT_READ, "Ошибка чтения файла базы данных"},
    {SQLITE_IOERR_WRITE, "Ошибка записи файла базы данных"},
    {SQLITE_IOERR_FSYNC, "Ошибка записи файла базы данных"},
    {SQLITE_READONLY_DBMOVED, "Файл базы данных перемещен или удален, пока программа работала с ним"},
};

// Holds primary codes only: meaningOf compares these with the low byte of the result code, so an
// extended code entered here would never match.
constexpr Meaning PrimaryMeanings[] = {
    {SQLITE_CORRUPT, "Файл базы данных поврежден"},
    {SQLITE_NOTADB, "Файл не является базой данных или поврежден"},
    {SQLITE_FULL, "Недостаточно места на диске для записи базы данных"},
    {SQLITE_READONLY, "Запись в базу данных невозможна: файл или папка доступны только для чтения"},
    {SQLITE_CANTOPEN, "Не удалось открыть файл базы данных: нет доступа к файлу или папке"},
    {SQLITE_PERM, "Нет прав доступа к файлу базы данных"},
    {SQLITE_AUTH, "Нет прав на это действие с базой данных"},
    {SQLITE_BUSY, "База данных занята другой программой или другим пользователем, повторите позже"},
    {SQLITE_LOCKED, "Таблица базы данных занята другой операцией, повторите позже"},
    {SQLITE_IOERR, "Ошибка чтения или записи файла базы данных"},
    {SQLITE_CONSTRAINT, "Запись нарушает ограничение базы данных"},
    {SQLITE_NOMEM, "Недостаточно памяти для работы с базой данных"},
    {SQLITE_TOOBIG, "Значение слишком велико для базы данных"},
    {SQLITE_INTERRUPT, "Операция с базой данных прервана"},
    {SQLITE_PROTOCOL, "Ошибка блокировки файла базы данных, повторите позже"},
};

// An extended code carries its primary code in the low byte. SQLITE_BUSY_SNAPSHOT, 517, is not in
// the first table, and 517 & 0xff is 5, SQLITE_BUSY, so it gets that text. A code found in neither
// table, such as SQLITE_ERROR, gets the general one.
const char *meaningOf(int resultCode)
{
    for (const Meaning &m : ExtendedMeanings)
        if (m.code == resultCode)
            return m.text;
    for (const Meaning &m : PrimaryMeanings)
        if (m.code == (resultCode & 0xff))
            return m.text;
    return "Ошибка базы данных";
}

} // namespace

QString SqliteErrorText(int resultCode, const QString &sqliteText)
{
    const QString meaning = QString::fromUtf8(meaningOf(resultCode));
    const QString detail = sqliteText.trimmed();
    // With no text from SQLite, or only blanks, the meaning stands alone without empty brackets.
    return detail.isEmpty() ? meaning : meaning + QStringLiteral(" (") + detail + QLatin1Char(')');
}

StorageError SqliteStorageError(int resultCode, const QString &sqliteText)
{
    // toStdString encodes as UTF-8, so what() has to be read back with fromUtf8 to keep the
    // Cyrillic text.
    return StorageError(SqliteErrorText(resultCode, sqliteText).toStdString());
}

QString SqliteErrorText(const SQLite::Exception &e)
{
    // An exception that SQLiteCpp raises itself carries no extended code.
    const int code = e.getExtendedErrorCode() != -1 ? e.getExtendedErrorCode() : e.getErrorCode();
    return SqliteErrorText(code, QString::fromUtf8(e.what()));
}

StorageError SqliteStorageError(const SQLite::Exception &e)
{
    return StorageError(SqliteErrorText(e).toStdString());
}
