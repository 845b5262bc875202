#include "common/files.h"
#include "exchange/unload.h"
#include "smalldisk.h"
#include "storage/collations.h"
#include "storage/config.h"
#include "storage/connection.h"
#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/endpoints.h"
#include "storage/remote/remoteclient.h"
#include "testsupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTextStream>
#include <QThread>

#include <atomic>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// The unload for the regional centre: the database copied or packed under the МО's name.
namespace {

const QString WriteStudents = QStringLiteral("write-students");
const QString Writer = QStringLiteral("Писатель");
const QString Cancelled = QStringLiteral("Отменённый");
constexpr int WaitMs = 10000;

using Unload = void (*)(const LocalDatabase &, const QString &, const QString &, const ExchangeNotify &);

// Digits at random: a database that deflate cannot shrink to nothing.
QString randomDigits(int size)
{
    QString text(size, Qt::Uninitialized);
    for (QChar &c : text)
        c = QLatin1Char(char('0' + QRandomGenerator::global()->bounded(10)));
    return text;
}

// The child process of the unloads made while another process writes, until it is killed. In
// turn it commits ten students numbered 1, 2, … with new texts for every seventh student all over
// the file, and prints how many it has committed; then it writes students "Отменённый", more than
// its small cache holds, so that their pages reach the database file, and after a while rolls
// them back, as a save that failed. It pauses between saves, and waits for the unload's read as
// the program's users would.
int writeStudents(const QString &databaseFile)
{
    constexpr int Pause = 20; // ms between the saves and while the failing one is open
    try {
        SQLite::Database db(databaseFile.toUtf8().constData(), SQLite::OPEN_READWRITE, WaitMs);
        PrepareConnection(db.getHandle());
        db.exec("PRAGMA cache_size = 10");
        SQLite::Statement add(db, "INSERT INTO Patients(Fam, Im, Anketa) VALUES(?, ?, ?)");
        const auto addStudent = [&](const QString &fam, int number) {
            add.bind(1, fam.toStdString());
            add.bind(2, std::to_string(number));
            add.bind(3, randomDigits(QRandomGenerator::global()->bounded(100, 900)).toStdString());
            add.exec();
            add.reset();
        };
        SQLite::Statement rewrite(db, "UPDATE Patients SET Anketa = substr(?, abs(random()) % 800) "
                                      "WHERE Fam = ? AND ID % 7 = ?");
        QTextStream out(stdout);
        for (int committed = 0;;) {
            db.exec("BEGIN IMMEDIATE");
            for (int i = 1; i <= 10; ++i)
                addStudent(Writer, committed + i);
            rewrite.bind(1, randomDigits(900).toStdString());
            rewrite.bind(2, Writer.toStdString());
            rewrite.bind(3, QRandomGenerator::global()->bounded(7));
            rewrite.exec();
            rewrite.reset();
            db.exec("COMMIT");
            committed += 10;
            out << committed << Qt::endl;
            QThread::msleep(Pause);

            db.exec("BEGIN IMMEDIATE");
            for (int i = 1; i <= 300; ++i)
                addStudent(Cancelled, i);
            QThread::msleep(Pause);
            db.exec("ROLLBACK");
            QThread::msleep(Pause);
        }
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << Qt::endl;
        return 1;
    }
}

// Every row of every table, as text.
QStringList contentOf(const QString &databaseFile)
{
    SQLite::Database db(databaseFile.toUtf8().constData(), SQLite::OPEN_READONLY);
    SQLite::Statement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    QStringList rows;
    while (tables.executeStep()) {
        SQLite::Statement all(db, "SELECT * FROM \"" + tables.getColumn(0).getString() + "\" ORDER BY rowid");
        while (all.executeStep()) {
            QStringList cells{QString::fromStdString(tables.getColumn(0).getString())};
            for (int c = 0; c < all.getColumnCount(); ++c)
                cells << QString::fromStdString(all.getColumn(c).getString());
            rows << cells.join('|');
        }
    }
    return rows;
}

// The writing child process, killed when the test ends however it ends.
class StudentWriter {
public:
    explicit StudentWriter(const QString &databaseFile)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {WriteStudents, databaseFile});
    }
    ~StudentWriter()
    {
        m_process.kill();
        m_process.waitForFinished(WaitMs);
    }

    // The last count of committed students printed, waiting for the first.
    int committed()
    {
        while (m_committed == 0 && m_process.waitForReadyRead(WaitMs))
            read();
        read();
        return m_committed;
    }
    bool isWriting() const { return m_process.state() == QProcess::Running; }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        const QList<QByteArray> lines = m_pending.split('\n');
        m_pending = lines.last(); // a line not yet ended
        if (lines.size() > 1)
            m_committed = lines[lines.size() - 2].toInt();
    }

    QProcess m_process;
    QByteArray m_pending;
    int m_committed = 0;
};

} // namespace

class TestUnload : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_case = 0;
    QStringList m_messages; // "kind:time:text"

    struct Program {
        QString folder, database, target;
        StorageConnection connection;
    };

    // A program folder whose database is larger than `size` bytes, with its connection open.
    std::unique_ptr<Program> install(int size)
    {
        auto i = std::make_unique<Program>();
        i->folder = m_dir.filePath(QString::number(++m_case));
        i->database = i->folder + "/zoriva.db3";
        i->target = i->folder + "/desktop";
        QDir().mkpath(i->folder);
        i->connection.OpenConnection({}, i->database, false);
        i->connection.Client().Execute("INSERT INTO Patients(Fam, Anketa) VALUES('ИВАНОВ', ?)", {randomDigits(size)});
        return i;
    }
    // The database of a single computer, or what a network computer, which has none, is given.
    static LocalDatabase local(Program &i, bool hasLocalDatabase = true)
    {
        return {i.database, hasLocalDatabase, [] { QFAIL("the unload closed the connection"); },
                [] { QFAIL("the unload reopened the connection"); }};
    }
    ExchangeNotify notify()
    {
        return [this](const QString &text, NotificationKind kind, int ms) {
            m_messages << QString("%1:%2:%3").arg(int(kind)).arg(ms).arg(text);
        };
    }
    static Unload unloadOf(bool packed) { return packed ? UnloadPackedDatabase : UnloadDatabase; }

    // More students, so that their table spans pages of its own.
    static void addStudents(Program &i, int count, int anketaSize)
    {
        QList<SqlStatement> students;
        for (int n = 0; n < count; ++n)
            students.append({"INSERT INTO Patients(Fam, Anketa) VALUES('ПЕТРОВ', ?)", {randomDigits(anketaSize)}});
        i.connection.Client().ExecuteBatch(students);
    }

    // A page of the students' table overwritten in the middle of the file, where nothing reads it
    // before the unload: the damage a failing disk leaves.
    static void damageStudentsPage(const QString &database)
    {
        qint64 page = 0;
        int pageSize = 0;
        {
            SQLite::Database db(database.toUtf8().constData(), SQLite::OPEN_READONLY);
            pageSize = db.execAndGet("PRAGMA page_size").getInt();
            SQLite::Statement leaf(db, "SELECT pageno FROM dbstat WHERE name = 'Patients' AND pagetype = 'leaf' "
                                       "ORDER BY pageno LIMIT 1 OFFSET 1");
            QVERIFY(leaf.executeStep());
            page = leaf.getColumn(0).getInt64();
        }
        QFile file(database);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((page - 1) * pageSize));
        QCOMPARE(file.write(QByteArray(pageSize, '\xff')), qint64(pageSize));
    }

    static void setModified(const QString &file, const QDateTime &time)
    {
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime),
                 qPrintable(file));
    }

    // The hidden temporary files of the unloads in the folder.
    static QStringList temporaries(const QString &folder)
    {
        return QDir(folder).entryList({".zoriva_*"}, QDir::Files | QDir::Hidden);
    }
    static QString targetName(bool packed) { return packed ? "zoriva_Бор.zip" : "zoriva_Бор.db3"; }

    // The unloaded database as a file: the target itself, or its archive's entry extracted.
    static QString unloadedDatabase(const QString &target, bool packed)
    {
        if (!packed)
            return target;
        const QString unpacked = target + ".db3";
        return UnzipFirstEntry(target, unpacked) ? unpacked : QString();
    }

private slots:
    void init() { m_messages.clear(); }

    void unloadFileName_data()
    {
        QTest::addColumn<QString>("mo");
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << "ЦРБ г. Бор"
                              << "zoriva_ЦРБ г. Бор.db3";
        QTest::newRow("separators") << "../a\\b:c"
                                    << "zoriva_.._a_b_c.db3";
        QTest::newRow("none chosen") << ""
                                     << "zoriva_.db3";
    }
    void unloadFileName()
    {
        QFETCH(QString, mo);
        QFETCH(QString, name);
        QCOMPARE(UnloadFileName("/x/desktop/", mo), "/x/desktop/" + name);
    }

    void unloadReplacesAnEarlierOne_data()
    {
        QTest::addColumn<bool>("packed");
        QTest::newRow("database") << false;
        QTest::newRow("packed") << true;
    }
    void unloadReplacesAnEarlierOne()
    {
        QFETCH(bool, packed);
        auto i = install(300000);
        const QString target = i->target + "/" + targetName(packed);
        QDir().mkpath(i->target);
        testsupport::writeFile(target, "earlier unload");
        unloadOf(packed)(local(*i), i->target, "Бор", notify());
        QCOMPARE(m_messages, QStringList{"0:2000:База успешно выгружена на рабочий стол в файл " + targetName(packed)});
        const QStringList content = contentOf(unloadedDatabase(target, packed));
        QCOMPARE(content.filter("|ИВАНОВ|").size(), 1);
        QCOMPARE(content, contentOf(i->database));
        QCOMPARE(i->connection.Client().ExecuteList("SELECT Fam FROM Patients").Get(1, 0), QString("ИВАНОВ"));
    }

    // Every unload made while another process commits students, and fails a save, is a whole
    // database holding every student committed before it began and none of the failed save.
    void unloadsWhileAnotherProcessWritesAreWhole_data() { unloadReplacesAnEarlierOne_data(); }
    void unloadsWhileAnotherProcessWritesAreWhole()
    {
        QFETCH(bool, packed);
        constexpr int Unloads = 20;
        auto i = install(300000);
        StudentWriter writer(i->database);
        QVERIFY(writer.committed() > 0);
        const QString target = i->target + "/" + targetName(packed);
        for (int n = 0; n < Unloads; ++n) {
            const int committed = writer.committed();
            unloadOf(packed)(local(*i), i->target, "Бор", notify());
            QCOMPARE(m_messages.value(n), "0:2000:База успешно выгружена на рабочий стол в файл " + targetName(packed));

            SQLite::Database unloaded(unloadedDatabase(target, packed).toUtf8().constData(), SQLite::OPEN_READONLY);
            PrepareConnection(unloaded.getHandle());
            QCOMPARE(unloaded.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
            SQLite::Statement writers(unloaded,
                                      "SELECT count(*), max(CAST(Im AS INTEGER)) FROM Patients WHERE Fam = 'Писатель'");
            QVERIFY(writers.executeStep());
            QVERIFY2(
                writers.getColumn(0).getInt() >= committed,
                qPrintable(QString("%1 of %2 committed students").arg(writers.getColumn(0).getInt()).arg(committed)));
            QCOMPARE(writers.getColumn(0).getInt(), writers.getColumn(1).getInt()); // no gap: one committed state
            QCOMPARE(unloaded.execAndGet("SELECT count(*) FROM Patients WHERE Fam = 'Отменённый'").getInt(), 0);
        }
        QVERIFY2(writer.isWriting(), writer.errors().constData());
    }

    // A server computer unloads while its users save through its server: every save and every
    // unload succeeds, the save waiting for the copy's read rather than failing on it.
    void serverComputerUnloadsWhileItsUsersSave()
    {
        const QString run = m_dir.filePath("server-run");
        QDir().mkpath(run);
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run)); // the server's local socket, ours alone
        auto i = install(300000);
        i->connection.OpenConnection({ConnectionType::ServerComputer, ConnectionMode::LocalNetwork,
                                      "localhost:" + QString::number(testsupport::freePort())},
                                     i->database, false);
        std::atomic<bool> unloading = true;
        std::atomic<int> saved = 0;
        QString failure;
        std::unique_ptr<QThread> user(QThread::create([&] {
            try {
                RemoteClient client(LocalConnector(LocalServerName()));
                while (unloading) {
                    TSQLPatients student;
                    student.Fam = "СОХРАНЕННЫЙ";
                    client.Add(student);
                    ++saved;
                    QThread::msleep(5); // as users save, not one unbroken write
                }
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        }));
        user->start();
        for (int n = 0; n < 20; ++n)
            unloadOf(n % 2)(local(*i), i->target, "Бор", notify());
        unloading = false;
        QVERIFY(user->wait(WaitMs));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(saved > 0);
        QCOMPARE(m_messages.filter("0:2000:База успешно выгружена").size(), 20);
        QCOMPARE(
            i->connection.Client().ExecuteList("SELECT count(*) FROM Patients WHERE Fam = 'СОХРАНЕННЫЙ'").GetInt(1, 0),
            qint64(saved));
    }

    // No room for the unload: reported as a failure, and the earlier unload of that name stays as
    // it was with nothing else left beside it.
    void fullDiskKeepsTheEarlierUnload_data() { unloadReplacesAnEarlierOne_data(); }
    void fullDiskKeepsTheEarlierUnload()
    {
        QFETCH(bool, packed);
        testsupport::SmallDisk disk(2 * 1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        auto i = install(600000);
        const QString target = disk.path() + "/" + targetName(packed);
        testsupport::writeFile(target, "earlier unload");
        disk.fillLeaving(64 * 1024);

        unloadOf(packed)(local(*i), disk.path(), "Бор", notify());

        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith("1:5000:Ошибка выгрузки! Файл " + target + " не записан: "),
                 qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].endsWith(
                     "Прежний файл с этим именем, если он был, не изменен; база данных программы не изменена"),
                 qPrintable(m_messages[0]));
        QCOMPARE(testsupport::readFile(target), QByteArray("earlier unload"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", targetName(packed)}));
    }

    // A database with a damaged page is never sent: the unload says so, and the earlier unload of
    // that name stays as it was with nothing left beside it.
    void damagedDatabaseIsNotUnloaded_data() { unloadReplacesAnEarlierOne_data(); }
    void damagedDatabaseIsNotUnloaded()
    {
        QFETCH(bool, packed);
        auto i = install(300000);
        addStudents(*i, 200, 1000);
        damageStudentsPage(i->database);
        const QString target = i->target + "/" + targetName(packed);
        QDir().mkpath(i->target);
        testsupport::writeFile(target, "earlier unload");

        unloadOf(packed)(local(*i), i->target, "Бор", notify());

        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith("1:5000:Ошибка выгрузки! Файл " + target
                                          + " не записан: база данных повреждена, выгрузка не сделана: "
                                            "поврежденная база в ЦОД не отправляется (проверка SQLite: "),
                 qPrintable(m_messages[0]));
        QCOMPARE(testsupport::readFile(target), QByteArray("earlier unload"));
        QCOMPARE(QDir(i->target).entryList(QDir::Files | QDir::Hidden), QStringList{targetName(packed)});
    }

    // A working database in WAL mode, as a server may keep it, is unloaded in the rollback journal
    // mode the other installations read, with all its rows and no WAL file beside it.
    void walDatabaseIsUnloadedInRollbackMode_data() { unloadReplacesAnEarlierOne_data(); }
    void walDatabaseIsUnloadedInRollbackMode()
    {
        QFETCH(bool, packed);
        auto i = install(300000);
        {
            SQLite::Database db(i->database.toUtf8().constData(), SQLite::OPEN_READWRITE);
            QCOMPARE(db.execAndGet("PRAGMA journal_mode = WAL").getString(), std::string("wal"));
        }
        addStudents(*i, 10, 100); // rows that may still be in the WAL file only

        unloadOf(packed)(local(*i), i->target, "Бор", notify());

        QCOMPARE(m_messages, QStringList{"0:2000:База успешно выгружена на рабочий стол в файл " + targetName(packed)});
        const QString unloaded = unloadedDatabase(i->target + "/" + targetName(packed), packed);
        // Bytes 18 and 19 of the header: 1 for the rollback journal, 2 for WAL.
        QCOMPARE(testsupport::readFile(unloaded).mid(18, 2), QByteArray("\x01\x01"));
        QCOMPARE(contentOf(unloaded), contentOf(i->database));
        QCOMPARE(contentOf(unloaded).filter("|ПЕТРОВ|").size(), 10);
        SQLite::Database copy(unloaded.toUtf8().constData(), SQLite::OPEN_READONLY);
        QCOMPARE(copy.execAndGet("PRAGMA journal_mode").getString(), std::string("delete"));
        QCOMPARE(QDir(i->target).entryList({"*-wal", "*-shm", ".*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Before it writes, an unload removes what earlier unloads killed half-way left in its folder,
    // and only that: not the temporary file of an unload still under way, nor one made since this
    // process started (another unload may be about to hold it), nor any other file.
    void unloadRemovesOnlyStaleTemporariesOfUnloads()
    {
        auto i = install(300000);
        QDir().mkpath(i->target);
        const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
        const QStringList stale{".zoriva_А.db3.0123abcd.tmp", ".zoriva_А.zip.89abcdef.tmp.Xy12Za",
                                ".zoriva_Б.db3.0123abcd.tmp-journal"};
        const QStringList kept{".zoriva_В.db3.0123abcd.tmp", ".other.db3.0123abcd.tmp", ".zoriva_Г.db3.tmp",
                               "zoriva_Д.db3", ".zoriva_Е.txt.0123abcd.tmp"};
        for (const QString &name : stale + kept) {
            testsupport::writeFile(i->target + "/" + name, "left");
            if (name != kept[0])
                setModified(i->target + "/" + name, earlier);
        }
        FileReplacement underWay(i->target + "/zoriva_Ж.db3"); // another unload, still writing
        setModified(underWay.TemporaryPath(), earlier);

        UnloadDatabase(local(*i), i->target, "Бор", notify());

        QCOMPARE(m_messages, QStringList{"0:2000:База успешно выгружена на рабочий стол в файл zoriva_Бор.db3"});
        QStringList expected = kept + QStringList{"zoriva_Бор.db3", QFileInfo(underWay.TemporaryPath()).fileName()};
        expected.sort();
        QCOMPARE(QDir(i->target).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    // The program itself killed while it unloads leaves its temporary file on the desktop; the
    // next unload removes it, and the desktop holds only the unload.
    void nextUnloadRemovesWhatAKilledOneLeft_data() { unloadReplacesAnEarlierOne_data(); }
    void nextUnloadRemovesWhatAKilledOneLeft()
    {
        QFETCH(bool, packed);
        const QString folder = m_dir.filePath(QString("killed-%1").arg(packed)), home = folder + "/home";
        const QString desktop = home + "/Desktop", program = folder + "/program";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home); // the desktop the unloads write to
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("TMPDIR", folder + "/tmp"); // the packed unload's copy, left by the kill
        QDir().mkpath(folder + "/tmp");
        const auto start = [&](QProcess &process, const QStringList &args) {
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(testsupport::fixturesFolder());
            process.start(qEnvironmentVariable("ZORIVA_BIN"), QStringList{"--dir", program} + args);
        };
        const QStringList unload = packed ? QStringList{"unload", "--packed"} : QStringList{"unload"};
        {
            QProcess info;
            start(info, {"info"});
            QVERIFY(info.waitForFinished(60000) && info.exitCode() == 0);
            QList<SqlStatement> students; // some 22 MB, as a season's database
            for (int n = 0; n < 2000; ++n)
                students.append({"INSERT INTO Patients(Fam, Anketa) VALUES('ИВАНОВ', ?)", {randomDigits(11000)}});
            LocalClient(program + "/zoriva.db3").ExecuteBatch(students);
        }

        QProcess killed;
        start(killed, unload);
        QStringList left;
        while (left.isEmpty() && !killed.waitForFinished(1))
            left = temporaries(desktop);
        killed.kill(); // SIGKILL
        QVERIFY(killed.waitForFinished(WaitMs));
        QVERIFY2(!left.isEmpty(), "the unload ended before it could be killed");
        QVERIFY(!temporaries(desktop).isEmpty());

        QProcess next;
        start(next, unload);
        QVERIFY(next.waitForFinished(60000));
        const QString out = QString::fromUtf8(next.readAllStandardOutput() + next.readAllStandardError());
        QCOMPARE(next.exitCode(), 0);
        QVERIFY2(out.contains("База успешно выгружена на рабочий стол в файл "), qPrintable(out));
        const QStringList files = QDir(desktop).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QDir::match(packed ? "zoriva_*.zip" : "zoriva_*.db3", files.value(0)), qPrintable(files.join(' ')));
    }

    void unloadThatCannotBeWrittenIsReported_data() { unloadReplacesAnEarlierOne_data(); }
    void unloadThatCannotBeWrittenIsReported()
    {
        QFETCH(bool, packed);
        auto i = install(300000);
        testsupport::writeFile(i->target, "a file where the folder should be");
        unloadOf(packed)(local(*i), i->target, "Бор", notify());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith("1:5000:Ошибка выгрузки! Файл "), qPrintable(m_messages[0]));
        QCOMPARE(testsupport::readFile(i->target), QByteArray("a file where the folder should be"));
    }

    // A database too small to hold an examination is not worth sending: reported, nothing written.
    void packedUnloadOfASmallDatabaseFails()
    {
        auto i = install(10);
        UnloadPackedDatabase(local(*i), i->target, "Бор", notify());
        QCOMPARE(m_messages, QStringList{"1:5000:Ошибка выгрузки, возможно открыто несколько копий программы или база "
                                         "открыта другой программой! Закройте программы и повторите выгрузку"});
        QVERIFY(QDir(i->target).isEmpty());
    }

    // The program itself on a network computer of a real server: neither unload sends the file
    // left from the time it was a single computer, nor anything else.
    void programRefusesTheUnloadOnANetworkComputer()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString run = m_dir.filePath("network/run"), home = m_dir.filePath("network/home");
        QDir().mkpath(run);
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", run); // the server's local socket, ours alone
        environment.insert("HOME", home); // the desktop the unloads write to
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        const QString port = QString::number(testsupport::freePort());
        QProcess server;
        server.setProcessEnvironment(environment);
        server.start(qEnvironmentVariable("ZORIVA_BIN"),
                     {"--dir", m_dir.filePath("network/server"), "serve", "--port", port});
        QByteArray started;
        while (!started.contains("Сервер запущен") && server.waitForReadyRead(20000))
            started += server.readAllStandardOutput();
        QVERIFY2(started.contains("Сервер запущен"), server.readAllStandardError().constData());

        const QString folder = m_dir.filePath("network/computer");
        QDir().mkpath(folder);
        {
            LocalClient stale(folder + "/zoriva.db3");
            stale.Execute("INSERT INTO Patients(Fam, Anketa) VALUES('УСТАРЕВШИЙ', ?)", {randomDigits(300000)});
        }
        SaveConfig(folder + "/config.xml",
                   {ConnectionType::NetworkComputer, ConnectionMode::LocalNetwork, "127.0.0.1:" + port}, 0);
        StoreAccessKey(folder, QString::fromLatin1(testsupport::readFile(m_dir.filePath("network/server/server.key"))));
        for (const QStringList &command : {QStringList{"unload"}, QStringList{"unload", "--packed"}}) {
            QProcess unload;
            unload.setProcessEnvironment(environment);
            unload.setWorkingDirectory(testsupport::fixturesFolder());
            unload.start(qEnvironmentVariable("ZORIVA_BIN"), QStringList{"--dir", folder} + command);
            QVERIFY(unload.waitForFinished(60000));
            const QString out = QString::fromUtf8(unload.readAllStandardOutput() + unload.readAllStandardError());
            QCOMPARE(unload.exitCode(), 1);
            QVERIFY2(out.contains("Базу можно выгрузить только на компьютере, где она хранится"), qPrintable(out));
        }
        QVERIFY2(!QFileInfo::exists(home + "/Desktop"), qPrintable(QDir(home + "/Desktop").entryList().join(' ')));
        server.terminate();
        QVERIFY(server.waitForFinished(WaitMs));
    }

    void unloadIsRefusedOnANetworkComputer_data() { unloadReplacesAnEarlierOne_data(); }
    void unloadIsRefusedOnANetworkComputer()
    {
        QFETCH(bool, packed);
        auto i = install(300000); // a file left from the time it was a single computer
        unloadOf(packed)(local(*i, false), i->target, "Бор", notify());
        QCOMPARE(m_messages,
                 QStringList{"1:5000:Базу можно выгрузить только на компьютере, где она хранится (одиночном "
                             "или сервере): сетевой компьютер работает с базой сервера"});
        QVERIFY(!QFileInfo::exists(i->target));
    }
};

// Own main instead of QTEST_GUILESS_MAIN, so that the same executable can be the child that writes
// while the unloads are made.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == WriteStudents)
        return writeStudents(app.arguments().value(2));
    TestUnload test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_unload.moc"
