#include "testsupport.h"

#include <QDir>
#include <QProcess>

// The command line runs the same start-up as the window, without one.
class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    struct Run {
        int exitCode;
        QString out, err;
    };
    Run zoriva(const QStringList &args, const QString &workingDir = {})
    {
        QProcess p;
        p.setWorkingDirectory(workingDir.isEmpty() ? testsupport::fixturesFolder() : workingDir);
        p.start(qEnvironmentVariable("ZORIVA_BIN"), args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void infoPrintsFoldersAndTables()
    {
        const QString folder = m_dir.filePath("info");
        const Run run = zoriva({"--dir", folder, "info"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), "program folder: " + folder + "/");
        QCOMPARE(lines.value(1), "database: " + folder + "/zoriva.db3");
        QCOMPARE(lines.mid(2), QStringList({"content version: 3.32", "MO: 3", "Patients: 0", "PersonDiagnose: 40",
                                            "PersonDiagnoses: 0", "Options: 1", "Statistic: 0", "Plan: 3"}));
        for (const char *sub : {"data", "import", "export", "backup"})
            QVERIFY(QDir(folder + "/" + sub).exists());
    }

    void missingSeedFileStopsFirstStart()
    {
        const Run run = zoriva({"--dir", m_dir.filePath("noseeds"), "info"}, m_dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("MO.csv"), qPrintable(run.err));
    }

    void failedStartUpExitsWithReason()
    {
        const QString folder = m_dir.filePath("broken");
        QDir().mkpath(folder + "/zoriva.db3");
        const Run run = zoriva({"--dir", folder, "info"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.trimmed().isEmpty());
    }

    void unknownCommandIsBadUsage()
    {
        QCOMPARE(zoriva({"--dir", m_dir.filePath("x"), "frobnicate"}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
