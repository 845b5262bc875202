// Chooses the reader by the file's extension and turns whatever a reader's library throws into
// one Russian reason naming the file.
#include "roster/sheetreader.h"
#include "roster/csvsheet.h"
#include "roster/odscheck.h"
#include "roster/workbooksheet.h"
#include "roster/xlssheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

struct ListFormat {
    const char *extension;
    const char *name; // as the reason names the format
    SheetTable (*read)(const QString &path, const QByteArray &bytes);
};

// Borrows the array's memory without a copy, so the bytes must outlive the view; ReadSheet holds
// them until the reader has returned.
std::string_view View(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

const std::array<ListFormat, 4> ListFormats{{
    {"xlsx", "Excel (.xlsx)",
     [](const QString &, const QByteArray &bytes) { return ReadWorkbookSheet(View(bytes), WorkbookFormat::Xlsx); }},
    {"ods", "OpenDocument (.ods)",
     [](const QString &, const QByteArray &bytes) {
         // Runs first, so an exception from the check ends the read before the workbook reader
         // gets the bytes.
         CheckOdsParts(bytes);
         return ReadWorkbookSheet(View(bytes), WorkbookFormat::Ods);
     }},
    {"csv", "CSV", [](const QString &, const QByteArray &bytes) { return ReadCsvSheet(bytes); }},
    {"xls", "Excel 97-2003 (.xls)", [](const QString &path, const QByteArray &) { return ReadXlsSheet(path); }},
}};

QString Named(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Marked noreturn so that FormatOf may end in a call to it without returning a format.
[[noreturn]] void Fail(const QString &reason)
{
    throw SheetReadError(reason.toStdString());
}

const ListFormat &FormatOf(const QString &path)
{
    // suffix() is what follows the last dot, so "list.1.XLSX" gives "xlsx".
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const ListFormat &format : ListFormats)
        if (extension == QLatin1String(format.extension))
            return format;
    Fail(QStringLiteral("Неизвестный формат списка: %1 (нужен .xlsx, .xls, .ods или .csv)").arg(Named(path)));
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        Fail(QStringLiteral("Файл списка не найден: %1").arg(Named(path)));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Не удалось открыть файл списка %1: %2").arg(Named(path), file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when the read breaks off, so only error() tells a
    // partial file from a whole one.
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Не удалось прочитать файл списка %1: %2").arg(Named(path), file.errorString()));
    return bytes;
}

QString Damaged(const QString &path, const ListFormat &format)
{
    return QStringLiteral("Файл списка %1 повреждён или не является файлом %2")
        .arg(Named(path), QString::fromUtf8(format.name));
}

// A number cell counts whatever its text; a text cell of nothing but spaces does not.
bool HasValue(const SheetTable &table)
{
    for (const SheetRow &row : table.rows)
        for (const SheetCell &cell : row)
            if (cell.isNumber || !cell.text.trimmed().isEmpty())
                return true;
    return false;
}

} // namespace

SheetTable ReadSheet(const QString &path)
{
    // The format is settled before the disk is touched, so an unknown extension is reported even
    // when the file does not exist.
    const ListFormat &format = FormatOf(path);
    const QByteArray bytes = Contents(path);
    // Told apart here, since a reader given no bytes could only end in the "damaged" reason. This
    // check and the one after the read stand outside the try, so their reasons are not reworded.
    if (bytes.isEmpty())
        Fail(QStringLiteral("Файл списка %1 пуст").arg(Named(path)));
    SheetTable table;
    try {
        table = format.read(path, bytes);
    } catch (const DamagedPartError &error) {
        Fail(Damaged(path, format) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    } catch (...) { // the libraries' own exceptions, whatever a damaged file makes them throw
        Fail(Damaged(path, format));
    }
    if (!HasValue(table))
        Fail(QStringLiteral("В файле списка %1 нет ни одной строки").arg(Named(path)));
    return table;
}
