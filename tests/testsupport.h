#pragma once
// Small helpers shared by the test classes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

namespace testsupport {

// A port that no server listens on, for a test's server. Taken below the range the system gives
// outgoing connections their ports from (32768 and up): a port of that range, free when probed,
// may be taken by another test's client before this test's server binds it.
inline quint16 freePort()
{
    for (;;) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port))
            return port;
    }
}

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
        QFile::copy(fixturesFolder() + QLatin1Char('/') + QLatin1String(name),
                    folder + QLatin1Char('/') + QLatin1String(name));
    return folder;
}

// One entry of a ZIP archive (a workbook's sheet, say), empty when it is not there.
inline QByteArray zipEntry(const QString &archive, const char *name)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_stat(zip, name, 0, &stat) == 0) {
        zip_file_t *file = zip_fopen(zip, name, 0);
        bytes.resize(qsizetype(stat.size));
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
    }
    zip_close(zip);
    return bytes;
}

// The text of a PDF as pdftotext reads it, a form feed after each page; a pdftotext that does not
// run or fails is a failure of the test.
inline QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("pdftotext failed on %s: %s", qPrintable(pdf), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What a run of the program itself left: its exit code and what it printed.
struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the program (ZORIVA_BIN) in the folder. A child that does not start, does not finish in time
// or crashes fails the calling test, and its exit code reads -1 so that no later check passes on it.
inline ProgramRun runProgram(const QStringList &args, const QString &workingDir, int timeoutMs = 60000)
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.start(qEnvironmentVariable("ZORIVA_BIN"), args);
    const bool finished = process.waitForFinished(timeoutMs);
    ProgramRun run{-1, QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    if (!finished) {
        process.kill();
        process.waitForFinished();
        QTest::qFail(qPrintable(QStringLiteral("zoriva %1 did not finish in %2 ms").arg(args.join(' ')).arg(timeoutMs)),
                     __FILE__, __LINE__);
    } else if (process.exitStatus() != QProcess::NormalExit) {
        QTest::qFail(qPrintable(QStringLiteral("zoriva %1 crashed: %2").arg(args.join(' '), run.err)), __FILE__,
                     __LINE__);
    } else {
        run.exitCode = process.exitCode();
    }
    return run;
}

} // namespace testsupport
