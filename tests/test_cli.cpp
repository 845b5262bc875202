#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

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
        p.setWorkingDirectory(workingDir.isEmpty() ? m_dir.path() : workingDir);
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
        QVERIFY(lines.value(2).startsWith("content version: "));
        for (const char *table : {"MO", "Patients", "PersonDiagnose", "PersonDiagnoses", "Options", "Statistic", "Plan"})
            QVERIFY2(lines.filter(QRegularExpression("^" + QString(table) + ": \\d+$")).size() == 1, table);
        for (const char *sub : {"data", "import", "export", "backup"})
            QVERIFY(QDir(folder + "/" + sub).exists());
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
