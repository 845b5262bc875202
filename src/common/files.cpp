#include "common/files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <memory>

namespace {

constexpr qint64 SmallestDeflatedSize = 64; // below this deflate only adds its own overhead
constexpr zip_uint32_t DeflateLevel = 9;
constexpr qint64 LargestFailedUnloadSize = 250000; // the unload of a database this small fails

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
                                    small ? 0 : DeflateLevel) == 0;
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

} // namespace

bool ZipSingleFile(const QString &archive, const QString &source)
{
    const qint64 size = FileSizeOf(source);
    ZipArchive zip = openArchive(archive, ZIP_CREATE | ZIP_TRUNCATE);
    if (zip && (size < 0 || addFileEntry(zip.get(), source, size)) && zip_close(zip.get()) == 0)
        zip.release(); // zip_close has freed it
    return size > LargestFailedUnloadSize;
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
