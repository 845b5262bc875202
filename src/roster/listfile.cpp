/*
 * Opens a list's path read-only, accepts nothing but a regular file within the size limit, and
 * reads it whole. The constructor checks kind and size on the open descriptor, not on the path, so
 * a file renamed or replaced meanwhile cannot differ from the one checked. ReadAll reads through
 * that same descriptor and applies the limit again to the bytes that really arrive. System errors
 * leave through Fail as SheetReadError, an excessive size as ListTooLarge.
 */
#include "roster/listfile.h"
#include "roster/listlimits.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const QString &reason)
{
    throw SheetReadError(reason.toStdString());
}

// The system's own words for the error, as a detail after the Russian reason.
QString Detail(int error)
{
    return QStringLiteral("код ошибки %1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString OpenFailure(const QString &named, int error)
{
    switch (error) {
    case ENOENT:
    // ENOTDIR means that a folder in the path is really a file, so the list cannot exist there
    // either.
    case ENOTDIR:
        return QStringLiteral("Файл списка не найден: %1").arg(named);
    case EACCES:
    case EPERM:
        return QStringLiteral("Не удалось открыть файл списка %1: нет доступа").arg(named);
    default:
        // Both texts go into one arg call, so a "%2" inside the file's name is not taken for a
        // placeholder.
        return QStringLiteral("Не удалось открыть файл списка %1 (%2)").arg(named, Detail(error));
    }
}

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("это папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("это именованный канал");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("это устройство");
    if (S_ISSOCK(mode))
        return QStringLiteral("это сокет");
    return QStringLiteral("это не файл с данными");
}

} // namespace

ListFile::ListFile(const QString &path) : m_path(QDir::toNativeSeparators(path))
{
    // Opening a named pipe without O_NONBLOCK waits for a writer; the pipe is refused below instead.
    m_descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_descriptor < 0)
        Fail(OpenFailure(m_path, errno));
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0)
        Fail(QStringLiteral("Не удалось прочитать файл списка %1 (%2)").arg(m_path, Detail(errno)));
    if (!S_ISREG(status.st_mode))
        Fail(QStringLiteral("Файл списка %1 не является обычным файлом: %2").arg(m_path, KindOf(status.st_mode)));
    m_size = qint64(status.st_size);
    CheckFileSize(m_size);
}

ListFile::~ListFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QByteArray ListFile::ReadAll() const
{
    QByteArray bytes;
    bytes.reserve(qsizetype(m_size));
    char buffer[64 * 1024];
    for (;;) {
        // The offset is the count of bytes already kept, so a short read resumes where it stopped
        // and a second call starts at the beginning again.
        const ssize_t count = ::pread(m_descriptor, buffer, sizeof buffer, off_t(bytes.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Fail(QStringLiteral("Не удалось прочитать файл списка %1 (%2)").arg(m_path, Detail(errno)));
        if (count == 0)
            return bytes;
        // Checked before appending, since the file may have grown after its size was taken; m_size
        // only sets the space reserved.
        CheckFileSize(bytes.size() + count);
        bytes.append(buffer, qsizetype(count));
    }
}
