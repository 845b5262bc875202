#include "common/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <memory>

namespace {

constexpr qint64 SmallestDeflatedSize = 64; // below this deflate only adds its own overhead
constexpr zip_uint32_t DeflateLevel = 9;

using ZipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipEntry = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

ZipArchive openArchive(const QString &archive, int flags)
{
    int error = 0;
    return ZipArchive(zip_open(QFile::encodeName(archive).constData(), flags, &error), zip_discard);
}

bool addFileEntry(zip_t *zip, const QString &source, qint64 size)
{
    zip_source_t *data = zip_source_file(zip, QFile::encodeName(source).constData(), 0, -1);
    if (!data)
        return false;
    const QByteArray name = QFileInfo(source).fileName().toUtf8();
    const zip_int64_t index = zip_file_add(zip, name.constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(data);
        return false;
    }
    const bool small = size < SmallestDeflatedSize;
    return zip_set_file_compression(zip, zip_uint64_t(index), small ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                    small ? 0 : DeflateLevel)
           == 0;
}

// Whether the archive reads back as one entry of `size` bytes that match the entry's checksum.
bool holdsWholeCopy(const QString &archive, qint64 size)
{
    const ZipArchive zip = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!zip || zip_get_num_entries(zip.get(), 0) != 1)
        return false;
    const ZipEntry entry(zip_fopen_index(zip.get(), 0, 0), zip_fclose);
    if (!entry)
        return false;
    char buffer[64 * 1024];
    qint64 total = 0;
    zip_int64_t count;
    while ((count = zip_fread(entry.get(), buffer, sizeof buffer)) > 0)
        total += count;
    return count == 0 && total == size;
}

// A new empty file beside the target under a name of its own (hidden where a leading dot hides),
// made with the permissions a new file of the folder gets; empty when none could be made.
QString reserveBeside(const QString &target)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString candidate =
            info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                    .arg(info.fileName())
                                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        if (!QFileInfo::exists(candidate))
            return {}; // not a clash of names: the folder cannot take a file
    }
    return {};
}

// Copies no more than the entry's declared size: an entry that inflates past it is cut short
// there rather than filling the disk before its CRC could fail.
bool copyEntry(zip_file_t *entry, QIODevice &target, zip_uint64_t declaredSize)
{
    char buffer[64 * 1024];
    zip_uint64_t copied = 0;
    zip_int64_t count;
    // libzip checks the entry's CRC when the read reaches its end and answers -1 on a mismatch.
    while ((count = zip_fread(entry, buffer, sizeof buffer)) > 0) {
        copied += zip_uint64_t(count);
        if (copied > declaredSize || target.write(buffer, count) != count)
            return false;
    }
    return count == 0;
}

// A database of a whole region stays far below this, and a database compresses far less than
// this ratio; an entry beyond either is a ZIP bomb, a few megabytes that unpack to gigabytes.
constexpr zip_uint64_t LargestExtractedSize = zip_uint64_t(2) << 30;
constexpr zip_uint64_t HighestCompressionRatio = 200;

bool saneEntrySize(const zip_stat_t &stat)
{
    constexpr zip_uint64_t sizes = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    return (stat.valid & sizes) == sizes && stat.size <= LargestExtractedSize
           && stat.size / HighestCompressionRatio <= stat.comp_size;
}

// The rename must not reach the disk before the bytes it points at, or a power cut could leave an
// empty file in place of the older one.
bool flushToDisk(const QString &file)
{
    QFile written(file);
    return written.open(QIODevice::ReadWrite) && ::fsync(written.handle()) == 0;
}

} // namespace

FileReplacement::FileReplacement(const QString &target) : m_target(target), m_temporary(reserveBeside(target)) {}

FileReplacement::~FileReplacement()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

bool FileReplacement::Commit()
{
    if (m_temporary.isEmpty() || !flushToDisk(m_temporary))
        return false;
    // Unlike QFile::rename, replaces an existing target in one step, so that it is never missing.
    std::error_code error;
    std::filesystem::rename(QFileInfo(m_temporary).filesystemFilePath(), QFileInfo(m_target).filesystemFilePath(),
                            error);
    if (error)
        return false;
    m_temporary.clear();
    return true;
}

bool ZipSingleFile(const QString &archive, const QString &source)
{
    const qint64 size = FileSizeOf(source);
    if (size < 0)
        return false;
    FileReplacement file(archive);
    ZipArchive zip = openArchive(file.TemporaryPath(), ZIP_CREATE | ZIP_TRUNCATE);
    if (!zip || !addFileEntry(zip.get(), source, size) || zip_close(zip.get()) != 0)
        return false;
    zip.release(); // zip_close has freed it
    return holdsWholeCopy(file.TemporaryPath(), size) && file.Commit();
}

bool UnzipFirstEntry(const QString &archive, const QString &target)
{
    const ZipArchive zip = openArchive(archive, ZIP_RDONLY);
    if (!zip)
        return false;
    zip_stat_t stat;
    if (zip_stat_index(zip.get(), 0, 0, &stat) != 0 || !saneEntrySize(stat))
        return false;
    const ZipEntry entry(zip_fopen_index(zip.get(), 0, 0), zip_fclose);
    if (!entry)
        return false;
    // QSaveFile writes beside the target and renames only after the whole entry has been read.
    QSaveFile file(target);
    return file.open(QIODevice::WriteOnly) && copyEntry(entry.get(), file, stat.size) && file.commit();
}

qint64 FileSizeOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.size() : -1;
}
