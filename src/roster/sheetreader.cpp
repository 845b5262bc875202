// Chooses the reader by the file's extension and turns whatever a reader or its library throws
// into one Russian reason naming the file.
#include "roster/sheetreader.h"
#include "roster/csvsheet.h"
#include "roster/listfile.h"
#include "roster/odscheck.h"
#include "roster/workbookpackage.h"
#include "roster/workbooksheet.h"
#include "roster/xlssheet.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <new>

namespace {

struct ListFormat {
    const char *extension;
    const char *name; // as the reason names the format
    SheetTable (*read)(const ListFile &file);
};

const std::array<ListFormat, 4> ListFormats{{
    {"xlsx", "Excel (.xlsx)",
     [](const ListFile &file) {
         // A named array, so the bytes outlive the package built from them and the whole read.
         const QByteArray bytes = file.ReadAll();
         return ReadWorkbookSheet(WorkbookPackage(bytes), WorkbookFormat::Xlsx);
     }},
    {"ods", "OpenDocument (.ods)",
     [](const ListFile &file) {
         const QByteArray bytes = file.ReadAll();
         const WorkbookPackage package(bytes);
         // Runs before any row is read, so whatever this check throws stops the read and reaches
         // ReadSheet's handlers.
         CheckOdsParts(package);
         return ReadWorkbookSheet(package, WorkbookFormat::Ods);
     }},
    {"csv", "CSV", [](const ListFile &file) { return ReadCsvSheet(file.ReadAll()); }},
    {"xls", "Excel 97-2003 (.xls)", [](const ListFile &file) { return ReadXlsSheet(file.Descriptor()); }},
}};

// A library's own words are only a detail, and a short one.
constexpr qsizetype DetailChars = 200;

QString Named(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void Fail(const QString &reason)
{
    throw SheetReadError(reason.toStdString());
}

// Only the part after the last dot counts, in lower case: "list.2024.XLSX" gives "xlsx". A name
// without an extension matches no format and fails like an unknown one.
const ListFormat &FormatOf(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const ListFormat &format : ListFormats)
        if (extension == QLatin1String(format.extension))
            return format;
    Fail(QStringLiteral("Неизвестный формат списка: %1 (нужен .xlsx, .xls, .ods или .csv)").arg(Named(path)));
}

QString Damaged(const QString &path, const ListFormat &format)
{
    return QStringLiteral("Файл списка %1 повреждён или не является файлом %2")
        .arg(Named(path), QString::fromUtf8(format.name));
}

// Unlike Damaged, this wording does not blame the file's contents, since a refused list may be
// well formed.
QString Refused(const QString &path, const std::exception &reason)
{
    return QStringLiteral("Файл списка %1 не прочитан: %2").arg(Named(path), QString::fromUtf8(reason.what()));
}

SheetTable Read(const QString &path, const ListFormat &format)
{
    // Lives until the reader returns, because the .xls reader works on its descriptor instead of a
    // copy of the bytes.
    const ListFile file(path);
    if (file.Size() == 0)
        Fail(QStringLiteral("Файл списка %1 пуст").arg(Named(path)));
    return format.read(file);
}

} // namespace

SheetTable ReadSheet(const QString &path)
{
    // Chosen outside the try, as the handlers below need the format's name; an unknown extension
    // fails here with its own complete reason.
    const ListFormat &format = FormatOf(path);
    SheetTable table;
    try {
        table = Read(path, format);
    } catch (const SheetReadError &) {
        // Already names the file, so it passes unchanged; the std::exception handler would wrap it
        // in a second reason.
        throw;
    } catch (const ListRefusal &refusal) {
        Fail(Refused(path, refusal));
    } catch (const DamagedPartError &error) {
        Fail(Damaged(path, format) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc &) {
        // bad_alloc is also a std::exception, so it must be caught first or a lack of memory would
        // be reported as a damaged file.
        Fail(QStringLiteral("Файл списка %1 не прочитан: не хватило памяти").arg(Named(path)));
    } catch (const std::exception &error) { // the libraries' own, whatever a damaged file makes them throw
        Fail(Damaged(path, format)
             + QStringLiteral(" (подробности: %1)").arg(QString::fromUtf8(error.what()).left(DetailChars)));
    } catch (...) {
        Fail(Damaged(path, format));
    }
    // Having rows is not enough: a CSV of nothing but separators and blanks has rows but no value,
    // and is refused here.
    if (!table.rows.hasValue())
        Fail(QStringLiteral("В файле списка %1 нет ни одной строки").arg(Named(path)));
    return table;
}
