#pragma once
// Small helpers shared by the test classes.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// Writes raw bytes to a file, creating or replacing it.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}


// The small seed files of the tests; the program reads seed files from the current folder.
inline QString fixturesFolder()
{
    return QStringLiteral(ZORIVA_SOURCE_DIR "/tests/fixtures");
}

// A program folder holding the installation lists the window reads at start-up.
inline QString programFolderWithLists(const QString &folder)
{
    QDir().mkpath(folder);
    for (const char *name : {"institutions.txt", "hospitals.txt"})
        QFile::copy(fixturesFolder() + QLatin1Char('/') + QLatin1String(name), folder + QLatin1Char('/') + QLatin1String(name));
    return folder;
}

} // namespace testsupport
