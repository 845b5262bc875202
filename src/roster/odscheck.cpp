#include "roster/odscheck.h"
#include "roster/workbookpackage.h"

#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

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

// The tokens the data given so far holds; the reader stops at the end of the data and goes on
// when more is added.
void CheckTokens(QXmlStreamReader &reader, std::optional<QString> &style, const char *name)
{
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            CheckElement(reader, style, name);
        else if (token == QXmlStreamReader::EndElement && IsStyle(reader))
            style.reset();
        else if (token == QXmlStreamReader::Invalid)
            return;
    }
}

void CheckXml(PackagePart &part, const char *name)
{
    QXmlStreamReader reader;
    std::optional<QString> style; // the family of the style being read
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (qint64 count; (count = part.Read(chunk.data(), chunk.size())) > 0;) {
        reader.addData(chunk.first(count));
        CheckTokens(reader, style, name);
        if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            break;
    }
    if (reader.hasError())
        Refuse(QStringLiteral("в %1 ошибка XML в строке %2").arg(QLatin1StringView(name)).arg(reader.lineNumber()));
}

} // namespace

void CheckOdsParts(const WorkbookPackage &package)
{
    for (const char *name : StyledParts)
        if (const std::unique_ptr<PackagePart> part = package.Part(name))
            CheckXml(*part, name);
        else if (name == StyledParts.front()) // the cells themselves; styles.xml may be left out
            Refuse(QStringLiteral("нет части content.xml, в которой хранятся ячейки"));
}
