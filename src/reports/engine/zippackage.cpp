/*
 * Packs named byte arrays into a ZIP file and unpacks such an archive from memory, using libzip.
 * Writing goes to a temporary file that replaces the target only after libzip has closed the
 * archive without error. Reading copies each entry out before the archive is released, so the
 * result does not depend on the bytes passed in.
 */
#include "reports/engine/zippackage.h"

#include "common/files.h"
#include "reports/engine/reporterror.h"

#include <QFile>
#include <zip.h>

namespace {

bool AddEntry(zip_t *zip, const PackageEntry &entry)
{
    // The entries outlive zip_close, where libzip reads them.
    zip_source_t *source = zip_source_buffer(zip, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
    if (!source)
        return false;
    // On success the archive owns the source; only after a failure, as with a name already
    // present, must it be freed here.
    const zip_int64_t index = zip_file_add(zip, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const bool stored = entry.name == QLatin1String("mimetype");
    return zip_set_file_compression(zip, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
}

} // namespace

void WriteZipPackage(const QString &path, const QList<PackageEntry> &entries)
{
    FileReplacement file(path);
    // The message is built before zip_discard, which frees the handle together with its error
    // text.
    const auto failed = [&path](zip_t *zip) {
        const ReportError error(
            FileNotWrittenText(path, WriteFailureReason(zip ? QString::fromUtf8(zip_strerror(zip)) : QString())));
        if (zip)
            zip_discard(zip);
        return error;
    };
    int error = 0;
    zip_t *zip = file.TemporaryPath().isEmpty()
                     ? nullptr
                     : zip_open(QFile::encodeName(file.TemporaryPath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw failed(nullptr);
    for (const PackageEntry &entry : entries)
        if (!AddEntry(zip, entry))
            throw failed(zip);
    // libzip writes the archive only now. A failed close leaves the handle alive, so it still has
    // to be discarded.
    if (zip_close(zip) != 0)
        throw failed(zip);
    if (!file.Commit())
        throw failed(nullptr);
}

QList<PackageEntry> ReadZipPackage(const QByteArray &package)
{
    const ReportError unreadable(QStringLiteral("Не удалось прочитать созданный документ"));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        // The archive takes over the source only when opening succeeds, so here it is still ours
        // to free.
        if (source)
            zip_source_free(source);
        throw unreadable;
    }
    QList<PackageEntry> entries;
    for (zip_int64_t index = 0; index < zip_get_num_entries(zip, 0); ++index) {
        zip_stat_t stat;
        zip_file_t *file = zip_stat_index(zip, zip_uint64_t(index), 0, &stat) == 0
                               ? zip_fopen_index(zip, zip_uint64_t(index), 0)
                               : nullptr;
        // The size in stat is read only when the entry was opened, since otherwise stat may not be
        // filled.
        QByteArray bytes(file ? qsizetype(stat.size) : 0, Qt::Uninitialized);
        // A short read counts as failure; an empty entry reads 0 of 0 bytes and passes.
        const bool read = file && zip_fread(file, bytes.data(), stat.size) == zip_int64_t(stat.size);
        if (file)
            zip_fclose(file);
        if (!read) {
            zip_discard(zip);
            throw unreadable;
        }
        // The name is copied here, as stat.name points into the archive and ends with it.
        entries.append({QString::fromUtf8(stat.name), bytes});
    }
    zip_discard(zip);
    return entries;
}
