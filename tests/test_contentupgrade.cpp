/*
 * Runs the installation's update check in real program folders and looks at what it leaves behind.
 * Each test calls start() for a fresh folder with its own database, runs CheckUpdates and reads
 * single values back with stored(). The messages gather in m_messages through the callback from
 * notify(), and init() empties them before each test. The seed plan is rewritten after the first
 * start, so M = 1 in the Plan table means the plan was left alone and 30 means it was loaded
 * again.
 */
#include "app/installation.h"
#include "common/files.h"
#include "testsupport.h"

#include <QDir>
#include <zip.h>

// The content check at start-up: the version row, the backup archive and the plan refresh.
class TestContentUpgrade : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Raised by each start(), so the folders are called 1, 2 and so on and no test meets the
    // database of another.
    int m_case = 0;
    QStringList m_messages;

    // Keeps the folder beside the installation, because tests look there for the backup and take
    // the plan file away.
    struct Start {
        Installation installation;
        QString folder;
    };

    // A program folder with seed files, started once (first start), its Version then set as given.
    std::unique_ptr<Start> start(const QString &version)
    {
        auto s = std::make_unique<Start>();
        s->folder = m_dir.filePath(QString::number(++m_case));
        QDir().mkpath(s->folder);
        const QByteArray bom = "\xEF\xBB\xBF";
        testsupport::writeFile(s->folder + "/MO.csv", bom + QString("Бор;ЦРБ;адрес;область\r\n").toUtf8());
        testsupport::writeFile(s->folder + "/Plan.csv", bom + QString("Бор;1;2\r\n").toUtf8());
        testsupport::writeFile(s->folder + "/MKB10.csv", bom + QString("A00;Холера\r\n").toUtf8());
        QDir::setCurrent(s->folder); // seed files come from the current folder
        // The seed files and the current folder must be in place before these calls, since the
        // first start loads the plan 1;2 from them.
        s->installation.InitializePaths(s->folder);
        s->installation.LoadConfig();
        s->installation.OpenConnection(notify());
        // Only a null string leaves the Version row out; an empty but non-null text would be
        // stored as a row.
        if (!version.isNull()) {
            TSQLOptions row;
            row.Name = "Version";
            row.Value = version;
            s->installation.Client().Add(row);
        }
        // The plan file changes after the first start, so a refresh shows in the table.
        testsupport::writeFile(s->folder + "/Plan.csv", bom + QString("Бор;30;40\r\n").toUtf8());
        return s;
    }
    // The kind is put in front of the text as a number, so the expected "0:..." and "1:..." check
    // the kind of a message too. The callback holds this and must not outlive the test object.
    Installation::Notify notify()
    {
        return [this](const QString &text, NotificationKind kind) {
            m_messages << QString("%1:%2").arg(int(kind)).arg(text);
        };
    }
    static QString stored(Installation &i, const QString &sql) { return i.Client().ExecuteList(sql).Get(1, 0); }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() { m_messages.clear(); }

    void missingVersionIsWrittenWithoutBackup()
    {
        auto s = start(QString());
        s->installation.CheckUpdates(false, notify());
        QCOMPARE(stored(s->installation, "SELECT Value FROM Options WHERE Name = 'Version'"), QString("3,32"));
        QCOMPARE(s->installation.DisplayedVersion(), QString("3.32"));
        QVERIFY(QDir(s->folder + "/backup").isEmpty());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(stored(s->installation, "SELECT M FROM Plan"), QString("1"));
    }

    void olderVersionIsBackedUpAndUpgraded()
    {
        auto s = start("3,3");
        // Read before the check, because the upgrade changes this same file.
        const QByteArray before = testsupport::readFile(s->installation.Paths().DatabaseFile());
        s->installation.CheckUpdates(false, notify());
        QCOMPARE(stored(s->installation, "SELECT Value FROM Options WHERE Name = 'Version'"), QString("3,32"));
        QCOMPARE(stored(s->installation, "SELECT M || '/' || W FROM Plan"), QString("30/40"));
        QCOMPARE(m_messages, QStringList{"0:Программа успешно обновлена до версии 3.32"});

        const QString archive = s->installation.BackupArchivePath();
        QVERIFY(archive.endsWith(QDate::currentDate().toString("dd.MM.yyyy") + "_zoriva14.zip"));
        // Unpacked under another name, so the live database is not overwritten.
        const QString restored = s->folder + "/restored.db3";
        QVERIFY(UnzipFirstEntry(archive, restored));
        QCOMPARE(testsupport::readFile(restored), before); // the database as it was before the upgrade
    }

    void newerVersionIsBackedUpAndKept()
    {
        // 4,1 is above 3,32: the version and the plan stay, yet a backup is made and the message
        // names the stored version.
        auto s = start("4,1");
        s->installation.CheckUpdates(false, notify());
        QCOMPARE(stored(s->installation, "SELECT Value FROM Options WHERE Name = 'Version'"), QString("4,1"));
        QCOMPARE(stored(s->installation, "SELECT M FROM Plan"), QString("1"));
        QVERIFY(QFile::exists(s->installation.BackupArchivePath()));
        QCOMPARE(m_messages, QStringList{"0:Программа успешно обновлена до версии 4.1"});
    }

    void failedPlanRefreshIsNotReportedAsSuccess()
    {
        auto s = start("3,3");
        // Without the seed file the refresh has to fail. The version still moves to 3,32, and two
        // messages take the place of the success text.
        QFile::remove(s->folder + "/Plan.csv");
        s->installation.CheckUpdates(false, notify());
        QCOMPARE(stored(s->installation, "SELECT Value FROM Options WHERE Name = 'Version'"), QString("3,32"));
        QCOMPARE(m_messages,
                 QStringList({"0:Ошибка обновления базы", "1:Ошибка при обновлении. Обратитесь к разработчику"}));
    }

    void currentVersionFromMenuRefreshesPlanOnly()
    {
        // With equal versions the first argument decides: false leaves the plan at 1, true loads
        // it again as 30.
        auto s = start("3,32");
        s->installation.CheckUpdates(false, notify());
        QCOMPARE(stored(s->installation, "SELECT M FROM Plan"), QString("1"));
        s->installation.CheckUpdates(true, notify());
        QCOMPARE(stored(s->installation, "SELECT M FROM Plan"), QString("30"));
        QVERIFY(QDir(s->folder + "/backup").isEmpty());
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(TestContentUpgrade)
#include "test_contentupgrade.moc"
