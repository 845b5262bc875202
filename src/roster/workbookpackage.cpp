/*
 * Opens a workbook's ZIP package from memory with libzip and hands out its parts, either one at a
 * time through Part or, through XmlParts, as a new uncompressed archive of the XML parts alone,
 * adjusted to what liborcus can read. XmlParts first goes through the directory and checks the
 * claimed sizes, then unpacks part after part with PackagePart and ReadExactly, lets ForLiborcus
 * rewrite those that need it and adds them to a StoredArchive. Sizes named in the package are
 * treated as claims and compared with the bytes that really come out. Unreadable data ends in
 * DamagedPartError, thrown by Damaged.
 */
#include "roster/workbookpackage.h"
#include "roster/listlimits.h"
#include "roster/sheet.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void Damaged(const QString &reason)
{
    throw DamagedPartError(reason.toStdString());
}

// What a part claims, taken no further than one byte past the part limit.
qint64 ClaimedSize(const zip_stat_t &stat)
{
    // The smaller value is taken while still unsigned: a claim of 2^63 or more converted directly
    // would turn negative and look small, whereas one byte past the limit still counts as too
    // large.
    return qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(MaxPartBytes) + 1));
}

// libzip marks in stat.valid which fields it filled in. These four are used without further tests,
// so a part lacking one of them is refused.
constexpr zip_uint64_t NeededStat = ZIP_STAT_NAME | ZIP_STAT_INDEX | ZIP_STAT_SIZE | ZIP_STAT_CRC;

bool IsXmlPart(const QString &name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

void AppendLittleEndian(QByteArray &out, quint64 value, int bytes)
{
    // Lowest byte first: 0x0800 in 2 bytes is written as 00 08. Bits above the given width are
    // dropped.
    for (int at = 0; at < bytes; ++at)
        out.append(char((value >> (8 * at)) & 0xFF));
}

// An archive of parts stored without compression, in the plain ZIP format every reader knows
// (no ZIP64: the part limits keep it far below 4 GiB).
class StoredArchive {
public:
    explicit StoredArchive(qint64 reserve) { m_bytes.reserve(reserve); }

    // The part's local header; its bytes follow through Data().
    void StartPart(const QByteArray &name, quint32 crc, quint32 size)
    {
        // The directory entry must be made before the local header is appended, because Header
        // records the current end of m_bytes as the place where the part starts. With a first part
        // named "a.xml" of 10 bytes, the second starts at 30 + 5 + 10 = 45.
        m_directory.append(Header(0x02014b50, name, crc, size, true));
        m_bytes.append(Header(0x04034b50, name, crc, size, false));
        ++m_parts;
    }
    // The caller must append exactly the announced size before the next StartPart or Finish, as
    // the later offsets are taken from the length of this buffer.
    QByteArray &Data() { return m_bytes; }
    QByteArray Finish()
    {
        // Taken before the directory is appended, since the end record has to point to the
        // directory's first byte. The buffer is moved out at the end, so the archive can be
        // finished only once.
        const qint64 directoryStart = m_bytes.size();
        m_bytes.append(m_directory);
        AppendLittleEndian(m_bytes, 0x06054b50, 4);
        AppendLittleEndian(m_bytes, 0, 4); // this disk, the directory's disk
        AppendLittleEndian(m_bytes, m_parts, 2);
        AppendLittleEndian(m_bytes, m_parts, 2);
        AppendLittleEndian(m_bytes, quint64(m_directory.size()), 4);
        AppendLittleEndian(m_bytes, quint64(directoryStart), 4);
        AppendLittleEndian(m_bytes, 0, 2); // no comment
        return std::move(m_bytes);
    }

private:
    // Builds both kinds of header, as a directory entry repeats the local header's fields with a
    // few more around them: without the name it is 30 bytes for the local one and 46 for the
    // central one.
    QByteArray Header(quint32 signature, const QByteArray &name, quint32 crc, quint32 size, bool central) const
    {
        QByteArray header;
        AppendLittleEndian(header, signature, 4);
        if (central)
            AppendLittleEndian(header, 20, 2); // made by
        AppendLittleEndian(header, 20, 2); // needed to extract
        AppendLittleEndian(header, 0x0800, 2); // names in UTF-8
        AppendLittleEndian(header, 0, 2); // stored
        AppendLittleEndian(header, 0, 2); // time
        AppendLittleEndian(header, 0x21, 2); // 01.01.1980
        AppendLittleEndian(header, crc, 4);
        // The packed and the unpacked size, equal because nothing is compressed.
        AppendLittleEndian(header, size, 4);
        AppendLittleEndian(header, size, 4);
        AppendLittleEndian(header, quint64(name.size()), 2);
        AppendLittleEndian(header, 0, 2); // no extra field
        if (central) {
            AppendLittleEndian(header, 0, 2); // no comment
            AppendLittleEndian(header, 0, 2); // disk
            AppendLittleEndian(header, 0, 2); // internal attributes
            AppendLittleEndian(header, 0, 4); // external attributes
            AppendLittleEndian(header, quint64(m_bytes.size()), 4);
        }
        header.append(name);
        return header;
    }

    QByteArray m_bytes;
    QByteArray m_directory;
    quint64 m_parts = 0;
};

bool IsRelationshipsPart(const QString &name)
{
    return name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

quint32 Crc32(const QByteArray &bytes)
{
    // The CRC-32 that ZIP uses, with its table built once on first use. It is needed only for
    // rewritten parts, the others keep the sum from the archive. No bytes at all give 0.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values{};
        for (quint32 byte = 0; byte < 256; ++byte) {
            quint32 value = byte;
            for (int bit = 0; bit < 8; ++bit)
                value = value & 1 ? 0xEDB88320 ^ (value >> 1) : value >> 1;
            values[byte] = value;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes)
        crc = table[(crc ^ uchar(c)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// An absolute part name ("/xl/worksheets/sheet1.xml") as the path from the folder of the part the
// relationships belong to: liborcus finds a part only by a relative target.
QString RelativeTarget(const QString &relationshipsPart, const QString &absolute)
{
    // From "xl/_rels/workbook.xml.rels", "/xl/worksheets/sheet1.xml" becomes
    // "worksheets/sheet1.xml". From "xl/worksheets/_rels/sheet1.xml.rels",
    // "/xl/drawings/drawing1.xml" becomes "../drawings/drawing1.xml": the shared "xl" is dropped
    // and the one folder left over gives one step up.
    QStringList from = relationshipsPart.split(QLatin1Char('/'));
    from.removeLast(); // the relationships file
    if (!from.isEmpty())
        from.removeLast(); // its "_rels" folder
    QStringList to = absolute.mid(1).split(QLatin1Char('/'));
    // The last piece of the target is its file name and must stay, even where a folder has the
    // same name.
    while (!from.isEmpty() && to.size() > 1 && from.first() == to.first()) {
        from.removeFirst();
        to.removeFirst();
    }
    return QStringLiteral("../").repeated(from.size()) + to.join(QLatin1Char('/'));
}

// The relationships with every target inside the package named relatively; an external target
// stays as it is.
QByteArray WithRelativeTargets(const QString &name, const QByteArray &xml)
{
    // The word boundary keeps the enclosing Relationships element from matching. In the second
    // pattern group 2 is the opening quote, which the same quote must close, and group 3 is the
    // path after the leading slash.
    static const QRegularExpression relationship(QStringLiteral("<(?:\\w+:)?Relationship\\b[^>]*>"));
    static const QRegularExpression absolute(QStringLiteral("(\\bTarget\\s*=\\s*)([\"'])/([^\"']*)\\2"));
    static const QRegularExpression external(QStringLiteral("\\bTargetMode\\s*=\\s*[\"']External[\"']"));
    const QString text = QString::fromUtf8(xml);
    QString result;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &element : relationship.globalMatch(text)) {
        const QString tag = element.captured();
        const QRegularExpressionMatch target = absolute.match(tag);
        if (!target.hasMatch() || external.match(tag).hasMatch())
            continue;
        // Copies the untouched text up to, but without, the leading slash, which is one character
        // before group 3. After the new target is added, copying goes on from the closing quote,
        // so the rest of the element stays as written.
        result += QStringView(text).mid(copied, element.capturedStart() + target.capturedStart(3) - 1 - copied);
        result += RelativeTarget(name, QLatin1Char('/') + target.captured(3));
        copied = element.capturedStart() + target.capturedEnd(3);
    }
    // A replaced target lies inside an element and so moves this past 0; still 0 means nothing was
    // changed, and the original bytes go back without the trip through QString.
    if (copied == 0)
        return xml;
    result += QStringView(text).mid(copied);
    return result.toUtf8();
}

// The text of an inline string, its runs in other fonts joined and its phonetic reading left out.
QString InlineText(QXmlStreamReader &reader)
{
    QString text;
    int phonetic = 0;
    // Starts on the cell's opening and stops on its end. readNextStartElement also returns false
    // at the end of each inner element, so those ends are let through here and only the end of "c"
    // finishes the loop. A read error finishes it too, and the caller then reports it.
    while (reader.readNextStartElement() || (reader.isEndElement() && reader.name() != QLatin1String("c"))) {
        if (reader.isEndElement()) {
            phonetic -= reader.name() == QLatin1String("rPh");
            continue;
        }
        if (reader.name() == QLatin1String("rPh"))
            ++phonetic;
        else if (reader.name() == QLatin1String("t")) {
            // Read even inside a phonetic run, to move past the element; only the adding is
            // skipped. Runs "Ab" and "c" with a phonetic "x" between them give "Abc".
            const QString run = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            if (phonetic == 0)
                text += run;
        }
    }
    return text;
}

// A sheet with each cell's own text (t="inlineStr") made a kept formula result: liborcus skips
// inline strings, but a formula cell shows the text its file keeps, and the program computes
// nothing.
QByteArray WithoutInlineStrings(const QString &name, const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QByteArray result;
    result.reserve(xml.size());
    QXmlStreamWriter writer(&result);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("c")
            && reader.attributes().value(QLatin1String("t")) == QLatin1String("inlineStr")) {
            // The namespace and the attributes have to be taken while the reader still stands on
            // the opening of the cell, because InlineText moves it on to the end.
            const QString ns = reader.namespaceUri().toString();
            writer.writeStartElement(ns, QStringLiteral("c"));
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                if (attribute.qualifiedName() == QLatin1String("t"))
                    writer.writeAttribute(QStringLiteral("t"), QStringLiteral("str"));
                else
                    writer.writeAttribute(attribute);
            const QString text = InlineText(reader);
            // Cell A1 of type inlineStr with the text Ab comes out as A1 of type str with the
            // formula "" and the value Ab. The formula goes before the value, as the sheet format
            // orders them.
            writer.writeTextElement(ns, QStringLiteral("f"), QStringLiteral("\"\""));
            writer.writeTextElement(ns, QStringLiteral("v"), text);
            // InlineText has already consumed the cell's own end, so it is never copied from the
            // reader and must be written here.
            writer.writeEndElement();
        } else if (!reader.hasError()) {
            writer.writeCurrentToken(reader);
        }
    }
    if (reader.hasError())
        Damaged(QStringLiteral("не читается XML части %1").arg(name));
    return result;
}

// The part as liborcus reads it, when it must be changed for that.
std::optional<QByteArray> ForLiborcus(const QString &name, const QByteArray &xml)
{
    if (IsRelationshipsPart(name))
        return WithRelativeTargets(name, xml);
    // A cheap search of the bytes that spares most sheets the parsing. A hit elsewhere, say in a
    // cell's text, does no harm, as only cells whose type is inlineStr are changed.
    if (xml.contains("inlineStr"))
        return WithoutInlineStrings(name, xml);
    return std::nullopt;
}

// The part fills exactly the size the archive gives it: no byte less, none after.
void ReadExactly(PackagePart &part, char *into, qint64 size, const char *name)
{
    // Read may give fewer bytes than asked, so it is repeated until the size is reached or it
    // returns 0. The extra byte asked for afterwards must not come: Read throws if it goes past
    // the claim.
    qint64 read = 0;
    for (qint64 count; read < size && (count = part.Read(into + read, size - read)) > 0;)
        read += count;
    char beyond;
    if (read < size || part.Read(&beyond, 1) != 0)
        Damaged(QStringLiteral("%1 не той длины, что записана в архиве").arg(QString::fromUtf8(name)));
}

} // namespace

PackagePart::PackagePart(zip_t *zip, const zip_stat_t &stat)
    : m_entry(zip_fopen_index(zip, stat.index, 0), zip_fclose), m_name(QString::fromUtf8(stat.name)),
      m_claimed(stat.size)
{
    // The entry is opened before this check, but m_entry already owns it, so it is closed again
    // when the constructor throws.
    CheckPartSize(m_name, ClaimedSize(stat));
    if (!m_entry)
        Damaged(QStringLiteral("не открывается %1").arg(m_name));
}

qint64 PackagePart::Read(char *data, qint64 size)
{
    const zip_int64_t count = zip_fread(m_entry.get(), data, zip_uint64_t(size));
    if (count < 0)
        Damaged(QStringLiteral("не распаковывается %1").arg(m_name));
    // Counts what was really unpacked over all calls: with 10 bytes claimed, reads of 8 and then 4
    // make 12 and throw. A return of 0 is the end of the part.
    m_read += zip_uint64_t(count);
    if (m_read > m_claimed)
        Damaged(QStringLiteral("%1 длиннее, чем записано в архиве").arg(m_name));
    return count;
}

WorkbookPackage::WorkbookPackage(const QByteArray &bytes) : m_zip(nullptr)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, and it makes no copy either, so the bytes must
    // outlive the package.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    m_zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!m_zip) {
        // An opened archive owns its source; after a failed opening it still belongs to the caller
        // and has to be freed here.
        if (source)
            zip_source_free(source);
        Damaged(QStringLiteral("это не ZIP-архив"));
    }
    try {
        CheckPartCount(zip_get_num_entries(m_zip, 0));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the archive is
        // closed here.
        zip_discard(m_zip);
        throw;
    }
}

WorkbookPackage::~WorkbookPackage()
{
    zip_discard(m_zip);
}

std::unique_ptr<PackagePart> WorkbookPackage::Part(const char *name) const
{
    const zip_int64_t index = zip_name_locate(m_zip, name, 0);
    zip_stat_t stat;
    // A part that is not there gives a null pointer, for the caller to test; one that is listed
    // but cannot be described throws.
    if (index < 0)
        return nullptr;
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || (stat.valid & NeededStat) != NeededStat)
        Damaged(QStringLiteral("не читается %1").arg(QLatin1StringView(name)));
    return std::make_unique<PackagePart>(m_zip, stat);
}

QByteArray WorkbookPackage::XmlParts() const
{
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    std::vector<zip_stat_t> parts;
    qint64 claimed = 0;
    // Only the directory is read in this pass, so the limits on each part and on their sum are
    // applied before memory is reserved or anything is unpacked.
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || (stat.valid & NeededStat) != NeededStat)
            Damaged(QStringLiteral("не читается часть %1 архива").arg(index + 1));
        if (!IsXmlPart(QString::fromUtf8(stat.name)))
            continue;
        CheckPartSize(QString::fromUtf8(stat.name), ClaimedSize(stat));
        claimed += qint64(stat.size);
        CheckPartsSize(claimed);
        parts.push_back(stat);
    }
    // Only a guess for the reservation: 1000 bytes in 3 parts reserve 1000 + 3 * 604 = 2812.
    // Longer names or parts that grow in rewriting make the buffer grow.
    constexpr qint64 HeadersPerPart = 2 * (46 + 256); // a local and a central header, a long name each
    StoredArchive archive(claimed + HeadersPerPart * qint64(parts.size()));
    for (const zip_stat_t &stat : parts) {
        PackagePart part(m_zip, stat);
        const QString name = QString::fromUtf8(stat.name);
        // Left unfilled because ReadExactly either writes every byte or throws.
        QByteArray xml(qsizetype(stat.size), Qt::Uninitialized);
        ReadExactly(part, xml.data(), xml.size(), stat.name);
        if (std::optional<QByteArray> rewritten = ForLiborcus(name, xml)) {
            archive.StartPart(QByteArray(stat.name), Crc32(*rewritten), quint32(rewritten->size()));
            archive.Data().append(*rewritten);
        } else {
            // The bytes are those of the original part, so its sum and size still hold; a
            // rewritten part needs both anew.
            archive.StartPart(QByteArray(stat.name), stat.crc, quint32(stat.size));
            archive.Data().append(xml);
        }
    }
    return archive.Finish();
}
