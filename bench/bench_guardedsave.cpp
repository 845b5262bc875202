// The cost of a save's conflict check: an opened student's save written only over his row as the
// form read it (RowSnapshot::GuardedUpdate) against the plain update of the same columns, each save
// one batch of one statement with one field changed. Measured on a network computer (`zoriva
// serve` of the database on loopback, TLS with the access key) and on a single computer (a copy of
// the file in-process) in the same run; plain and guarded saves alternate, so that both see the
// same load of the machine. Fails when a guarded save is refused or a save is missing afterwards.
// Usage: bench_guardedsave [students] [saves of each kind]
#include "benchsupport.h"
#include "datagen.h"

#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/remoteclient.h"
#include "storage/rowsnapshot.h"

#include <QCoreApplication>
#include <QHash>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>

namespace {

constexpr double Mark = 1.3;
constexpr quint32 PickSeed = 7;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A student's form as it opened him: the row read cell for cell and the record filled from it.
struct OpenedForm {
    RowSnapshot snapshot;
    TSQLPatients student;
};

std::vector<OpenedForm> openForms(StorageClient &client, const QList<qint64> &ids)
{
    std::vector<OpenedForm> forms;
    for (qint64 id : ids) {
        const std::optional<RowSnapshot> snapshot = RowSnapshot::Read(client, TSQLPatients::tableInfo(), id);
        if (!snapshot)
            throw StorageError("no student " + std::to_string(id));
        forms.push_back({*snapshot, {}});
        snapshot->Fill(forms.back().student);
    }
    return forms;
}

// Distinct students, so that no save finds a row an earlier save of the run has changed.
QList<qint64> pickStudents(StorageClient &client, int count)
{
    const ResultTable rows = client.ExecuteList(QStringLiteral("SELECT ID FROM Patients ORDER BY ID"));
    QList<qint64> ids;
    for (int row = 1; row <= rows.RowCount(); ++row)
        ids << rows.GetInt(row, 0);
    if (ids.size() < count)
        throw StorageError("fewer students than saves");
    QRandomGenerator random(PickSeed);
    std::shuffle(ids.begin(), ids.end(), random);
    return ids.first(count);
}

// No generated house number ends in Б, so every save changes the row.
QString changedHouse(int save)
{
    return QString::number(save % 120 + 1) + QStringLiteral("Б");
}

double millisecondsOf(const std::function<void()> &save)
{
    return bench::secondsOf(save) * 1e3;
}

struct SaveTimes {
    QList<double> plain, guarded; // ms per save
};

// Form 2i is saved plainly and form 2i+1 guarded; each gets the house number of its save.
SaveTimes runSaves(StorageClient &client, std::vector<OpenedForm> &forms)
{
    SaveTimes times;
    for (size_t save = 0; save + 1 < forms.size(); save += 2) {
        TSQLPatients &plain = forms[save].student;
        plain.Dom = changedHouse(int(save));
        times.plain << millisecondsOf([&] { client.ExecuteBatch({StorageClient::UpdateStatement(plain)}); });
        OpenedForm &guarded = forms[save + 1];
        guarded.student.Dom = changedHouse(int(save + 1));
        try {
            times.guarded << millisecondsOf(
                [&] { client.ExecuteBatch({guarded.snapshot.GuardedUpdate(guarded.student)}); });
        } catch (const WriteConflict &conflict) {
            throw StorageError("the guarded save of student " + std::to_string(guarded.student.ID)
                               + " was refused: " + conflict.what());
        }
    }
    return times;
}

void checkSaves(StorageClient &client, const std::vector<OpenedForm> &forms)
{
    const ResultTable rows = client.ExecuteList(QStringLiteral("SELECT ID, Dom FROM Patients"));
    QHash<qint64, QString> houses;
    for (int row = 1; row <= rows.RowCount(); ++row)
        houses.insert(rows.GetInt(row, 0), rows.Get(row, 1));
    for (const OpenedForm &form : forms)
        if (houses.value(form.student.ID) != form.student.Dom)
            throw StorageError("the save of student " + std::to_string(form.student.ID) + " is missing");
}

// Reading the snapshots is the forms' opening, not part of the save, so it happens before the clock.
SaveTimes measure(StorageClient &client, int saves)
{
    std::vector<OpenedForm> forms = openForms(client, pickStudents(client, 2 * saves));
    const SaveTimes times = runSaves(client, forms);
    checkSaves(client, forms);
    return times;
}

double mean(const QList<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

double p99(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.value(std::min(values.size() - 1, qsizetype(values.size() * 0.99)));
}

QString ms(double value)
{
    return QString::number(value, 'f', 3) + QStringLiteral(" ms");
}

void print(const QString &client, const SaveTimes &times)
{
    const double plain = mean(times.plain), guarded = mean(times.guarded);
    out() << client << ": plain save mean " << ms(plain) << ", p99 " << ms(p99(times.plain)) << "; guarded save mean "
          << ms(guarded) << ", p99 " << ms(p99(times.guarded)) << Qt::endl;
    out() << client << ": guarded save " << ms(guarded) << ", floor (plain save) " << ms(plain) << ", ratio "
          << QString::number(guarded / plain, 'f', 2) << " (mark " << Mark << ")"
          << (guarded / plain <= Mark ? " OK" : " MISSED") << Qt::endl;
}

int runBenchmark(int students, int saves)
{
    QTemporaryDir dir;
    const QString serverFolder = dir.filePath(QStringLiteral("server"));
    const QString database = QDir(serverFolder).filePath(QStringLiteral("zoriva.db3"));
    const QString localDatabase = dir.filePath(QStringLiteral("local.db3"));
    QDir().mkpath(serverFolder);
    const double generating = bench::secondsOf([&] { bench::GenerateStudentDatabase(database, students); });
    // Nothing has the file open yet, so a copy of its bytes is a whole database.
    QFile::copy(database, localDatabase);
    out() << "generated " << students << " students in " << QString::number(generating, 'f', 1) << " s; " << saves
          << " plain and " << saves << " guarded saves on each client" << Qt::endl;

    SaveTimes local;
    {
        LocalClient client(localDatabase);
        local = measure(client, saves);
    }
    const quint16 port = bench::freePort();
    const bench::ServerProcess server(QStringLiteral(ZORIVA_PROGRAM),
                                      {QStringLiteral("--dir"), serverFolder, QStringLiteral("serve"),
                                       QStringLiteral("--port"), QString::number(port)},
                                      dir.filePath(QStringLiteral("run")));
    QFile key(ServerKeyFile(serverFolder));
    if (!key.open(QIODevice::ReadOnly))
        throw StorageError("no server key");
    RemoteClient client(
        NetworkConnector(QStringLiteral("127.0.0.1"), port, ParseAccessKey(QString::fromLatin1(key.readAll()))));
    const SaveTimes network = measure(client, saves);

    out() << "every save present, no guarded save refused" << Qt::endl;
    print(QStringLiteral("network computer (TLS on loopback)"), network);
    print(QStringLiteral("single computer"), local);
    out() << "round trip of one save over the network (guarded): " << ms(mean(network.guarded)) << ", p99 "
          << ms(p99(network.guarded)) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        return runBenchmark(argc > 1 ? atoi(argv[1]) : 100000, argc > 2 ? atoi(argv[2]) : 2000);
    } catch (const std::exception &e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}
