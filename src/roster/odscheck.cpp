/*
 * Checks the style data of an ODS package and throws DamagedPartError at the first fault found.
 * The package is opened as a ZIP archive in memory, and each styled part is unpacked whole and
 * then streamed through an XML reader. While reading, the family of the enclosing style is
 * remembered, so that column and row properties can be compared with it. A part the archive does
 * not contain is skipped, and a normal return means that nothing was refused.
 */
#include "roster/odscheck.h"

#include <QString>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

using ZipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipEntry = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// The parts whose styles liborcus reads: the automatic styles in the content and the named ones.
constexpr std::array<const char *, 2> StyledParts{"content.xml", "styles.xml"};

// Names are compared by this URI, so the prefix a document binds to it does not matter.
constexpr QLatin1StringView StyleNamespace("urn:oasis:names:tc:opendocument:xmlns:style:1.0");

// The values of style:family in ODF 1.2 and 1.3.
constexpr std::array<QLatin1StringView, 15> StyleFamilies{{
    QLatin1StringView("paragraph"),
    QLatin1StringView("text"),
    QLatin1StringView("section"),
    QLatin1StringView("ruby"),
    QLatin1StringView("table"),
    QLatin1StringView("table-column"),
    QLatin1StringView("table-row"),
    QLatin1StringView("table-cell"),
    QLatin1StringView("table-page"),
    QLatin1StringView("chart"),
    QLatin1StringView("default"),
    QLatin1StringView("drawing-page"),
    QLatin1StringView("graphic"),
    QLatin1StringView("presentation"),
    QLatin1StringView("control"),
}};

[[noreturn]] void Refuse(const QString &reason)
{
    throw DamagedPartError(reason.toStdString());
}

// The archive reads straight from the package's bytes without copying or owning them, so the
// package must outlive the returned handle. The deleter is zip_discard, which closes the archive
// without writing anything.
ZipArchive Open(const QByteArray &package)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    ZipArchive zip(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr, zip_discard);
    zip_error_fini(&error);
    if (!zip) {
        // A successful open hands the source over to the archive; after a failed one it still
        // belongs to the caller and has to be freed here.
        if (source)
            zip_source_free(source);
        Refuse(QStringLiteral("это не ZIP-архив"));
    }
    return zip;
}

// The part's bytes, read in pieces so that a size the archive merely claims allocates nothing.
std::optional<QByteArray> Part(zip_t *zip, const char *name)
{
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    if (index < 0)
        return std::nullopt;
    const ZipEntry entry(zip_fopen_index(zip, zip_uint64_t(index), 0), zip_fclose);
    QByteArray bytes;
    char buffer[64 * 1024];
    // Starting at -1 makes an entry that cannot be opened end in the same refusal as a failed
    // read. An empty entry reads 0 at once and gives empty bytes.
    zip_int64_t count = -1;
    while (entry && (count = zip_fread(entry.get(), buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(count));
    if (count < 0)
        Refuse(QStringLiteral("не читается %1").arg(QLatin1StringView(name)));
    return bytes;
}

// The family a style names; empty when it names none.
QString FamilyOf(const QXmlStreamReader &reader)
{
    return reader.attributes().value(StyleNamespace, QLatin1StringView("family")).toString();
}

// Used for both start and end tags, so the elements that set the current family are the same ones
// that clear it.
bool IsStyle(const QXmlStreamReader &reader)
{
    return reader.namespaceUri() == StyleNamespace
           && (reader.name() == QLatin1StringView("style") || reader.name() == QLatin1StringView("default-style"));
}

// liborcus takes a style's column or row properties for those of its family without looking.
std::optional<QLatin1StringView> FamilyNeeded(const QXmlStreamReader &reader)
{
    if (reader.namespaceUri() != StyleNamespace)
        return std::nullopt;
    if (reader.name() == QLatin1StringView("table-column-properties"))
        return QLatin1StringView("table-column");
    if (reader.name() == QLatin1StringView("table-row-properties"))
        return QLatin1StringView("table-row");
    return std::nullopt;
}

// Between calls, style is nullopt outside a style, an empty string inside one that names no
// family, and otherwise the family's name.
void CheckElement(const QXmlStreamReader &reader, std::optional<QString> &style, const char *name)
{
    const QLatin1StringView part(name);
    // The family attribute is checked on every element that carries it, not just on styles; an
    // empty value is refused too, as it is not in the list.
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        if (attribute.namespaceUri() == StyleNamespace && attribute.name() == QLatin1StringView("family")
            && std::find(StyleFamilies.begin(), StyleFamilies.end(), attribute.value()) == StyleFamilies.end())
            Refuse(QStringLiteral("в %1 неизвестное семейство стилей «%2»").arg(part, attribute.value().toString()));
    // Example: a style of family "table-cell" sets style, and a table-column-properties element
    // inside it needs "table-column", so the part is refused. A style without a family is refused
    // there as well, while such properties outside any style pass.
    if (IsStyle(reader))
        style = FamilyOf(reader);
    else if (const std::optional<QLatin1StringView> needed = FamilyNeeded(reader); needed && style && *style != *needed)
        Refuse(QStringLiteral("в %1 свойства %2 у стиля семейства «%3»").arg(part, reader.name().toString(), *style));
}

void CheckXml(const QByteArray &xml, const char *name)
{
    QXmlStreamReader reader(xml);
    std::optional<QString> style; // the family of the style being read
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            CheckElement(reader, style, name);
        else if (token == QXmlStreamReader::EndElement && IsStyle(reader))
            style.reset();
    }
    // An XML error also ends the loop above, so it is told from a normal end only here. A style
    // fault that comes before the broken spot is reported first.
    if (reader.hasError())
        Refuse(QStringLiteral("в %1 ошибка XML в строке %2").arg(QLatin1StringView(name)).arg(reader.lineNumber()));
}

} // namespace

void CheckOdsParts(const QByteArray &package)
{
    const ZipArchive zip = Open(package);
    for (const char *name : StyledParts)
        if (const std::optional<QByteArray> xml = Part(zip.get(), name))
            CheckXml(*xml, name);
}
