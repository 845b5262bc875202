// Several network computers on one server at once: reads beside a long one and beside another
// computer's transaction, a time limit on each request and on each transaction, transaction begins
// answered in the order they came, and the working file kept in a write-ahead log while it is
// served, which a single computer still opens. Real servers in this process with limits short
// enough for a test, or `zoriva serve` itself, and real TLS clients on loopback.
#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/remoteclient.h"
#include "storage/remote/storageserver.h"
#include "studentrows.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <functional>

namespace {

using testsupport::countOf;
using testsupport::student;

using namespace std::chrono_literals;

constexpr qint64 AnsweredWithinMs = 2000;
// A read of a billion rows: far longer than the short limit these tests give their servers.
const QString EndlessRead = QStringLiteral("SELECT count(*) FROM Patients a, Patients b, Patients c");

void addStudents(StorageClient &client, int count, const QString &fam)
{
    QVERIFY(client.TransactionBegin(TSQLPatients::tableInfo()));
    QVERIFY(client.BatchStart(TSQLPatients::tableInfo()));
    for (int i = 0; i < count; ++i)
        client.BatchAdd(student(fam));
    client.BatchSend();
    client.Commit();
}

// What the work threw, empty when it threw nothing.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The work on a thread of its own, with what it threw and how long it took.
class Beside {
public:
    explicit Beside(std::function<void()> work)
        : m_thread(QThread::create([this, work = std::move(work)] {
              QElapsedTimer clock;
              clock.start();
              m_failure = failureOf(work);
              m_elapsedMs = clock.elapsed();
          }))
    {
        m_thread->start();
    }
    ~Beside() { m_thread->wait(); }
    bool Running() const { return m_thread->isRunning(); }
    bool Wait(int ms) { return m_thread->wait(ms); }
    const QString &Failure() const { return m_failure; }
    qint64 ElapsedMs() const { return m_elapsedMs; }

private:
    QString m_failure;
    qint64 m_elapsedMs = 0;
    std::unique_ptr<QThread> m_thread;
};

// Bytes 18 and 19 of an SQLite file: 1 for the rollback journal, 2 for the write-ahead log.
int journalVersion(const QString &file)
{
    const QByteArray header = testsupport::readFile(file).left(20);
    return header.size() == 20 && header[18] == header[19] ? header[18] : -1;
}

qint64 elapsedOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.elapsed();
}

} // namespace

class TestServerConcurrency : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_served = 0;

    // A server of its own for one test, on a database file of its own.
    struct Served {
        QString file;
        quint16 port = 0;
        QByteArray key;
        std::unique_ptr<StorageServer> server;

        std::unique_ptr<RemoteClient> Client() const
        {
            return std::make_unique<RemoteClient>(NetworkConnector(QStringLiteral("127.0.0.1"), port, key));
        }
    };

    QString runtimeFolder() const
    {
        const QString folder = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }

    Served serve(std::chrono::milliseconds requestLimit = RequestLimit,
                 std::chrono::milliseconds lengthLimit = TransactionLengthLimit)
    {
        const QString name = QString::number(++m_served);
        Served served{m_dir.filePath(name + QStringLiteral(".db3")), testsupport::freePort(),
                      QByteArray(AccessKeyBytes, char('a' + m_served)), nullptr};
        StorageServer::Settings settings{served.file, runtimeFolder() + QLatin1Char('/') + name, served.port,
                                         served.key};
        settings.requestLimit = requestLimit;
        settings.transactionLengthLimit = lengthLimit;
        served.server = std::make_unique<StorageServer>(settings);
        return served;
    }

private slots:
    // A read that would run for minutes keeps no other computer waiting, whether it reads, writes,
    // opens a transaction or asks whether the data changed; it is stopped at the limit and told so,
    // and its computer is served on, a read of a million rows included.
    void longReadKeepsNoOneWaiting()
    {
        constexpr auto Limit = 4s;
        const Served served = serve(Limit);
        addStudents(*served.Client(), 1000, QStringLiteral("Многочисленный"));
        const auto reader = served.Client();
        Beside endless([&] { reader->ExecuteList(EndlessRead); });
        QThread::msleep(300); // under way on the server

        const auto other = served.Client();
        qint64 ms = elapsedOf([&] { QCOMPARE(countOf(*other, QStringLiteral("Многочисленный")), 1000); });
        QVERIFY2(ms < AnsweredWithinMs, qPrintable(QStringLiteral("a read answered after %1 ms").arg(ms)));
        ms = elapsedOf([&] {
            TSQLPatients added = student(QStringLiteral("Быстрый"));
            other->Add(added);
        });
        QVERIFY2(ms < AnsweredWithinMs, qPrintable(QStringLiteral("a write answered after %1 ms").arg(ms)));
        ms = elapsedOf([&] {
            QVERIFY(other->TransactionBegin(TSQLPatients::tableInfo()));
            TSQLPatients added = student(QStringLiteral("Быстрый"));
            other->Add(added);
            other->Commit();
        });
        QVERIFY2(ms < AnsweredWithinMs, qPrintable(QStringLiteral("a transaction answered after %1 ms").arg(ms)));
        ms = elapsedOf([&] { QVERIFY(other->DataVersion()); });
        QVERIFY2(ms < AnsweredWithinMs, qPrintable(QStringLiteral("the data version answered after %1 ms").arg(ms)));
        QVERIFY(endless.Running());

        QVERIFY(endless.Wait(30000));
        QCOMPARE(endless.Failure(), QStringLiteral("Сервер прервал запрос: он выполнялся дольше 4 с"));
        QVERIFY2(endless.ElapsedMs() >= 3900 && endless.ElapsedMs() < 14000,
                 qPrintable(QStringLiteral("stopped after %1 ms").arg(endless.ElapsedMs())));
        QCOMPARE(reader
                     ->ExecuteList(QStringLiteral("SELECT count(*) FROM Patients a, Patients b "
                                                  "WHERE a.Fam = 'Многочисленный' AND b.Fam = 'Многочисленный'"))
                     .GetInt(1, 0),
                 1000000);
        QCOMPARE(countOf(*reader, QStringLiteral("Быстрый")), 2);
    }

    // The owner of a transaction reads what it has written; another computer reads the last commit
    // meanwhile without waiting, and learns of the commit from the data version.
    void readsInsideATransactionSeeItsWrites()
    {
        const Served served = serve();
        const auto owner = served.Client();
        const auto other = served.Client();
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        TSQLPatients inside = student(QStringLiteral("Внутри"));
        owner->Add(inside);
        QCOMPARE(countOf(*owner, QStringLiteral("Внутри")), 1);

        const qint64 ms = elapsedOf([&] { QCOMPARE(countOf(*other, QStringLiteral("Внутри")), 0); });
        QVERIFY2(ms < AnsweredWithinMs, qPrintable(QStringLiteral("answered after %1 ms").arg(ms)));
        const std::optional<qint64> before = other->DataVersion();
        owner->Commit();
        QVERIFY(other->DataVersion() != before);
        QCOMPARE(countOf(*other, QStringLiteral("Внутри")), 1);
    }

    // A write stopped at the limit inside a transaction takes the transaction with it (SQLite
    // rolls it back): its owner is told so at each request until it rolls back, and nothing of it
    // stays; the others go on.
    void stoppedWriteEndsItsTransaction()
    {
        const Served served = serve(3s);
        addStudents(*served.Client(), 1000, QStringLiteral("Многочисленный"));
        const auto owner = served.Client();
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        TSQLPatients written = student(QStringLiteral("Пропавший"));
        owner->Add(written);
        QCOMPARE(failureOf([&] {
                     owner->Execute(QStringLiteral("UPDATE Patients SET Im = (%1) WHERE ID = ?").arg(EndlessRead),
                                    {written.ID});
                 }),
                 QStringLiteral("Сервер прервал запрос: он выполнялся дольше 3 с"));
        const QString lost = failureOf([&] {
            TSQLPatients after = student(QStringLiteral("Пропавший"));
            owner->Add(after);
        });
        QVERIFY2(lost.startsWith(QStringLiteral("Сервер отменил транзакцию")), qPrintable(lost));
        QCOMPARE(failureOf([&] { owner->RollBack(); }), QString());

        const auto other = served.Client();
        QCOMPARE(countOf(*other, QStringLiteral("Пропавший")), 0);
        QVERIFY(other->TransactionBegin(TSQLPatients::tableInfo()));
        other->RollBack();
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        owner->RollBack();
    }

    // A write outside any transaction stopped at the limit, while other computers save as fast as
    // they can and their saves may share its commit: it is told why and leaves no trace, and every
    // save acknowledged to the others is there, once.
    void stoppedWriteTakesNoOtherWriteWithIt()
    {
        const Served served = serve(3s);
        addStudents(*served.Client(), 1000, QStringLiteral("Многочисленный"));
        std::atomic<bool> saving = true;
        std::atomic<int> acknowledged = 0;
        std::vector<std::unique_ptr<Beside>> savers;
        for (int s = 0; s < 4; ++s)
            savers.push_back(std::make_unique<Beside>([&] {
                const auto client = served.Client();
                while (saving) {
                    TSQLPatients neighbour = student(QStringLiteral("Соседний"));
                    client->Add(neighbour);
                    ++acknowledged;
                }
            }));
        QThread::msleep(200);
        const auto writer = served.Client();
        QCOMPARE(failureOf([&] {
                     writer->Execute(
                         QStringLiteral("UPDATE Patients SET Im = (%1) WHERE Fam = 'Многочисленный'").arg(EndlessRead));
                 }),
                 QStringLiteral("Сервер прервал запрос: он выполнялся дольше 3 с"));
        saving = false;
        for (const auto &saver : savers) {
            QVERIFY(saver->Wait(10000));
            QVERIFY2(saver->Failure().isEmpty(), qPrintable(saver->Failure()));
        }
        QVERIFY(acknowledged > 0);
        QCOMPARE(countOf(*writer, QStringLiteral("Соседний")), qint64(acknowledged));
        QCOMPARE(writer->ExecuteList(QStringLiteral("SELECT count(*) FROM Patients WHERE Im <> 'Иван'")).GetInt(1, 0),
                 0);
    }

    // An owner that keeps its transaction busy holds the others only for the length limit: then
    // the transaction is rolled back, its owner told why, the server's log says so, and another
    // computer's begin, waiting meanwhile, goes through.
    void transactionHasALengthLimit()
    {
        constexpr auto Limit = 3s;
        const Served served = serve(RequestLimit, Limit);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Клиент 127\\.0\\.0\\.1:\\d+ "
                                               "держал транзакцию открытой дольше 3 с \\(таблица Patients, начата "
                                               ".*, запросов в ней: \\d+\\): транзакция отменена$")));
        const auto owner = served.Client();
        QElapsedTimer sinceBegun;
        sinceBegun.start();
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        TSQLPatients unsaved = student(QStringLiteral("Долгий"));
        owner->Add(unsaved);
        bool begun = false;
        Beside waiting([&] {
            const auto other = served.Client();
            begun = other->TransactionBegin(TSQLPatients::tableInfo());
            other->RollBack();
        });

        QString failure;
        while (failure.isEmpty() && sinceBegun.elapsed() < 10000) {
            failure = failureOf([&] { countOf(*owner, QStringLiteral("Долгий")); });
            QThread::msleep(200);
        }
        QCOMPARE(failure, QStringLiteral("Сервер отменил транзакцию: она длилась дольше 3 с; изменения не сохранены"));
        QVERIFY2(sinceBegun.elapsed() < 3000 + AnsweredWithinMs,
                 qPrintable(QStringLiteral("ended after %1 ms").arg(sinceBegun.elapsed())));
        QCOMPARE(failureOf([&] { owner->RollBack(); }), QString());
        QVERIFY(waiting.Wait(10000));
        QVERIFY2(waiting.Failure().isEmpty(), qPrintable(waiting.Failure()));
        QVERIFY(begun);
        QCOMPARE(countOf(*owner, QStringLiteral("Долгий")), 0);
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        owner->RollBack();
    }

    // Begins held while another computer's transaction is open are answered in the order they
    // came, each as soon as the transaction before it has ended.
    void beginsAreAnsweredInTurn()
    {
        const Served served = serve();
        const auto owner = served.Client();
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        QStringList order;
        QMutex orderLock;
        const auto inTurn = [&](const QString &name) {
            return [&, name] {
                const auto client = served.Client();
                if (!client->TransactionBegin(TSQLPatients::tableInfo()))
                    throw StorageError("a transaction of its own was open");
                {
                    const QMutexLocker locked(&orderLock);
                    order << name;
                }
                TSQLPatients added = student(name);
                client->Add(added);
                client->Commit();
            };
        };
        Beside first(inTurn(QStringLiteral("Первый")));
        QThread::msleep(700);
        Beside second(inTurn(QStringLiteral("Второй")));
        QThread::msleep(500);
        owner->Commit();
        QVERIFY(first.Wait(10000));
        QVERIFY(second.Wait(10000));
        QVERIFY2(first.Failure().isEmpty(), qPrintable(first.Failure()));
        QVERIFY2(second.Failure().isEmpty(), qPrintable(second.Failure()));
        QCOMPARE(order, QStringList({QStringLiteral("Первый"), QStringLiteral("Второй")}));
    }

    // While served, the file keeps a write-ahead log, and a single computer opening it meanwhile
    // reads and writes it; once the server stops, the file is back in the rollback journal with
    // nothing left beside it.
    void workingFileKeepsALogWhileServed()
    {
        QString file;
        {
            const Served served = serve();
            file = served.file;
            const auto network = served.Client();
            TSQLPatients remote = student(QStringLiteral("Сетевой"));
            network->Add(remote);
            QCOMPARE(journalVersion(file), 2);
            {
                LocalClient single(file);
                QCOMPARE(countOf(single, QStringLiteral("Сетевой")), 1);
                TSQLPatients local = student(QStringLiteral("Одиночный"));
                single.Add(local);
            }
            QCOMPARE(countOf(*network, QStringLiteral("Одиночный")), 1);
        }
        QCOMPARE(journalVersion(file), 1);
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(file + QStringLiteral("-shm")));
    }

    // A server killed at once leaves its last commits in the log beside the file; a single
    // computer opening the file then finds them there.
    void killedServerLeavesItsCommitsReadable()
    {
        const QString folder = m_dir.filePath(QStringLiteral("killed"));
        const quint16 port = testsupport::freePort();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString runtime = runtimeFolder() + QStringLiteral("/killed");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess server;
        server.setProcessEnvironment(environment);
        server.start(qEnvironmentVariable("ZORIVA_BIN"), {QStringLiteral("--dir"), folder, QStringLiteral("serve"),
                                                          QStringLiteral("--port"), QString::number(port)});
        QByteArray output;
        while (!output.contains("Сервер запущен") && server.waitForReadyRead(20000))
            output += server.readAllStandardOutput();
        QVERIFY2(output.contains("Сервер запущен"), server.readAllStandardError().constData());
        const QByteArray key =
            ParseAccessKey(QString::fromLatin1(testsupport::readFile(folder + QStringLiteral("/server.key"))));
        addStudents(*std::make_unique<RemoteClient>(NetworkConnector(QStringLiteral("127.0.0.1"), port, key)), 200,
                    QStringLiteral("Сохранённый"));
        server.kill();
        QVERIFY(server.waitForFinished(10000));

        const QString file = folder + QStringLiteral("/zoriva.db3");
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
        {
            LocalClient single(file);
            QCOMPARE(countOf(single, QStringLiteral("Сохранённый")), 200);
            TSQLPatients local = student(QStringLiteral("Одиночный"));
            single.Add(local);
        }
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QCOMPARE(countOf(*std::make_unique<LocalClient>(file), QStringLiteral("Одиночный")), 1);
    }
};

QTEST_GUILESS_MAIN(TestServerConcurrency)
#include "test_serverconcurrency.moc"
