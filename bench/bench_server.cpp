// The storage server under load: 20 client processes, each sending 500 requests (list loads of
// an МО's students, saves of new students and transactions that save one, in turn) over TLS on
// loopback to one `zoriva serve`. Prints requests per second and the 99th-percentile latency of
// each kind against a floor: one client's requests run one after another on a copy of the
// database file in this process; each kind's p99 is marked against 10× the floor's. Then the same
// run while another computer's long read runs beside it without a pause, the list loads' p99 marked
// against 2× the quiet run's; then again while 100 plain TCP connections that never send a byte
// come and go, as printers and port scanners make them, with the key holders' p99 against the
// quiet run's. Fails when a client fails or a saved student is missing afterwards.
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
constexpr double FloorMark = 10; // each kind's p99 against the floor's
constexpr double LongReadMark = 2; // the list loads' p99 beside a long read against the quiet run's
// A cross join of every student with every other: a second or so of the server's work each time.
const QString LongRead = QStringLiteral("SELECT count(*) FROM Patients a, Patients b");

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

enum Kind { ListLoad, Save, SavingTransaction, Kinds };
const char *const KindNames[Kinds] = {"list loads", "saves", "transactions"};

Kind kindOf(int request)
{
    return Kind(request % Kinds);
}

// Request r of a client, of the kind its number gives; answers its latency in µs.
qint64 runRequest(StorageClient &client, int clientIndex, int r)
{
    QElapsedTimer timer;
    timer.start();
    TSQLPatients s = student(savedName(clientIndex, r), SavedMO);
    switch (kindOf(r)) {
    case ListLoad:
        if (client.ExecuteList(ListSql, {ListedMO}).RowCount() != ListedStudents)
            throw StorageError("a list load missed rows");
        break;
    case Save:
        client.Add(s);
        break;
    default:
        if (!client.TransactionBegin(TSQLPatients::tableInfo()))
            throw StorageError("a transaction did not begin");
        client.Add(s);
        client.Commit();
    }
    return timer.nsecsElapsed() / 1000;
}

// Latencies in µs, each with the number of its request.
using Latencies = QList<std::pair<int, qint64>>;

qint64 p99Of(QList<qint64> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    return latencies.value(std::min(latencies.size() - 1, qsizetype(latencies.size() * 0.99)));
}

struct Figures {
    double requestsPerSecond;
    qint64 p99Microseconds;
    qint64 kindP99Microseconds[Kinds];
};

Figures figures(const Latencies &latencies, qint64 elapsedNs)
{
    QList<qint64> all, ofKind[Kinds];
    for (const auto &[request, latency] : latencies) {
        all << latency;
        ofKind[kindOf(request)] << latency;
    }
    Figures f{latencies.size() * 1e9 / double(elapsedNs), p99Of(all), {}};
    for (int k = 0; k < Kinds; ++k)
        f.kindP99Microseconds[k] = p99Of(ofKind[k]);
    return f;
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
    for (qsizetype r = 0; r < latencies.size(); ++r)
        out() << r << ' ' << latencies[r] << '\n';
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

Latencies runClients(const QStringList &clientArgs, qint64 &elapsedNs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int c = 0; c < Clients; ++c) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QCoreApplication::applicationFilePath(),
                                QStringList{QStringLiteral("client")} + clientArgs + QStringList{QString::number(c)});
    }
    Latencies latencies;
    qint64 first = std::numeric_limits<qint64>::max(), last = 0;
    for (auto &process : processes) {
        if (!process->waitForFinished(600000) || process->exitCode() != 0)
            throw StorageError("a client failed: " + process->readAllStandardError().toStdString());
        const QList<QByteArray> lines = process->readAllStandardOutput().split('\n');
        const QList<QByteArray> window = lines.value(0).split(' ');
        first = std::min(first, window.value(1).toLongLong());
        last = std::max(last, window.value(2).toLongLong());
        for (const QByteArray &line : lines.mid(1))
            if (const QList<QByteArray> fields = line.split(' '); fields.size() == 2)
                latencies.append({fields[0].toInt(), fields[1].toLongLong()});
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
    int saves = 0;
    for (int c = 0; c < Clients; ++c)
        for (int r = 0; r < RequestsPerClient; ++r)
            if (kindOf(r) != ListLoad && ++saves && !names.contains(savedName(c, r)))
                throw StorageError("a save is missing: " + savedName(c, r).toStdString());
    if (saved.RowCount() != saves)
        throw StorageError("saves were stored more than once");
}

// One client's requests one after another on a copy of the database in this process.
Figures floorFigures(const QString &databaseFile)
{
    LocalClient local(databaseFile);
    Latencies latencies;
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < RequestsPerClient; ++r)
        latencies.append({r, runRequest(local, Clients, r)});
    return figures(latencies, clock.nsecsElapsed());
}

void print(const char *what, const Figures &f)
{
    out() << what << ": " << qRound(f.requestsPerSecond) << " requests/s, p99 latency " << f.p99Microseconds / 1000.0
          << " ms" << Qt::endl;
}

// One line per mark: what, the p99 measured, the one it is held against, their ratio and the mark.
void printMark(const QString &what, qint64 p99Microseconds, const QString &against, qint64 againstMicroseconds,
               double mark)
{
    const double ratio = double(p99Microseconds) / double(againstMicroseconds);
    out() << what << ": p99 " << p99Microseconds / 1000.0 << " ms, " << against << ' ' << againstMicroseconds / 1000.0
          << " ms, ratio " << QString::number(ratio, 'f', 2) << " (mark " << mark << ")"
          << (ratio <= mark ? " OK" : " MISSED") << Qt::endl;
}

// Another computer's long read, asked again as soon as it is answered, for as long as the object lives.
class LongReads {
public:
    explicit LongReads(const RemoteClient::Connector &connector)
        : m_thread(QThread::create([this, connector] { run(connector); }))
    {
        m_thread->start();
    }
    ~LongReads()
    {
        m_stop = true;
        m_thread->wait();
    }
    int Answered() const { return m_answered; }

private:
    void run(const RemoteClient::Connector &connector)
    {
        RemoteClient client(connector);
        while (!m_stop) {
            client.ExecuteList(LongRead);
            ++m_answered;
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_answered = 0;
    std::unique_ptr<QThread> m_thread;
};

// The clients' run again while `Load` (made from its argument) goes on beside them, from an empty
// МО of saves to every save checked; `done` reads the load before it ends.
template <class Load, class Argument, class Done>
Figures runBeside(StorageClient &checker, const QStringList &clientArgs, const Argument &argument, Done done)
{
    checker.Execute(QStringLiteral("DELETE FROM Patients WHERE MO = ?"), {SavedMO});
    Figures result{};
    {
        const Load load(argument);
        qint64 elapsedNs = 0;
        const Latencies latencies = runClients(clientArgs, elapsedNs);
        result = figures(latencies, elapsedNs);
        done(load);
    }
    checkSaves(checker);
    return result;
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
    const RemoteClient::Connector connector =
        NetworkConnector(QStringLiteral("127.0.0.1"), port, ParseAccessKey(QString::fromLatin1(key.readAll())));
    RemoteClient checker(connector);
    seedList(checker);
    // The server holds the file open with writes perhaps still in its journal: copy one committed state.
    LocalClient(dir.filePath(QStringLiteral("server/zoriva.db3")))
        .Execute(QStringLiteral("VACUUM INTO ?"), {dir.filePath(QStringLiteral("floor.db3"))});

    const QStringList clientArgs{QString::number(port), keyFile};
    qint64 elapsedNs = 0;
    const Latencies latencies = runClients(clientArgs, elapsedNs);
    checkSaves(checker);
    out() << Clients << " clients x " << RequestsPerClient
          << " requests (list loads, saves and saving transactions in turn), every save present" << Qt::endl;
    const Figures served = figures(latencies, elapsedNs);
    const Figures floor = floorFigures(dir.filePath(QStringLiteral("floor.db3")));
    print("server over TLS", served);
    print("floor, the same requests in one process on the file", floor);
    out() << "throughput ratio " << QString::number(served.requestsPerSecond / floor.requestsPerSecond, 'f', 2)
          << Qt::endl;
    for (int k = 0; k < Kinds; ++k)
        printMark(QString::fromLatin1(KindNames[k]), served.kindP99Microseconds[k], QStringLiteral("floor"),
                  floor.kindP99Microseconds[k], FloorMark);

    int longReads = 0;
    const Figures besideLongRead = runBeside<LongReads>(checker, clientArgs, connector,
                                                        [&](const LongReads &reads) { longReads = reads.Answered(); });
    print("server over TLS beside another computer's long reads", besideLongRead);
    out() << longReads << " long reads (" << LongRead << ") answered meanwhile" << Qt::endl;
    printMark(QStringLiteral("list loads beside long reads"), besideLongRead.kindP99Microseconds[ListLoad],
              QStringLiteral("quiet run"), served.kindP99Microseconds[ListLoad], LongReadMark);

    int silentOpened = 0;
    const Figures noisy = runBeside<SilentNoise>(checker, clientArgs, port,
                                                 [&](const SilentNoise &noise) { silentOpened = noise.Opened(); });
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
