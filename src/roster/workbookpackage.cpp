#include "roster/workbookpackage.h"
#include "roster/listlimits.h"
#include "roster/sheet.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace {

[[noreturn]] void Damaged(const QString &reason)
{
    throw DamagedPartError(reason.toStdString());
}

// What a part claims, taken no further than one byte past the part limit.
qint64 ClaimedSize(const zip_stat_t &stat)
{
    return qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(MaxPartBytes) + 1));
}

constexpr zip_uint64_t NeededStat = ZIP_STAT_NAME | ZIP_STAT_INDEX | ZIP_STAT_SIZE | ZIP_STAT_CRC;

bool IsXmlPart(const QString &name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

void AppendLittleEndian(QByteArray &out, quint64 value, int bytes)
{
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
        m_directory.append(Header(0x02014b50, name, crc, size, true));
        m_bytes.append(Header(0x04034b50, name, crc, size, false));
        ++m_parts;
    }
    QByteArray &Data() { return m_bytes; }
    QByteArray Finish()
    {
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

// The part fills exactly the size the archive gives it: no byte less, none after.
void ReadExactly(PackagePart &part, char *into, qint64 size, const char *name)
{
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
    CheckPartSize(m_name, ClaimedSize(stat));
    if (!m_entry)
        Damaged(QStringLiteral("не открывается %1").arg(m_name));
}

qint64 PackagePart::Read(char *data, qint64 size)
{
    const zip_int64_t count = zip_fread(m_entry.get(), data, zip_uint64_t(size));
    if (count < 0)
        Damaged(QStringLiteral("не распаковывается %1").arg(m_name));
    m_read += zip_uint64_t(count);
    if (m_read > m_claimed)
        Damaged(QStringLiteral("%1 длиннее, чем записано в архиве").arg(m_name));
    return count;
}

WorkbookPackage::WorkbookPackage(const QByteArray &bytes) : m_zip(nullptr)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    m_zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!m_zip) {
        if (source)
            zip_source_free(source);
        Damaged(QStringLiteral("это не ZIP-архив"));
    }
    try {
        CheckPartCount(zip_get_num_entries(m_zip, 0));
    } catch (...) {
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
    constexpr qint64 HeadersPerPart = 2 * (46 + 256); // a local and a central header, a long name each
    StoredArchive archive(claimed + HeadersPerPart * qint64(parts.size()));
    for (const zip_stat_t &stat : parts) {
        PackagePart part(m_zip, stat);
        archive.StartPart(QByteArray(stat.name), stat.crc, quint32(stat.size));
        QByteArray &data = archive.Data();
        const qsizetype start = data.size();
        data.resize(start + qsizetype(stat.size));
        ReadExactly(part, data.data() + start, qint64(stat.size), stat.name);
    }
    return archive.Finish();
}
