// The database and the seed files as a user's disk may hold them: another program's file, a
// corrupted one, a read-only or full disk, a file locked by someone else, a seed file gone. Each
// is told in Russian, with SQLite's own words as a detail, and leaves the user's files as they were.
#include "fakedialogs.h"
#include "smalldisk.h"
#include "storage/connection.h"
#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/remoteclient.h"
#include "testsupport.h"
#include "windowfixture.h"

#include "app/notifications.h"

#include <QProcess>
#include <QTcpServer>
#include <sqlite3.h>
#include <sys/mount.h>

namespace {

// The message of the StorageError the work throws; empty when it throws none.
template <class Work>
QString failureOf(Work work)
{
    // Only StorageError is turned into text; another exception goes on to Qt Test. A QVERIFY
    // inside the passed lambda leaves the lambda alone, not the test.
    try {
        work();
    } catch (const StorageError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A database of another program, made with SQLite alone.
void writeForeignDatabase(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    // Closed before the result is checked, because a failed QCOMPARE returns at once and would
    // leave the file open.
    sqlite3_close(db);
    QCOMPARE(result, SQLITE_OK);
}

// Tests set the amount of data through the length of `fam`: "Студент" takes 14 bytes in UTF-8, so
// a hundred repeats make 1400 bytes for each student.
void addStudents(StorageClient &client, int count, const QString &fam)
{
    for (int i = 0; i < count; ++i) {
        TSQLPatients student;
        student.Fam = fam;
        client.Add(student);
    }
}

using Run = testsupport::ProgramRun;

// The database folder goes in `args` after --dir, while the working directory is where the program
// finds its seed files. The two can therefore be varied apart.
Run zoriva(const QStringList &args, const QString &workingDir)
{
    return testsupport::runProgram(args, workingDir);
}

} // namespace

class TestStorageFaults : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the folders, so each call of newFolder() gets an empty one and a damaged or locked
    // database cannot touch another test.
    int m_case = 0;

    QString newFolder()
    {
        const QString folder = m_dir.filePath(QString::number(++m_case));
        QDir().mkpath(folder);
        return folder;
    }

    // A folder holding only the seed files MO.csv and Plan.csv: MKB10.csv is missing.
    QString seedsWithoutDiagnoses()
    {
        const QString folder = newFolder();
        for (const char *name : {"MO.csv", "Plan.csv"})
            QFile::copy(testsupport::fixturesFolder() + QLatin1Char('/') + QLatin1String(name),
                        folder + QLatin1Char('/') + QLatin1String(name));
        return folder;
    }

    // A program folder whose database exists with empty dictionaries, as a first start that
    // stopped at a missing seed file left it; the database is named after the executable.
    QString folderWithEmptyDictionaries(const QString &executable)
    {
        const QString folder = testsupport::programFolderWithLists(newFolder());
        // Opening the client creates the tables without any rows, and the file is closed when the
        // function returns. An executable called "zoriva" gives "zoriva.db3".
        LocalClient client(folder + QLatin1Char('/') + QFileInfo(executable).baseName() + ".db3");
        return folder;
    }

private slots:
    // Applies to this test process. A program started through zoriva() is a process of its own and
    // does not inherit it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // --- another program's file ---

    void foreignFileIsRefusedUntouched_data()
    {
        // Each row is a file the program must not take for its own, with the part of the message
        // that tells why. Exactly one of `sql` and `text` is filled.
        QTest::addColumn<QByteArray>("sql"); // empty: the file is the text below
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tables of another program") << QByteArray(
            "CREATE TABLE Users(id INTEGER PRIMARY KEY, login TEXT); INSERT INTO Users VALUES(1, 'admin');")
                                                   << QByteArray() << "в нем нет ни одной таблицы программы";
        // The ID and Im columns would pass, so the refusal has to name Fam as the one of the wrong
        // type.
        QTest::newRow("a table of the program's name with other column types")
            << QByteArray("CREATE TABLE Patients(ID INTEGER PRIMARY KEY AUTOINCREMENT, Fam INTEGER, Im TEXT);")
            << QByteArray() << "столбец Patients.Fam имеет тип «INTEGER» вместо TEXT";
        QTest::newRow("a table of the program's name without its ID")
            << QByteArray("CREATE TABLE Options(Name TEXT, Value TEXT); INSERT INTO Options VALUES('a', 'b');")
            << QByteArray() << "в таблице Options нет столбца ID INTEGER PRIMARY KEY";
        QTest::newRow("a table of the program's name and none of its columns")
            << QByteArray("CREATE TABLE MO(ID INTEGER PRIMARY KEY, Title TEXT);") << QByteArray()
            << "в таблице MO нет ни одного столбца программы";
        // One line is 32 bytes in UTF-8, so the text comes to 9600 bytes, far more than a SQLite
        // header. It is refused for its content, not for being short.
        QTest::newRow("no database at all") << QByteArray() << QString("Список студентов\n").repeated(300).toUtf8()
                                            << "Файл не является базой данных или поврежден (file is not a database)";
    }

    void foreignFileIsRefusedUntouched()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const QString folder = newFolder();
        const QString file = folder + "/zoriva.db3";
        if (sql.isEmpty())
            testsupport::writeFile(file, text);
        else
            writeForeignDatabase(file, sql.constData());
        // Taken before the client sees the file, to compare byte for byte afterwards.
        const QByteArray before = testsupport::readFile(file);

        // The refusal has to come from the constructor, as nothing else is called on the client.
        const QString message = failureOf([&] { LocalClient client(file); });
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
        QCOMPARE(testsupport::readFile(file), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"zoriva.db3"}); // no journal left behind
    }

    // The start-up refuses it before seeding, and says so.
    void startUpRefusesForeignFile()
    {
        const QString folder = newFolder();
        const QString file = folder + "/zoriva.db3";
        writeForeignDatabase(file, "CREATE TABLE Users(id INTEGER PRIMARY KEY, login TEXT);");
        const QByteArray before = testsupport::readFile(file);
        // The working directory has the full set of seed files, so the exit code 1 can only be due
        // to the database.
        const Run run = zoriva({"--dir", folder, "info"}, testsupport::fixturesFolder());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Файл базы данных принадлежит другой программе"), qPrintable(run.err));
        QVERIFY2(run.err.contains("Файл оставлен без изменений"), qPrintable(run.err));
        QCOMPARE(testsupport::readFile(file), before);
    }

    // An empty file, and a database with no table yet, are the program's to fill.
    void emptyFileIsTheProgramsToCreate_data()
    {
        QTest::addColumn<bool>("sqliteHeader");
        QTest::newRow("zero bytes") << false;
        QTest::newRow("a database without tables") << true;
    }

    void emptyFileIsTheProgramsToCreate()
    {
        QFETCH(bool, sqliteHeader);
        const QString file = newFolder() + "/zoriva.db3";
        // Setting user_version makes SQLite write its header page without creating a table. Merely
        // opening and closing a new database would leave a file of zero bytes, which is the other
        // case.
        if (sqliteHeader)
            writeForeignDatabase(file, "PRAGMA user_version = 1;");
        else
            testsupport::writeFile(file, {});
        LocalClient client(file);
        addStudents(client, 1, "Новый");
        QCOMPARE(client.ExecuteList("SELECT count(*) FROM Patients").GetInt(1, 0), 1);
    }

    // --- SQLite's failures in Russian ---

    void corruptedFile()
    {
        const QString file = newFolder() + "/zoriva.db3";
        {
            LocalClient client(file);
            // Each name takes 280 bytes, so 300 students need about 84000 bytes, which spreads the
            // table over many pages beyond the first. The block closes the client before the file
            // is damaged.
            addStudents(client, 300, QString("Студент").repeated(20));
        }
        // The first page (the list of tables) stays readable; every other page is overwritten.
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        damaged.seek(4096);
        // Overwrites up to the old end and no further, so the file keeps its size and only the
        // content is wrong.
        damaged.write(QByteArray(int(damaged.size() - 4096), '\xff'));
        damaged.close();

        // The failure may come on opening or on reading, so both are inside. The filter on Fam
        // makes SQLite read the rows themselves.
        const QString message = failureOf([&] {
            LocalClient client(file);
            client.ExecuteList("SELECT count(*) FROM Patients WHERE Fam <> ''");
        });
        QVERIFY2(message.startsWith("Файл базы данных поврежден (database disk image is malformed"),
                 qPrintable(message));
    }

    void missingFolder()
    {
        // SQLite creates a missing file but not a missing folder, so opening fails.
        const QString file = m_dir.filePath("no such folder/zoriva.db3");
        const QString message = failureOf([&] { LocalClient client(file); });
        QVERIFY2(message.startsWith("Не удалось открыть файл базы данных: нет доступа к файлу или папке "
                                    "(unable to open database file)"),
                 qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    }

    // A disk mounted read-only, as a write-protected stick or share is.
    void readOnlyDisk()
    {
        testsupport::SmallDisk disk(4 * 1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const QString file = disk.path() + "/zoriva.db3";
        {
            // The tables have to be made while the disk can still be written to.
            LocalClient client(file);
        }
        // Remounts the same tmpfs, so the database stays on it and only writing is taken away.
        QCOMPARE(::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr),
                 0);

        // Stands outside failureOf() on purpose: opening a complete database must work on a
        // read-only disk, and only the write may fail.
        LocalClient client(file);
        const QString message = failureOf([&] { addStudents(client, 1, "Иванов"); });
        QVERIFY2(message.startsWith("Запись в базу данных невозможна: файл или папка доступны только для чтения "
                                    "(attempt to write a readonly database)"),
                 qPrintable(message));
    }

    void fullDisk()
    {
        testsupport::SmallDisk disk(1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        LocalClient client(disk.path() + "/zoriva.db3");
        // The disk is filled after the client has created its tables, as otherwise the opening
        // would fail and not the write.
        disk.fillLeaving(64 * 1024);
        const QString message = failureOf([&] {
            QVERIFY(client.TransactionBegin(TSQLPatients::tableInfo()));
            // 200 names of 1400 bytes are 280000 bytes, more than four times the 64 KB left.
            // Whether an insert or the commit hits the limit is left open, so both are inside
            // failureOf().
            addStudents(client, 200, QString("Студент").repeated(100));
            client.Commit();
        });
        client.RollBack();
        qDebug() << "MESSAGE" << message;
        QVERIFY2(message.startsWith("Недостаточно места на диске для записи базы данных (database or disk is full)"),
                 qPrintable(message));
    }

    // Another program holds the file locked for writing.
    void lockedByAnother()
    {
        const QString file = newFolder() + "/zoriva.db3";
        // Opened before the lock is taken, so the failure comes from the write and not from the
        // opening.
        LocalClient client(file);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        // An exclusive transaction takes its lock at once, without waiting for a first write.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString message = failureOf([&] { addStudents(client, 1, "Иванов"); });
        // The lock is released and the handle closed before the message is checked, since a failed
        // check would return and leave both behind.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY2(message.startsWith("База данных занята другой программой или другим пользователем, повторите позже "
                                    "(database is locked)"),
                 qPrintable(message));
    }

    void statementFailures_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // Clashes with the row of ID 1 that statementFailures() inserts first. The expected text
        // is the whole message, detail included.
        QTest::newRow("constraint") << "INSERT INTO MO(ID, Name) VALUES (1, 'Второе')"
                                    << "Запись нарушает ограничение базы данных (UNIQUE constraint failed: MO.ID)";
        QTest::newRow("generic") << "SELECT Nobody FROM MO"
                                 << "Ошибка базы данных (no such column: Nobody)";
    }

    void statementFailures()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        LocalClient client(newFolder() + "/zoriva.db3");
        client.Execute("INSERT INTO MO(ID, Name) VALUES (1, 'Первое')");
        QCOMPARE(failureOf([&] { client.Execute(sql); }), message);
    }

    // A network computer gets the server's failure in the same words.
    void serverFailureReachesNetworkComputer()
    {
        QVERIFY(qputenv("XDG_RUNTIME_DIR", newFolder().toLocal8Bit()));
        QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        StorageConnection server;
        server.OpenConnection({ConnectionType::ServerComputer, ConnectionMode::LocalNetwork,
                               QStringLiteral("localhost:%1").arg(testsupport::freePort())},
                              newFolder() + "/zoriva.db3", false);
        server.Client().Execute("INSERT INTO MO(ID, Name) VALUES (1, 'Первое')");
        QCOMPARE(failureOf([&] { server.Client().Execute("INSERT INTO MO(ID, Name) VALUES (1, 'Второе')"); }),
                 "Запись нарушает ограничение базы данных (UNIQUE constraint failed: MO.ID)");
    }

    // A commit that the server's full disk refuses reaches the network computer as the full disk,
    // not as the rollback that follows it; nothing of the write stays and the server takes the
    // next transaction. A batch sent outside a transaction is committed by the server itself.
    void serverFullDiskReachesNetworkComputer_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("transaction commit") << true;
        QTest::newRow("batch of its own") << false;
    }

    void serverFullDiskReachesNetworkComputer()
    {
        QFETCH(bool, inTransaction);
        testsupport::SmallDisk disk(1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        QVERIFY(qputenv("XDG_RUNTIME_DIR", newFolder().toLocal8Bit()));
        QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const quint16 port = testsupport::freePort();
        StorageConnection server;
        server.OpenConnection(
            {ConnectionType::ServerComputer, ConnectionMode::LocalNetwork, QStringLiteral("localhost:%1").arg(port)},
            disk.path() + "/zoriva.db3", false);
        RemoteClient network(
            NetworkConnector(QStringLiteral("127.0.0.1"), port, ParseAccessKey(server.TakeNewServerKey())));
        disk.fillLeaving(64 * 1024);

        const QString fam = QString("Студент").repeated(100);
        if (inTransaction)
            QVERIFY(network.TransactionBegin(TSQLPatients::tableInfo()));
        QVERIFY(network.BatchStart(TSQLPatients::tableInfo()));
        for (int i = 0; i < 100; ++i) {
            TSQLPatients student;
            student.Fam = fam;
            network.BatchAdd(student);
        }
        // Held in the server's memory until the commit.
        QString message = failureOf([&] { network.BatchSend(); });
        if (inTransaction) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            message = failureOf([&] { network.Commit(); });
        }
        QVERIFY2(message.startsWith("Недостаточно места на диске для записи базы данных (database or disk is full)"),
                 qPrintable(message));
        network.RollBack(); // as a caller does after a failed write: nothing is left to undo

        QCOMPARE(network.ExecuteList("SELECT count(*) FROM Patients WHERE Fam = ?", {fam}).GetInt(1, 0), 0);
        QCOMPARE(failureOf([&] {
                     QVERIFY(network.TransactionBegin(TSQLPatients::tableInfo()));
                     network.RollBack();
                 }),
                 QString());
    }

    // --- a seed file gone after the first start ---

    void missingSeedFileWarnsAndStartsFromCommandLine()
    {
        const QString folder = folderWithEmptyDictionaries(qEnvironmentVariable("ZORIVA_BIN"));
        // The tables exist but are empty, so the program tries to seed them again and finds
        // MKB10.csv missing. That is a warning: the exit code stays 0 and the count of diagnoses
        // is 0.
        const Run run = zoriva({"--dir", folder, "info"}, seedsWithoutDiagnoses());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("MKB10.csv: справочник диагнозов МКБ-10 остается пустым"), qPrintable(run.err));
        QVERIFY2(run.out.contains("PersonDiagnose: 0"), qPrintable(run.out));
        QVERIFY2(!run.out.contains("MO: 0"), qPrintable(run.out)); // the dictionaries whose files are there are seeded
    }

    void missingSeedFileWarnsAndStartsWindow()
    {
        // The window runs inside this test process, so the database is named after the test's own
        // executable, not after the program's.
        const QString folder = folderWithEmptyDictionaries(QCoreApplication::applicationFilePath());
        // The seed files are looked up in the current directory, so it has to be set before the
        // window starts.
        QDir::setCurrent(seedsWithoutDiagnoses());
        WindowFixture w(folder);
        // The missing file must not open an error dialog. It is told by a notification, counted
        // below, and the start goes through to its end.
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
        QVERIFY(w.frm->StartedUp());
        QStringList texts;
        for (const NotificationWindow *toast : w.frm->Notifications()->toasts())
            if (toast->notification().kind == NotificationKind::Error)
                texts << toast->notification().text;
        // Exactly one error notification: the dictionaries whose files are present give none, and
        // the missing one is not reported twice.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains("MKB10.csv: справочник диагнозов МКБ-10 остается пустым"), qPrintable(texts[0]));
    }
};

// The window test needs the full application object, so the main function without a GUI would not
// do here.
QTEST_MAIN(TestStorageFaults)
#include "test_storagefaults.moc"
