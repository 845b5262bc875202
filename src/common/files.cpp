#include "common/files.h"

#include "common/xlsxwrites.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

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

// When this process started, near enough: a temporary file last written before it is not its own.
const QDateTime ProcessStart = QDateTime::currentDateTimeUtc();

// The temporary name of a FileReplacement, ".<target's name>.<8 hex digits>.tmp", and of what a
// library makes beside it under that name: libzip's own temporary file, SQLite's journals.
const QRegularExpression &temporaryName()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\.(.+)\.[0-9a-f]{8}\.tmp(\.[0-9A-Za-z]{6}|-journal|-wal|-shm)?$)"));
    return pattern;
}

// An advisory lock that marks the file in use; a process killed while it holds one loses it with
// its descriptors, so a file left locked by no one was left by a process that is gone.
bool lockAsInUse(int descriptor)
{
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

struct Reservation {
    QString path; // empty when no file could be made
    int hold = -1; // its descriptor, locked as in use
};

// A new empty file beside the target under a name of its own (hidden where a leading dot hides),
// made with the permissions a new file of the folder gets, and locked as in use from the start.
Reservation reserveBeside(const QString &target)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString candidate =
            info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                    .arg(info.fileName())
                                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int descriptor =
            ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            lockAsInUse(descriptor); // a file system without locks takes the file all the same
            return {candidate, descriptor};
        }
        if (errno != EEXIST)
            return {}; // not a clash of names: the folder cannot take a file
    }
    return {};
}

// Removes a stale temporary file unless the file reserved under its name is still held; what a
// library made beside a reserved file that is gone is removed too.
void removeUnlessHeld(const QString &file, const QString &reserved)
{
    const int descriptor = ::open(QFile::encodeName(reserved).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 && errno != ENOENT)
        return;
    if (descriptor < 0 || lockAsInUse(descriptor))
        QFile::remove(file);
    if (descriptor >= 0)
        ::close(descriptor);
}

bool copyFileInto(const QString &source, QIODevice &target)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char buffer[64 * 1024];
    qint64 count;
    while ((count = file.read(buffer, sizeof buffer)) > 0)
        if (target.write(buffer, count) != count)
            return false;
    return count == 0;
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

FileReplacement::FileReplacement(const QString &target) : m_target(target)
{
    const Reservation reservation = reserveBeside(target);
    m_temporary = reservation.path;
    m_hold = reservation.hold;
}

FileReplacement::~FileReplacement()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary); // still held, so that no one takes it for stale meanwhile
    Release();
}

void FileReplacement::HoldAgain()
{
    Release();
    m_hold = ::open(QFile::encodeName(m_temporary).constData(), O_RDONLY | O_CLOEXEC);
    if (m_hold >= 0)
        lockAsInUse(m_hold);
}

// Closing any descriptor of a file drops the POSIX locks this process holds on it, SQLite's among
// them: the hold is let go in Commit and at the end, when no connection has the file open.
void FileReplacement::Release()
{
    if (m_hold >= 0)
        ::close(m_hold);
    m_hold = -1;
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
    Release();
    return true;
}

// QFile forgets a failed write at the next write that succeeds; this device keeps the first.
class ReplacementFile::CheckedFile : public QFile {
public:
    using QFile::QFile;

    bool Failed() const { return m_failed; }
    const QString &Failure() const { return m_failure; }
    void Fail()
    {
        if (!std::exchange(m_failed, true))
            m_failure = errorString();
    }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = QFile::writeData(data, length);
        if (written != length)
            Fail();
        return written;
    }

private:
    bool m_failed = false;
    QString m_failure;
};

ReplacementFile::ReplacementFile(const QString &target)
    : m_target(target), m_replacement(target), m_file(std::make_unique<CheckedFile>(m_replacement.TemporaryPath()))
{
    // QFile warns on the console when asked to open no name.
    if (!m_replacement.TemporaryPath().isEmpty())
        m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
}

ReplacementFile::~ReplacementFile() = default;

QIODevice &ReplacementFile::Device()
{
    return *m_file;
}

bool ReplacementFile::Commit()
{
    if (!m_file->isOpen())
        return false;
    if (!m_file->flush())
        m_file->Fail();
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        m_file->Fail();
    return !m_file->Failed() && m_replacement.Commit();
}

QString ReplacementFile::FailureReason() const
{
    if (m_replacement.TemporaryPath().isEmpty())
        return QStringLiteral("в папке %1 нельзя создать файл (ее нет или нет доступа к ней)")
            .arg(QDir::toNativeSeparators(QFileInfo(m_target).absolutePath()));
    return WriteFailureReason(m_file->Failure());
}

QString FileNotWrittenText(const QString &target, const QString &reason)
{
    return QStringLiteral("Не удалось записать файл %1: %2. Прежний файл с этим именем, если он был, не изменен")
        .arg(QDir::toNativeSeparators(target), reason);
}

QString WriteFailureReason(const QString &detail)
{
    const QString reason = QStringLiteral("нет места на диске или нет доступа к папке");
    return detail.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, detail);
}

bool WriteAside(const QString &target, const std::function<void(const QString &file)> &write)
{
    ReplacementFile file(target);
    const QTemporaryDir aside;
    if (!file.Device().isOpen() || !aside.isValid())
        return false;
    const QString written = aside.filePath(QFileInfo(target).fileName());
    write(written);
    return copyFileInto(written, file.Device()) && file.Commit();
}

bool WriteXlsxWorkbook(const QString &target, const std::function<void(lxw_workbook *)> &fill)
{
    return WriteAside(target, [&fill](const QString &file) {
        // The library's scratch files go to the folder of its own as well.
        QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
        lxw_workbook_options options{LXW_FALSE, folder.data(), LXW_FALSE};
        // Freed here when a call fails, by workbook_close otherwise.
        std::unique_ptr<lxw_workbook, decltype(&lxw_workbook_free)> workbook(
            workbook_new_opt(QFile::encodeName(file).constData(), &options), lxw_workbook_free);
        if (!workbook)
            CheckXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("книга"));
        fill(workbook.get());
        CheckXlsx(workbook_close(workbook.release()), QStringLiteral("файл книги"));
    });
}

void RemoveStaleReplacements(const QString &folder, const QStringList &targetNames)
{
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch name = temporaryName().match(file.fileName());
        if (name.hasMatch() && QDir::match(targetNames, name.captured(1)) && file.lastModified() < ProcessStart)
            removeUnlessHeld(file.absoluteFilePath(), dir.filePath(file.fileName().chopped(name.capturedLength(2))));
    }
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
    file.HoldAgain(); // libzip renamed a file of its own over the one reserved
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
