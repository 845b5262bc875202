#include "storage/localclient.h"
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

    void reportNeedsStudents()
    {
        const QString folder = m_dir.filePath("report");
        const Run empty = zoriva({"--dir", folder, "report", "card", "--out", folder + "/card.txt"});
        QCOMPARE(empty.exitCode, 1);
        QVERIFY2(empty.err.contains("Добавьте подростков"), qPrintable(empty.err));
        QCOMPARE(zoriva({"--dir", folder, "report", "nosuch", "--out", folder + "/x.pdf"}).exitCode, 2);
    }

    void reportWritesTheCardOfAStudent()
    {
        const QString folder = m_dir.filePath("card");
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        {
            LocalClient client(folder + "/zoriva.db3");
            TSQLPatients student;
            student.Fam = "ИВАНОВА";
            student.Sex = "Ж";
            client.Add(student);
        }
        const Run card = zoriva({"--dir", folder, "report", "card", "--out", folder + "/card.txt"});
        QCOMPARE(card.exitCode, 0);
        QVERIFY(testsupport::readFile(folder + "/card.txt").contains(QString("ИВАНОВА").toUtf8()));
        QCOMPARE(zoriva({"--dir", folder, "report", "anketa", "--student", "99", "--out", folder + "/a.pdf"}).exitCode, 1);
        QCOMPARE(zoriva({"--dir", folder, "report", "anketa", "--out", folder + "/a.pdf"}).exitCode, 0);
        QVERIFY(testsupport::readFile(folder + "/a.pdf").startsWith("%PDF"));
        for (const char *form : {"pril2", "pril3", "pril3sum", "pril4", "pril5", "stud", "studcod", "studsum"}) {
            const QString out = folder + "/" + form + ".txt";
            QCOMPARE(zoriva({"--dir", folder, "report", form, "--out", out}).exitCode, 0);
            QVERIFY2(!testsupport::readFile(out).isEmpty(), form);
        }
    }

    void exchangeCommands()
    {
        const QString folder = m_dir.filePath("exchange");
        const Run empty = zoriva({"--dir", folder, "export-list"});
        QCOMPARE(empty.exitCode, 1); // nothing to export
        {
            LocalClient client(folder + "/zoriva.db3");
            TSQLPatients student;
            student.Fam = "ПЕТРОВ";
            client.Add(student);
        }
        QCOMPARE(zoriva({"--dir", folder, "export-list", "--out", folder + "/list.xlsx"}).exitCode, 0);
        QVERIFY(testsupport::readFile(folder + "/list.xlsx").startsWith("PK"));
        const Run ask = zoriva({"--dir", folder, "merge"});
        QCOMPARE(ask.exitCode, 2); // the question needs --yes
        QVERIFY(!QFile::exists(folder + "/log.txt"));
        const Run merge = zoriva({"--dir", folder, "merge", "--yes"});
        QCOMPARE(merge.exitCode, 0);
        QVERIFY(merge.out.contains("Файлов для объединения не найдено"));
    }

    void unknownCommandIsBadUsage()
    {
        QCOMPARE(zoriva({"--dir", m_dir.filePath("x"), "frobnicate"}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
