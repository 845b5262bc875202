#include "storage/config.h"
#include "storage/connection.h"
#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/endpoints.h"
#include "storage/remote/protocol.h"
#include "storage/remote/remoteclient.h"
#include "storage/remote/storageserver.h"
#include "storage/remote/tlslistener.h"
#include "storage/rowsnapshot.h"
#include "studentrows.h"
#include "testsupport.h"

#include <QCborArray>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QtEndian>
#include <atomic>

// A real server process (`zoriva serve`) on loopback, reached by network clients over TLS and by
// the server computer's own client over the local socket.
namespace {

using testsupport::countOf;
using testsupport::student;

const QString HoldTransaction = QStringLiteral("hold-transaction");

// A runtime folder of our own, so that the local socket "zoriva" is the test server's alone.
QString runtimeFolder(const QString &folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Until the process has printed the text.
bool printed(QProcess &process, const QByteArray &text)
{
    QByteArray output;
    while (!output.contains(text))
        if (!process.waitForReadyRead(20000))
            return false;
        else
            output += process.readAllStandardOutput();
    return true;
}

// Until the server closes the connection, failing when it answers or keeps it open instead.
bool closedByServer(QIODevice &device)
{
    return !device.waitForReadyRead(10000) && !IsConnected(device);
}

// A plain TCP connection from one of the loopback addresses, as a printer or a port scanner makes.
std::unique_ptr<QTcpSocket> plainConnection(const QString &from, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(from));
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket->waitForConnected(5000) ? std::move(socket) : nullptr;
}

// Plain TCP connections that never send a byte, one from each address listed, each opened again
// as soon as the server has closed it, for as long as the object lives.
class SilentFlood {
public:
    SilentFlood(quint16 port, const QStringList &addresses)
        : m_thread(QThread::create([this, port, addresses] { run(port, addresses); }))
    {
        m_thread->start();
    }
    ~SilentFlood()
    {
        m_stop = true;
        m_thread->wait();
    }
    int Opened() const { return m_opened; }

private:
    void run(quint16 port, const QStringList &addresses)
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets(addresses.size());
        while (!m_stop) {
            for (qsizetype i = 0; i < addresses.size(); ++i) {
                if (sockets[i] && sockets[i]->state() != QAbstractSocket::UnconnectedState)
                    continue;
                sockets[i] = std::make_unique<QTcpSocket>();
                sockets[i]->bind(QHostAddress(addresses[i]));
                sockets[i]->connectToHost(QHostAddress::LocalHost, port);
                ++m_opened;
            }
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_opened = 0;
    std::unique_ptr<QThread> m_thread;
};

// The timer field ("tr:when") of the server's side of a loopback connection in /proc/net/tcp*:
// empty while the kernel does not list it.
QByteArray serverSideTimer(quint16 serverPort, quint16 clientPort)
{
    const QByteArray local = ':' + QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = ':' + QByteArray::number(clientPort, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"})
        for (const QByteArray &line : testsupport::readFile(QString::fromLatin1(table)).split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 5 && fields[1].endsWith(local) && fields[2].endsWith(remote))
                return fields[5];
        }
    return {};
}

// The child process of killedClientLeavesNoTrace: opens a transaction, writes in it and waits to
// be killed. The key is read from the server's file, never passed on the command line.
int holdTransaction(const QStringList &args)
{
    RemoteClient client(NetworkConnector(QStringLiteral("127.0.0.1"), args.value(0).toUShort(),
                                         ParseAccessKey(QString::fromLatin1(testsupport::readFile(args.value(1))))));
    if (!client.TransactionBegin(TSQLPatients::tableInfo()))
        return 1;
    TSQLPatients killed = student(QStringLiteral("Убитый"));
    client.Add(killed);
    QTextStream(stdout) << "ready" << Qt::endl;
    QThread::sleep(600);
    return 0;
}

// The most memory the process has held so far, from the kernel's own count.
qint64 peakMemoryBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// A server on the local socket that answers any request with the given bytes, then hangs up.
void answerWith(const QString &name, const QByteArray &answer)
{
    QLocalServer server;
    if (!server.listen(name) || !server.waitForNewConnection(10000))
        return;
    QLocalSocket *peer = server.nextPendingConnection();
    if (!peer->waitForReadyRead(10000))
        return;
    peer->readAll();
    peer->write(answer);
    peer->waitForBytesWritten(10000);
    peer->disconnectFromServer();
}

QByteArray lengthOf(quint32 length)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(length, header.data());
    return header;
}

QByteArray resultFrame(const QByteArray &bytes)
{
    return Frame(QCborMap{{QStringLiteral("result"), bytes}});
}

} // namespace

class TestRemote : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
    QByteArray m_key;

    QString localName() const { return m_dir.filePath(QStringLiteral("run/zoriva")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("server/server.key")); }
    std::unique_ptr<RemoteClient> networkClient(const QByteArray &key) const
    {
        return std::make_unique<RemoteClient>(NetworkConnector(QStringLiteral("127.0.0.1"), m_port, key));
    }
    std::unique_ptr<RemoteClient> localClient() const
    {
        return std::make_unique<RemoteClient>(LocalConnector(localName()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QSslSocket::availableBackends().contains(QStringLiteral("openssl")));
        m_port = testsupport::freePort();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder(m_dir.filePath(QStringLiteral("run"))));
        m_server.setProcessEnvironment(environment);
        m_server.start(qEnvironmentVariable("ZORIVA_BIN"),
                       {QStringLiteral("--dir"), m_dir.filePath(QStringLiteral("server")), QStringLiteral("serve"),
                        QStringLiteral("--port"), QString::number(m_port)});
        QVERIFY(printed(m_server, "Сервер запущен"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(keyFile()) & others, QFileDevice::Permissions());
        m_key = ParseAccessKey(QString::fromLatin1(testsupport::readFile(keyFile())));
        QCOMPARE(m_key.size(), AccessKeyBytes);
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        QVERIFY(m_server.waitForFinished(10000));
        QCOMPARE(m_server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_server.exitCode(), 0);
        QVERIFY(m_server.readAllStandardOutput().contains("Сервер остановлен"));
        QVERIFY(!QFile::exists(localName()));
    }

    // Well-formed requests over the bound are refused from their length alone: the body is never
    // read, so the server does not grow by it, and the others are served on.
    void oversizedRequestIsRefusedUnread_data()
    {
        QTest::addColumn<qint64>("textBytes");
        QTest::newRow("just over") << qint64(MaxRequestBytes);
        QTest::newRow("48 MiB") << qint64(48 * 1024 * 1024);
    }

    void oversizedRequestIsRefusedUnread()
    {
        QFETCH(qint64, textBytes);
        const QByteArray request = Frame(EncodeRequest({RemoteOperation::ExecuteList,
                                                        QStringLiteral("SELECT length(?)"),
                                                        {QString(textBytes, QLatin1Char('x'))},
                                                        {}}));
        QVERIFY(request.size() > MaxRequestBytes);
        const qint64 peakBefore = peakMemoryBytes(m_server.processId());
        QVERIFY(peakBefore > 0);
        const std::unique_ptr<QIODevice> connection = LocalConnector(localName())();
        connection->write(request);
        while (connection->bytesToWrite() > 0 && connection->waitForBytesWritten(10000)) {}
        QVERIFY(closedByServer(*connection));
        QCOMPARE(countOf(*networkClient(m_key), QStringLiteral("Никто")), 0);
        const qint64 growth = peakMemoryBytes(m_server.processId()) - peakBefore;
        QVERIFY2(growth < 8 * 1024 * 1024, qPrintable(QString::number(growth)));
    }

    // What a server answers outside the protocol breaks the connection with a message, and never
    // reaches the window as a table: a frame over the bound is refused as soon as its length
    // arrives, a byte string is checked against its frame before anything is allocated for it.
    void answerOutOfProtocolIsRefused_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("frame over the bound") << lengthOf(quint32(MaxAnswerBytes + 1)) + QByteArray(4096, 'x');
        const QByteArray endlessBytes =
            QByteArray::fromHex("a166") + "result" + QByteArray::fromHex("5b0000010000000000") + "abc";
        QTest::newRow("bytes longer than their frame") << lengthOf(quint32(endlessBytes.size())) + endlessBytes;
        QTest::newRow("parts ending in no result") << Frame(QCborMap{{QStringLiteral("part"), QByteArray("abc")}})
                                                          + Frame(QCborMap{{QStringLiteral("error"), 1}});
        QTest::newRow("a block that is no table") << resultFrame("abc");
        const QByteArray table = LocalClient(m_dir.filePath(QStringLiteral("server/zoriva.db3")))
                                     .ExecuteList(QStringLiteral("SELECT 'a', NULL"))
                                     .Serialize();
        QTest::newRow("a table cut short") << resultFrame(table.chopped(1));
        QTest::newRow("a value where a table was due") << Frame(QCborMap{{QStringLiteral("result"), 7}});
    }

    void answerOutOfProtocolIsRefused()
    {
        QFETCH(QByteArray, answer);
        const QString name =
            m_dir.filePath(QStringLiteral("run/answer-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        std::unique_ptr<QThread> server(QThread::create(answerWith, name, answer));
        server->start();
        RemoteClient client(LocalConnector(name));
        bool connected = false;
        for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
            try {
                client.ExecuteList(QStringLiteral("SELECT 1"));
                QFAIL("the answer was taken");
            } catch (const StorageError &e) {
                const QString message = QString::fromUtf8(e.what());
                connected = !message.contains(QStringLiteral("не запущен"));
                if (connected)
                    QVERIFY2(message.contains(QStringLiteral("не по протоколу")), e.what());
                else
                    QThread::msleep(50);
            }
        }
        QVERIFY(connected);
        QVERIFY(server->wait(10000));
    }

    // A batch far longer than one request and a list far longer than one answer frame: the batch
    // goes in parts inside its transaction, and the network computer gets the list whole, the same
    // as the server's own database gives it.
    void longBatchAndListArriveWhole()
    {
        constexpr int Rows = 100000;
        const QString fam = QStringLiteral("Длинный-").repeated(12);
        const auto client = networkClient(m_key);
        QVERIFY(client->TransactionBegin(TSQLPatients::tableInfo()));
        QVERIFY(client->BatchStart(TSQLPatients::tableInfo()));
        for (int i = 0; i < Rows; ++i)
            client->BatchAdd(student(fam + QString::number(i)));
        QCOMPARE(client->BatchSend().size(), Rows);
        client->Commit();

        const QString sql = QStringLiteral("SELECT * FROM Patients ORDER BY ID");
        const QByteArray remote = client->ExecuteList(sql).Serialize();
        const QByteArray local =
            LocalClient(m_dir.filePath(QStringLiteral("server/zoriva.db3"))).ExecuteList(sql).Serialize();
        QVERIFY(local.size() > 2 * MaxAnswerBytes);
        QVERIFY(remote == local);
        client->Execute(QStringLiteral("DELETE FROM Patients WHERE Fam LIKE ?"), {fam + QLatin1Char('%')});
    }

    // A write refused for a changed row reaches the network computer as that refusal, not as a
    // failure of the connection, and nothing of its batch is written.
    void conflictArrivesAsAConflict()
    {
        const auto client = networkClient(m_key);
        TSQLPatients first = student(QStringLiteral("Конфликтов"));
        client->Add(first);
        const std::optional<RowSnapshot> opened = RowSnapshot::Read(*client, TSQLPatients::tableInfo(), first.ID);
        QVERIFY(opened);
        client->Execute(QStringLiteral("UPDATE Patients SET Im = 'Другой' WHERE ID = ?"), {first.ID});
        first.Ot = QStringLiteral("Моё");
        const QList<SqlStatement> batch{StorageClient::InsertStatement(student(QStringLiteral("Лишний"))),
                                        opened->GuardedUpdate(first)};
        QVERIFY_THROWS_EXCEPTION(WriteConflict, client->ExecuteBatch(batch));
        QCOMPARE(countOf(*client, QStringLiteral("Лишний")), 0);
        QCOMPARE(client->ExecuteList(QStringLiteral("SELECT Im FROM Patients WHERE ID = ?"), {first.ID}).Get(1, 0),
                 QStringLiteral("Другой"));
        QVERIFY(client->DataVersion()); // the connection is still open
        client->Execute(QStringLiteral("DELETE FROM Patients WHERE ID = ?"), {first.ID});
    }

    void concurrentClientsEveryRowArrives()
    {
        constexpr int PerClient = 100;
        const QStringList names{QStringLiteral("Местный"), QStringLiteral("Сетевой-1"), QStringLiteral("Сетевой-2")};
        std::vector<QList<qint64>> ids(names.size());
        QStringList failures;
        QMutex failuresLock;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int c = 0; c < names.size(); ++c)
            threads.emplace_back(QThread::create([&, c] {
                try {
                    std::unique_ptr<RemoteClient> client = c == 0 ? localClient() : networkClient(m_key);
                    for (int i = 0; i < PerClient; ++i) {
                        TSQLPatients s = student(names[c]);
                        client->Add(s);
                        ids[c] << s.ID;
                    }
                } catch (const std::exception &e) {
                    const QMutexLocker locked(&failuresLock);
                    failures << QString::fromUtf8(e.what());
                }
            }));
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            QVERIFY(thread->wait(60000));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));

        QSet<qint64> distinct;
        for (const QList<qint64> &clientIds : ids)
            distinct.unite(QSet<qint64>(clientIds.begin(), clientIds.end()));
        QCOMPARE(distinct.size(), names.size() * PerClient);
        const auto reader = networkClient(m_key);
        for (const QString &name : names)
            QCOMPARE(countOf(*reader, name), PerClient);
    }

    // The second client's write waits for the first's transaction and is not part of it.
    void transactionKeepsOthersOut()
    {
        const auto owner = networkClient(m_key);
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        TSQLPatients inside = student(QStringLiteral("Внутри"));
        owner->Add(inside);

        const auto other = localClient();
        try {
            other->TransactionBegin(TSQLPatients::tableInfo());
            QFAIL("a second transaction was begun");
        } catch (const StorageError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("База занята другим компьютером")),
                     e.what());
        }
        QString failure;
        std::unique_ptr<QThread> waiting(QThread::create([&] {
            try {
                const auto client = localClient();
                TSQLPatients outside = student(QStringLiteral("Снаружи"));
                client->Add(outside);
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        }));
        waiting->start();
        QVERIFY(!waiting->wait(500)); // held while the transaction is open
        owner->RollBack();
        QVERIFY(waiting->wait(10000));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QCOMPARE(countOf(*other, QStringLiteral("Внутри")), 0);
        QCOMPARE(countOf(*other, QStringLiteral("Снаружи")), 1);
        QVERIFY(other->TransactionBegin(TSQLPatients::tableInfo()));
        other->RollBack();
    }

    // A begin refused while another computer writes is tried again and succeeds once that write ends.
    void refusedBeginIsTriedAgain()
    {
        const auto owner = networkClient(m_key);
        QVERIFY(owner->TransactionBegin(TSQLPatients::tableInfo()));
        bool begun = false;
        QString failure;
        std::unique_ptr<QThread> waiting(QThread::create([&] {
            try {
                const auto other = networkClient(m_key);
                begun = other->TransactionBegin(TSQLPatients::tableInfo());
                other->RollBack();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        }));
        waiting->start();
        QVERIFY(!waiting->wait(1500)); // refused at least once meanwhile
        owner->Commit();
        QVERIFY(waiting->wait(10000));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(begun);
    }

    // A computer gone silent inside its transaction (its power cut, so that no packet tells the
    // server it is gone) holds the others only for the server's idle limit; what it wrote is gone,
    // its connection closed and the server's log says so.
    void silentOwnerIsRolledBack()
    {
        constexpr std::chrono::milliseconds IdleLimit{1500};
        const quint16 port = testsupport::freePort();
        const QByteArray key(AccessKeyBytes, 'k');
        StorageServer server({m_dir.filePath(QStringLiteral("silent.db3")),
                              runtimeFolder(m_dir.filePath(QStringLiteral("run-silent"))) + QStringLiteral("/zoriva"),
                              port, key, IdleLimit});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Клиент "
                                               "127\\.0\\.0\\.1:\\d+ .*таблица Patients.*запросов в ней: 2\\).*"
                                               "транзакция отменена, соединение закрыто$")));
        RemoteClient owner(NetworkConnector(QStringLiteral("127.0.0.1"), port, key));
        QVERIFY(owner.TransactionBegin(TSQLPatients::tableInfo()));
        TSQLPatients unsaved = student(QStringLiteral("Молчун"));
        owner.Add(unsaved);

        RemoteClient other(NetworkConnector(QStringLiteral("127.0.0.1"), port, key));
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(countOf(other, QStringLiteral("Молчун")), 0);
        QVERIFY2(waited.elapsed() < (IdleLimit + std::chrono::seconds(5)).count(),
                 qPrintable(QString::number(waited.elapsed())));
        QVERIFY(other.TransactionBegin(TSQLPatients::tableInfo()));
        other.RollBack();
        QVERIFY_THROWS_EXCEPTION(StorageError, owner.Commit());
    }

    void killedClientLeavesNoTrace()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {HoldTransaction, QString::number(m_port), keyFile()});
        QVERIFY(printed(child, "ready"));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        // Held until the server has seen the connection go and rolled the transaction back.
        const auto client = networkClient(m_key);
        QCOMPARE(countOf(*client, QStringLiteral("Убитый")), 0);
        QVERIFY(client->TransactionBegin(TSQLPatients::tableInfo()));
        client->RollBack();
    }

    void wrongKeyIsRefused_data()
    {
        QTest::addColumn<QByteArray>("key");
        QByteArray wrong(AccessKeyBytes, '\0');
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(wrong.data()), AccessKeyBytes / 4);
        QTest::newRow("wrong key") << wrong;
        QTest::newRow("no key") << QByteArray();
    }

    void wrongKeyIsRefused()
    {
        QFETCH(QByteArray, key);
        const auto intruder = networkClient(key);
        TSQLPatients s = student(QStringLiteral("Чужой"));
        try {
            intruder->Add(s);
            QFAIL("the server accepted the request");
        } catch (const StorageError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Ошибка подключения")), e.what());
        }
        QCOMPARE(countOf(*networkClient(m_key), QStringLiteral("Чужой")), 0);
    }

    void garbageClosesOnlyThatConnection_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise(4096, '\0');
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        const QByteArray randomBody = QByteArray("\x00\x00\x10\x00", 4) + noise; // 4096 bytes announced
        const QByteArray oversized = QByteArray("\xff\xff\xff\xff", 4) + noise;
        const QByteArray unknownOperation = Frame(QCborMap{
            {QStringLiteral("op"), 99}, {QStringLiteral("text"), QString()}, {QStringLiteral("params"), QCborArray()}});
        const QByteArray notARequest = Frame(QCborValue(QStringLiteral("SELECT 1")));
        for (const QString &listener : {QStringLiteral("local"), QStringLiteral("tls")}) {
            QTest::addRow("%s random body", qPrintable(listener)) << listener << randomBody;
            QTest::addRow("%s oversized", qPrintable(listener)) << listener << oversized;
            QTest::addRow("%s unknown operation", qPrintable(listener)) << listener << unknownOperation;
            QTest::addRow("%s not a request", qPrintable(listener)) << listener << notARequest;
        }
        QTest::newRow("plain tcp random bytes") << QStringLiteral("tcp") << noise;
    }

    void garbageClosesOnlyThatConnection()
    {
        QFETCH(QString, listener);
        QFETCH(QByteArray, bytes);
        std::unique_ptr<QIODevice> connection;
        if (listener == QLatin1String("local"))
            connection = LocalConnector(localName())();
        else if (listener == QLatin1String("tls"))
            connection = NetworkConnector(QStringLiteral("127.0.0.1"), m_port, m_key)();
        else {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_port);
            QVERIFY(socket->waitForConnected(5000));
            connection = std::move(socket);
        }
        connection->write(bytes);
        QVERIFY(closedByServer(*connection));

        QCOMPARE(countOf(*localClient(), QStringLiteral("Никто")), 0);
        QCOMPARE(countOf(*networkClient(m_key), QStringLiteral("Никто")), 0);
    }

    // Printers, scanners and guests connect to the port and never finish a handshake, hanging up
    // at once or staying silent; a key holder is served all the same.
    void silentConnectionsKeepNoKeyHolderWaiting_data()
    {
        QTest::addColumn<int>("hangingUp");
        QTest::addColumn<int>("staying");
        QTest::addColumn<QByteArray>("bytes"); // sent before falling silent
        const QByteArray helloBegun("\x16\x03\x01\x02\x00", 5); // a ClientHello record of 512 bytes announced
        QTest::newRow("all hang up") << 100 << 0 << QByteArray();
        QTest::newRow("all stay") << 0 << 100 << QByteArray();
        QTest::newRow("half and half") << 50 << 50 << QByteArray();
        QTest::newRow("hello begun, half and half") << 50 << 50 << helloBegun;
    }

    void silentConnectionsKeepNoKeyHolderWaiting()
    {
        QFETCH(int, hangingUp);
        QFETCH(int, staying);
        QFETCH(QByteArray, bytes);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < hangingUp + staying; ++i) {
            silent.push_back(plainConnection(QStringLiteral("127.0.0.2"), m_port));
            QVERIFY(silent.back());
            silent.back()->write(bytes);
            silent.back()->waitForBytesWritten(1000);
        }
        for (int i = 0; i < hangingUp; ++i)
            silent[i]->close();
        QElapsedTimer served;
        served.start();
        QCOMPARE(countOf(*networkClient(m_key), QStringLiteral("Никто")), 0);
        QVERIFY2(served.elapsed() < 2000, qPrintable(QStringLiteral("served after %1 ms").arg(served.elapsed())));
    }

    // One address with more handshakes under way than allowed has its oldest one closed for each
    // new one, which may be a key holder's behind the same NAT; the others under way are cut off at
    // the deadline, and other addresses are served meanwhile.
    void floodingAddressIsLimited()
    {
        const QString flooder = QStringLiteral("127.0.0.3");
        std::vector<std::unique_ptr<QTcpSocket>> held;
        QElapsedTimer sinceHeld;
        sinceHeld.start();
        for (int i = 0; i < TlsListener::HandshakesPerAddress; ++i) {
            held.push_back(plainConnection(flooder, m_port));
            QVERIFY(held.back());
        }
        QTest::qWait(500); // every one of them taken in by the server, even a busy one
        held.push_back(plainConnection(flooder, m_port));
        QVERIFY(held.back());
        QElapsedTimer refused;
        refused.start();
        QVERIFY(closedByServer(*held.front()));
        QVERIFY2(refused.elapsed() < TlsListener::HandshakeDeadlineMs / 2,
                 qPrintable(QStringLiteral("closed after %1 ms").arg(refused.elapsed())));
        QCOMPARE(countOf(*networkClient(m_key), QStringLiteral("Никто")), 0);
        QByteArray log;
        QTRY_VERIFY((log += m_server.readAllStandardError()).contains("С адреса 127.0.0.3 слишком много подключений"));
        for (auto socket = held.begin() + 1; socket != held.end(); ++socket) {
            (*socket)->waitForReadyRead(1);
            QCOMPARE((*socket)->state(), QAbstractSocket::ConnectedState);
        }
        for (auto socket = held.begin() + 1; socket != held.end(); ++socket)
            QVERIFY(closedByServer(**socket));
        QVERIFY2(sinceHeld.elapsed() < TlsListener::HandshakeDeadlineMs + 1500,
                 qPrintable(QStringLiteral("cut off after %1 ms").arg(sinceHeld.elapsed())));
        QTRY_VERIFY(
            (log += m_server.readAllStandardError()).contains("Наплыв подключений с адреса 127.0.0.3 закончился"));
    }

    // Silent connections from many addresses fill the server's table of handshakes, each address
    // under its own limit or one of them, the key holder's own behind a NAT, over it. For as long as
    // the flood lasts, nine of ten key holders' tries, each on a new connection, are answered within
    // two seconds.
    void floodFromManyAddressesKeepsKeyHoldersServed_data()
    {
        QTest::addColumn<QStringList>("addresses"); // one entry per silent connection kept open
        QTest::addColumn<QByteArray>("crowdedLog");
        QTest::addColumn<QByteArray>("calmLog");
        QStringList underTheirLimits;
        for (int a = 2; a <= 10; ++a)
            underTheirLimits << QStringList(TlsListener::HandshakesPerAddress - 2, QStringLiteral("127.0.0.%1").arg(a));
        QTest::newRow("nine addresses under their limits")
            << underTheirLimits << QByteArray("Слишком много подключений без согласования TLS")
            << QByteArray("Наплыв подключений закончился");
        QStringList behindTheNat = underTheirLimits.mid(0, underTheirLimits.size() / 2);
        behindTheNat << QStringList(2 * TlsListener::HandshakesPerAddress, QStringLiteral("127.0.0.1"));
        QTest::newRow("a flooder at the key holder's address")
            << behindTheNat << QByteArray("С адреса 127.0.0.1 слишком много подключений без согласования TLS")
            << QByteArray("Наплыв подключений с адреса 127.0.0.1 закончился");
    }

    void floodFromManyAddressesKeepsKeyHoldersServed()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QByteArray, crowdedLog);
        QFETCH(QByteArray, calmLog);
        QByteArray log;
        {
            const SilentFlood flood(m_port, addresses);
            QTRY_VERIFY_WITH_TIMEOUT((log += m_server.readAllStandardError()).contains(crowdedLog), 10000);
            constexpr int Tries = 30;
            QStringList late;
            for (int i = 0; i < Tries; ++i) {
                QElapsedTimer answered;
                answered.start();
                try {
                    QCOMPARE(countOf(*networkClient(m_key), QStringLiteral("Никто")), 0);
                    if (answered.elapsed() >= 2000)
                        late << QStringLiteral("answered after %1 ms").arg(answered.elapsed());
                } catch (const StorageError &e) {
                    late << QString::fromUtf8(e.what());
                }
                QThread::msleep(100);
            }
            QVERIFY2(late.size() <= Tries / 10, qPrintable(late.join('\n')));
            QVERIFY(flood.Opened() > addresses.size()); // the server kept closing them
        }
        QTRY_VERIFY_WITH_TIMEOUT((log += m_server.readAllStandardError()).contains(calmLog), 10000);
    }

    // A network computer switched off without a word is noticed within a minute or so, not after
    // the system's two hours: the server's side of every connection carries a short keep-alive.
    void networkConnectionsKeepAlive()
    {
        const std::unique_ptr<QIODevice> connection = NetworkConnector(QStringLiteral("127.0.0.1"), m_port, m_key)();
        const quint16 clientPort = static_cast<QSslSocket &>(*connection).localPort();
        QByteArray timer;
        QElapsedTimer waited;
        waited.start();
        while (!timer.startsWith("02:") && waited.elapsed() < 5000) {
            QThread::msleep(20);
            timer = serverSideTimer(m_port, clientPort);
        }
        QVERIFY2(timer.startsWith("02:"), timer.constData()); // the keep-alive timer runs
        const int ticksPerSecond = 100; // the kernel gives the time left in USER_HZ ticks
        QVERIFY2(timer.mid(3).toLongLong(nullptr, 16) <= TlsListener::KeepAliveIdleS * ticksPerSecond,
                 timer.constData());
    }

    void serverAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("name") << "server.local"
                              << "server.local" << 8093;
        QTest::newRow("name and port") << " 10.0.0.5:9000 "
                                       << "10.0.0.5" << 9000;
        QTest::newRow("IPv6 and port") << "[fe80::1]:9001"
                                       << "fe80::1" << 9001;
        QTest::newRow("bare IPv6") << "fe80::1"
                                   << "fe80::1" << 8093;
        QTest::newRow("port zero") << "server:0"
                                   << "" << 0;
        QTest::newRow("port text") << "server:http"
                                   << "" << 0;
    }

    void serverAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        if (port == 0) {
            QVERIFY_THROWS_EXCEPTION(StorageError, ParseServerAddress(text));
            return;
        }
        const ServerAddress address = ParseServerAddress(text);
        QCOMPARE(address.host, host);
        QCOMPARE(int(address.port), port);
    }

    // A server computer started again while `zoriva serve` serves its folder becomes a client of
    // that server instead of stopping, and sees the same rows.
    void secondStartUsesRunningServer()
    {
        const QString folder = m_dir.filePath(QStringLiteral("server"));
        SaveConfig(folder + QStringLiteral("/config.xml"),
                   {ConnectionType::ServerComputer, ConnectionMode::LocalNetwork,
                    QStringLiteral("localhost:%1").arg(testsupport::freePort())},
                   0);
        const QByteArray keyBefore = testsupport::readFile(keyFile());
        TSQLPatients seen = student(QStringLiteral("Второй-запуск"));
        localClient()->Add(seen);

        QProcess second;
        second.setProcessEnvironment(m_server.processEnvironment());
        second.setWorkingDirectory(m_dir.path()); // no seed files: nothing to add to the server's database
        second.start(qEnvironmentVariable("ZORIVA_BIN"), {QStringLiteral("--dir"), folder, QStringLiteral("info")});
        QVERIFY(second.waitForFinished(60000));
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(second.exitCode() == 0, qPrintable(errors));
        const QString patients =
            QStringLiteral("Patients: %1")
                .arg(localClient()->ExecuteList(QStringLiteral("SELECT count(*) FROM Patients")).GetInt(1, 0));
        QVERIFY2(QString::fromUtf8(second.readAllStandardOutput()).contains(patients), qPrintable(patients));
        QCOMPARE(testsupport::readFile(keyFile()), keyBefore);
        QCOMPARE(countOf(*networkClient(m_key), QStringLiteral("Второй-запуск")), 1);
        QFile::remove(folder + QStringLiteral("/config.xml"));
    }

    // `zoriva info` on a network computer tells the server it reads, not a file it does not have.
    void infoOnNetworkComputerNamesTheServer()
    {
        const QString folder = m_dir.filePath(QStringLiteral("info-network"));
        QDir().mkpath(folder);
        const QString server = QStringLiteral("127.0.0.1:%1").arg(m_port);
        SaveConfig(folder + QStringLiteral("/config.xml"),
                   {ConnectionType::NetworkComputer, ConnectionMode::LocalNetwork, server}, 0);
        StoreAccessKey(folder, AccessKeyText(m_key));
        // The first start of a network computer seeds the server's database from the seed files.
        const testsupport::ProgramRun run = testsupport::runProgram(
            {QStringLiteral("--dir"), folder, QStringLiteral("info")}, testsupport::fixturesFolder());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("\ndatabase: server ") + server + QLatin1Char('\n')),
                 qPrintable(run.out));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/zoriva.db3")));
    }

    // The window's side: a server computer in this process, a network computer reaching it with
    // the key shown once, and a network computer whose server does not answer.
    void connectionTypes()
    {
        qputenv("XDG_RUNTIME_DIR", runtimeFolder(m_dir.filePath(QStringLiteral("run-window"))).toLocal8Bit());
        const quint16 port = testsupport::freePort();
        const QString serverFolder = m_dir.filePath(QStringLiteral("window-server"));
        QDir().mkpath(serverFolder);
        StorageConnection server;
        server.OpenConnection(
            {ConnectionType::ServerComputer, ConnectionMode::LocalNetwork, QStringLiteral("localhost:%1").arg(port)},
            serverFolder + "/zoriva.db3", false);
        QVERIFY(server.HasLocalDatabase());
        TSQLPatients own = student(QStringLiteral("Свой"));
        server.Client().Add(own);
        const QString shownKey = server.TakeNewServerKey();
        QVERIFY(!shownKey.isEmpty());
        QVERIFY(server.TakeNewServerKey().isEmpty());

        const QString networkFolder = m_dir.filePath(QStringLiteral("window-network"));
        QDir().mkpath(networkFolder);
        StoreAccessKey(networkFolder, shownKey);
        StorageConnection network;
        network.OpenConnection(
            {ConnectionType::NetworkComputer, ConnectionMode::LocalNetwork, QStringLiteral("127.0.0.1:%1").arg(port)},
            networkFolder + "/zoriva.db3", false);
        QVERIFY(!network.HasLocalDatabase());
        QCOMPARE(countOf(network.Client(), QStringLiteral("Свой")), 1);
        QVERIFY(!QFile::exists(networkFolder + "/zoriva.db3"));

        // Reopened as around a packing while a network computer is inside a transaction: its commit
        // fails and nothing of it stays; the key stays too and is not shown again.
        QVERIFY(network.Client().TransactionBegin(TSQLPatients::tableInfo()));
        TSQLPatients halfway = student(QStringLiteral("Недописанный"));
        network.Client().Add(halfway);
        server.ReopenConnection();
        QVERIFY_THROWS_EXCEPTION(StorageError, network.Client().Commit());
        QCOMPARE(countOf(network.Client(), QStringLiteral("Недописанный")), 0);
        QVERIFY(server.TakeNewServerKey().isEmpty());
        QCOMPARE(countOf(server.Client(), QStringLiteral("Свой")), 1);

        StorageConnection unanswered;
        unanswered.OpenConnection({ConnectionType::NetworkComputer, ConnectionMode::LocalNetwork,
                                   QStringLiteral("127.0.0.1:%1").arg(testsupport::freePort())},
                                  networkFolder + "/zoriva.db3", false);
        QVERIFY_THROWS_EXCEPTION(StorageError, countOf(unanswered.Client(), QStringLiteral("Свой")));
    }
};

// Own main instead of QTEST_GUILESS_MAIN, so that the same executable can be the child that
// killedClientLeavesNoTrace kills.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == HoldTransaction)
        return holdTransaction(app.arguments().mid(2));
    TestRemote test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_remote.moc"
