#pragma once
// Helpers of the tests of files that cannot be written: a disk with no byte left, and what the
// program printed meanwhile.
#include "smalldisk.h"

#include <QRegularExpression>
#include <QString>

namespace testsupport {

// Leaves the disk without a single free byte: fillLeaving stops a block short of that, and a
// small file (a text report) would still fit there.
inline void fillUp(const SmallDisk &disk)
{
    disk.fillLeaving(0);
    QFile filler(disk.path() + QStringLiteral("/filler"));
    filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1) {}
}

// Gives the programs the tests start a runtime folder of their own, as a desktop session has:
// without one Qt says so on the console, and the tests of what the program prints would see it.
inline void giveRuntimeFolder(const QTemporaryDir &folder)
{
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
}

// Whether every line printed is one of the program's own Russian texts, which begin with a Russian
// word: a library's warning ("libpng error", "[ERROR] workbook_close()", "QPainter::begin()") does
// not. A Russian text may carry a library's words as its detail.
inline bool printsOnlyOwnTexts(const QString &printed)
{
    static const QRegularExpression ownLine(QStringLiteral("^\\p{Cyrillic}"));
    for (const QString &line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!ownLine.match(line).hasMatch())
            return false;
    return true;
}

} // namespace testsupport
