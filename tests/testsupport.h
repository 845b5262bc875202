#pragma once
// Small helpers shared by the test classes.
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

} // namespace testsupport

namespace testsupport {

// The small seed files of the tests; the program reads seed files from the current folder.
inline QString fixturesFolder()
{
    return qEnvironmentVariable("ZORIVA_SOURCE_DIR") + QStringLiteral("/tests/fixtures");
}

} // namespace testsupport
