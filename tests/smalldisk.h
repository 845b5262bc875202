#pragma once
// A real small disk for the tests of writes that must survive "no space left on device": a tmpfs
// of a chosen size mounted on a temporary folder. Mounting needs root; elsewhere the test is
// skipped with a message rather than faked.
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (!m_folder.isValid() || ::geteuid() != 0)
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }

    // Fills the disk until no more than `leftBytes` remain free.
    void fillLeaving(qint64 leftBytes) const
    {
        QFile filler(path() + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly | QIODevice::Append);
        const QByteArray block(4096, 'x');
        while (QDir(path()).exists() && freeBytes() > leftBytes + block.size() && filler.write(block) == block.size())
            filler.flush();
    }

    qint64 freeBytes() const { return QStorageInfo(path()).bytesAvailable(); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

} // namespace testsupport

// Skips the calling test when no small disk can be mounted here.
#define REQUIRE_SMALL_DISK(disk)                                                                                       \
    do {                                                                                                               \
        if (!(disk).isMounted())                                                                                       \
            QSKIP("a tmpfs cannot be mounted here (needs root); the full-disk case is not run");                       \
    } while (false)
