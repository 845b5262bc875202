// The storage server under load: 20 client processes, each sending 500 requests (list loads of
// an МО's students and saves of new students, alternately) over TLS on loopback to one
// `zoriva serve`. Prints requests per second and the 99th-percentile latency against a floor:
// one client's requests run one after another on a copy of the database file in this process.
// Then the same run again while 100 plain TCP connections that never send a byte come and go, as
// printers and port scanners make them, with the key holders' p99 against the quiet run's.
// Fails when a client fails or a saved student is missing afterwards.
#include "benchsupport.h"
#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/remoteclient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

namespace {

constexpr int Clients = 20;
constexpr int RequestsPerClient = 500;
constexpr int ListedStudents = 500; // the МО whose list every load reads
constexpr int ListedMO = 1;
constexpr int SavedMO = 2; // saves go elsewhere, so every load reads the same list
constexpr int SilentConnections = 100;
constexpr int SilentAddresses = 4; // 127.0.0.2 and on, so that no address reaches the server's limit
constexpr int SilentLifeMs[] = {100, 5000}; // shorter and longer than the server's handshake deadline

const QString ListSql = QStringLiteral("SELECT ID, Fam, Im, Ot, Dr, Kurs, UZ, DateObsl FROM Patients WHERE MO = ? "
                                       "ORDER BY Fam, Im, Ot");

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

TSQLPatients student(const QString &fam, int mo)
{
    TSQLPatients s;
    s.Fam = fam;
    s.Im = QStringLiteral("Иван");
    s.Ot = QStringLiteral("Петрович");
    s.MO = mo;
    s.Kurs = 2;
    s.UZ = QStringLiteral("Колледж");
    s.Dr = QDateTime(QDate(2005, 3, 14), QTime());
    return s;
}

QString savedName(int client, int request)
{
    return QStringLiteral("bench-%1-%2").arg(client).arg(request);
}

// Request r of a client: a list load when even, a save otherwise; answers its latency in µs.
qint64 runRequest(StorageClient &client, int clientIndex, int r)
{
    QElapsedTimer timer;
    timer.start();
    if (r % 2 == 0) {
        if (client.ExecuteList(ListSql, {ListedMO}).RowCount() != ListedStudents)
            throw StorageError("a list load missed rows");
    } else {
        TSQLPatients s = student(savedName(clientIndex, r), SavedMO);
        client.Add(s);
    }
    return timer.nsecsElapsed() / 1000;
}

struct Figures {
    double requestsPerSecond;
    qint64 p99Microseconds;
};

Figures figures(QList<qint64> latencies, qint64 elapsedNs)
{
    std::sort(latencies.begin(), latencies.end());
    const qsizetype p99 = std::min(latencies.size() - 1, qsizetype(latencies.size() * 0.99));
    return {latencies.size() * 1e9 / double(elapsedNs), latencies.value(p99)};
}

// Nanoseconds on the monotonic clock, which all processes of the machine share.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One client process: prints its start and end on the monotonic clock, then every latency.
int runClient(const QStringList &args)
{
    const int index = args.value(2).toInt();
    QFile keyFile(args.value(1));
    if (!keyFile.open(QIODevice::ReadOnly))
        return 1;
    RemoteClient client(NetworkConnector(QStringLiteral("127.0.0.1"), args.value(0).toUShort(),
                                         ParseAccessKey(QString::fromLatin1(keyFile.readAll()))));
    QList<qint64> latencies;
    const qint64 start = monotonicNs();
    for (int r = 0; r < RequestsPerClient; ++r)
        latencies << runRequest(client, index, r);
    out() << "window " << start << ' ' << monotonicNs() << '\n';
    for (qint64 latency : latencies)
        out() << latency << '\n';
    return 0;
}

// SilentConnections plain TCP connections to the server's port that never send a byte, each hung
// up after a random while and replaced at once, for as long as the object lives.
class SilentNoise {
public:
    explicit SilentNoise(quint16 port) : m_thread(QThread::create([this, port] { run(port); })) { m_thread->start(); }
    ~SilentNoise()
    {
        m_stop = true;
        m_thread->wait();
    }
    int Opened() const { return m_opened; }

private:
    void run(quint16 port)
    {
        struct Silent {
            std::unique_ptr<QTcpSocket> socket;
            QDeadlineTimer until;
        };
        std::vector<Silent> silent(SilentConnections);
        QRandomGenerator random(3);
        while (!m_stop) {
            for (int i = 0; i < SilentConnections; ++i) {
                if (silent[i].socket && !silent[i].until.hasExpired())
                    continue;
                silent[i].socket = std::make_unique<QTcpSocket>();
                silent[i].socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % SilentAddresses)));
                silent[i].socket->connectToHost(QHostAddress::LocalHost, port);
                silent[i].until.setRemainingTime(random.bounded(SilentLifeMs[0], SilentLifeMs[1]));
                ++m_opened;
            }
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_opened = 0;
    std::unique_ptr<QThread> m_thread;
};

void seedList(StorageClient &client)
{
    client.BatchStart(TSQLPatients::tableInfo());
    for (int i = 0; i < ListedStudents; ++i)
        client.BatchAdd(student(QStringLiteral("Студент %1").arg(i, 4, 10, QLatin1Char('0')), ListedMO));
    client.BatchSend();
}

QList<qint64> runClients(const QStringList &clientArgs, qint64 &elapsedNs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int c = 0; c < Clients; ++c) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QCoreApplication::applicationFilePath(),
                                QStringList{QStringLiteral("client")} + clientArgs + QStringList{QString::number(c)});
    }
    QList<qint64> latencies;
    qint64 first = std::numeric_limits<qint64>::max(), last = 0;
    for (auto &process : processes) {
        if (!process->waitForFinished(600000) || process->exitCode() != 0)
            throw StorageError("a client failed: " + process->readAllStandardError().toStdString());
        const QList<QByteArray> lines = process->readAllStandardOutput().split('\n');
        const QList<QByteArray> window = lines.value(0).split(' ');
        first = std::min(first, window.value(1).toLongLong());
        last = std::max(last, window.value(2).toLongLong());
        for (const QByteArray &line : lines.mid(1))
            if (!line.isEmpty())
                latencies << line.toLongLong();
    }
    elapsedNs = last - first;
    return latencies;
}

// Every save of every client is there, once.
void checkSaves(StorageClient &client)
{
    const ResultTable saved = client.ExecuteList(QStringLiteral("SELECT Fam FROM Patients WHERE MO = ?"), {SavedMO});
    QSet<QString> names;
    for (int row = 1; row <= saved.RowCount(); ++row)
        names.insert(saved.Get(row, 0));
    for (int c = 0; c < Clients; ++c)
        for (int r = 1; r < RequestsPerClient; r += 2)
            if (!names.contains(savedName(c, r)))
                throw StorageError("a save is missing: " + savedName(c, r).toStdString());
    if (saved.RowCount() != Clients * RequestsPerClient / 2)
        throw StorageError("saves were stored more than once");
}

// One client's requests one after another on a copy of the database in this process.
Figures floorFigures(const QString &databaseFile)
{
    LocalClient local(databaseFile);
    QList<qint64> latencies;
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < RequestsPerClient; ++r)
        latencies << runRequest(local, Clients, r);
    return figures(latencies, clock.nsecsElapsed());
}

void print(const char *what, const Figures &f)
{
    out() << what << ": " << qRound(f.requestsPerSecond) << " requests/s, p99 latency " << f.p99Microseconds / 1000.0
          << " ms" << Qt::endl;
}

int runBenchmark()
{
    QTemporaryDir dir;
    const quint16 port = bench::freePort();
    const bench::ServerProcess server(qEnvironmentVariable("ZORIVA_BIN", QStringLiteral(ZORIVA_PROGRAM)),
                                      {QStringLiteral("--dir"), dir.filePath(QStringLiteral("server")),
                                       QStringLiteral("serve"), QStringLiteral("--port"), QString::number(port)},
                                      dir.filePath(QStringLiteral("run")));
    const QString keyFile = dir.filePath(QStringLiteral("server/server.key"));
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        throw StorageError("no server key");
    RemoteClient checker(
        NetworkConnector(QStringLiteral("127.0.0.1"), port, ParseAccessKey(QString::fromLatin1(key.readAll()))));
    seedList(checker);
    // The server holds the file open with writes perhaps still in its journal: copy one committed state.
    LocalClient(dir.filePath(QStringLiteral("server/zoriva.db3")))
        .Execute(QStringLiteral("VACUUM INTO ?"), {dir.filePath(QStringLiteral("floor.db3"))});

    const QStringList clientArgs{QString::number(port), keyFile};
    qint64 elapsedNs = 0;
    const QList<qint64> latencies = runClients(clientArgs, elapsedNs);
    checkSaves(checker);
    out() << Clients << " clients x " << RequestsPerClient << " requests, every save present" << Qt::endl;
    const Figures served = figures(latencies, elapsedNs);
    const Figures floor = floorFigures(dir.filePath(QStringLiteral("floor.db3")));
    print("server over TLS", served);
    print("floor, the same requests in one process on the file", floor);
    out() << "throughput ratio " << QString::number(served.requestsPerSecond / floor.requestsPerSecond, 'f', 2)
          << Qt::endl;

    checker.Execute(QStringLiteral("DELETE FROM Patients WHERE MO = ?"), {SavedMO});
    Figures noisy{};
    int silentOpened = 0;
    {
        const SilentNoise noise(port);
        const QList<qint64> noisyLatencies = runClients(clientArgs, elapsedNs);
        noisy = figures(noisyLatencies, elapsedNs);
        silentOpened = noise.Opened();
    }
    checkSaves(checker);
    print("server over TLS among silent connections", noisy);
    out() << silentOpened << " silent connections opened meanwhile, " << SilentConnections
          << " at a time; p99 ratio to the quiet run "
          << QString::number(double(noisy.p99Microseconds) / double(served.p99Microseconds), 'f', 2) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        if (app.arguments().value(1) == QLatin1String("client"))
            return runClient(app.arguments().mid(2));
        return runBenchmark();
    } catch (const std::exception &e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}
