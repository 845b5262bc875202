// Start-up of the window until the list of 100 000 students is shown, against the sqlite3 shell
// running the list query to /dev/null in the same run; and the peak memory of the window with that
// list. The program has no mode that quits once the list is shown, so this benchmark starts itself
// as the window process (bench_startup --show DIR): it builds the main window as the program does,
// shows it, and says "shown" once the list is painted; the time runs from the start of that process
// to the word, like the floor's from the start of sqlite3 to its end.
// Then a network computer's start-up to the same list, through a server of that database on
// loopback (this executable again: bench_startup --serve DIR PORT), against the local start-up of
// the same run.
// Usage: bench_startup [students] [runs]
//        bench_startup --generate DIR [students]   (a program folder to profile the window on:
//        QT_QPA_PLATFORM=offscreen bench_startup --show DIR)
#include "benchsupport.h"
#include "datagen.h"

#include "app/frmmain.h"
#include "records/studentlist.h"
#include "records/widgets/studentgrid.h"
#include "storage/config.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/serve.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWindow>
#include <sys/resource.h>

namespace {

const char *const ShownWord = "shown";

QString databaseName()
{
    // The program names its database after its executable; the window process is this one.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".db3");
}

// The list query as the sqlite3 shell can run it: the shell has no SYSTEMNOCASE, so the comparison
// of the CASE is made binary (the stored values are written in one case anyway).
QByteArray floorQuery()
{
    return QStringLiteral("select Id, SchetCMO, Fam, Im, Ot, Dr, Sex, SPSer, SPNum, SPComp, GrZdor, case when VTPom "
                          "= 'рекомендована' collate binary then 'ДА' else 'НЕТ' end as VTPom from Patients;\n")
        .toUtf8();
}

int rowsOfShell(const QString &database)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database});
    shell.write(floorQuery());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    return int(shell.readAllStandardOutput().count('\n'));
}

// The window process: the program's start-up, the window shown, then its own figures.
int showWindow(int argc, char *argv[], const QString &folder)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    bench::SetUpAsProgram(app);
    Installation installation;
    bench::QuietDialogs dialogs;
    TfrmMain window(installation, dialogs, folder);
    const double constructed = sinceStart.nsecsElapsed() / 1e9;
    window.show();
    QElapsedTimer waiting;
    waiting.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waiting.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents(); // the paint of the exposed window
    const double shown = sinceStart.nsecsElapsed() / 1e9;
    QTextStream out(stdout);
    out << ShownWord << Qt::endl;
    const auto *grid = window.findChild<StudentGrid *>(QStringLiteral("dgPatients"));
    out << "rows " << (grid ? grid->model()->rowCount() : -1) << '\n'
        << "constructor " << constructed << '\n'
        << "painted " << shown << '\n'
        << "peak " << bench::peakMemoryMB() << '\n'
        << "started " << (window.StartedUp() ? 1 : 0) << '\n';
    for (const QString &error : dialogs.errors)
        out << "error " << error << '\n';
    out.flush();
    return 0;
}

struct WindowRun {
    double seconds = 0; // from the start of the process to "shown"
    QMap<QString, QString> figures;
};

WindowRun runWindow(const QString &folder)
{
    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(environment);
    WindowRun run;
    QElapsedTimer timer;
    timer.start();
    window.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show"), folder});
    QByteArray output;
    while (!output.contains(ShownWord) && window.waitForReadyRead(60000))
        output += window.readAllStandardOutput();
    run.seconds = timer.nsecsElapsed() / 1e9;
    window.waitForFinished(-1);
    output += window.readAllStandardOutput();
    for (const QByteArray &line : output.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            run.figures.insert(QString::fromUtf8(line.left(blank)), QString::fromUtf8(line.mid(blank + 1)));
    }
    if (!output.contains(ShownWord))
        run.seconds = -1;
    return run;
}

// A network computer's folder: the files the window reads, the server's key and the connection.
void prepareNetworkFolder(const QString &network, const QString &server, quint16 port)
{
    QDir().mkpath(network);
    for (const QString &name : QDir(server).entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(QDir(server).filePath(name), QDir(network).filePath(name));
    QFile key(ServerKeyFile(server));
    key.open(QIODevice::ReadOnly);
    StoreAccessKey(network, QString::fromLatin1(key.readAll()));
    SaveConfig(
        QDir(network).filePath(QStringLiteral("config.xml")),
        {ConnectionType::NetworkComputer, ConnectionMode::LocalNetwork, QStringLiteral("127.0.0.1:%1").arg(port)}, 0);
}

bool showedList(const WindowRun &window, int students)
{
    if (window.seconds >= 0 && window.figures.value(QStringLiteral("rows")).toInt() == students
        && window.figures.value(QStringLiteral("started")) == QLatin1String("1"))
        return true;
    QTextStream out(stdout);
    out << "the window did not show the list:";
    for (auto it = window.figures.cbegin(); it != window.figures.cend(); ++it)
        out << ' ' << it.key() << '=' << it.value();
    out << Qt::endl;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--show")
        return showWindow(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        SetupApplication(app);
        return RunServe(QDir(QString::fromLocal8Bit(argv[2])).filePath(databaseName()), quint16(atoi(argv[3])));
    }

    QCoreApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--generate") {
        bench::PrepareProgramFolder(QString::fromLocal8Bit(argv[2]), databaseName(), argc > 3 ? atoi(argv[3]) : 100000);
        return 0;
    }
    const int students = argc > 1 ? atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? atoi(argv[2]) : 3;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    const QString database = QDir(folder).filePath(databaseName());
    QTextStream out(stdout);
    const double generating = bench::secondsOf([&] { bench::PrepareProgramFolder(folder, databaseName(), students); });
    out << "generated " << students << " students in " << QString::number(generating, 'f', 1) << " s" << Qt::endl;
    if (rowsOfShell(database) != students) {
        out << "sqlite3 did not list the " << students << " students" << Qt::endl;
        return 1;
    }

    const QByteArray floorSql = ".output /dev/null\n" + floorQuery();
    double floor = 1e9, program = 1e9, constructor = 1e9, peak = 0;
    for (int run = 0; run < runs; ++run) {
        floor = std::min(floor, bench::sqlite3Seconds(database, floorSql));
        const WindowRun window = runWindow(folder);
        if (!showedList(window, students))
            return 1;
        program = std::min(program, window.seconds);
        constructor = std::min(constructor, window.figures.value(QStringLiteral("constructor")).toDouble());
        peak = std::max(peak, window.figures.value(QStringLiteral("peak")).toDouble());
    }
    double network = 1e9;
    {
        const quint16 port = bench::freePort();
        const bench::ServerProcess server(QCoreApplication::applicationFilePath(),
                                          {QStringLiteral("--serve"), folder, QString::number(port)},
                                          dir.filePath(QStringLiteral("run")));
        const QString networkFolder = dir.filePath(QStringLiteral("network"));
        prepareNetworkFolder(networkFolder, folder, port);
        for (int run = 0; run < runs; ++run) {
            const WindowRun window = runWindow(networkFolder);
            if (!showedList(window, students))
                return 1;
            network = std::min(network, window.seconds);
        }
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);

    bench::printFigure(QStringLiteral("start-up until the list of %1 students is shown").arg(students), program, floor,
                       3);
    out << "  (of which in the window process until the constructor returned: " << QString::number(constructor, 'f', 3)
        << " s)" << Qt::endl;
    bench::printFigure(QStringLiteral("a network computer's start-up until the list is shown, against the local one"),
                       network, program, 3);
    bench::printAgainstMark(QStringLiteral("peak memory of the window with the list (VmHWM)"), peak, -1, 200,
                            QStringLiteral("MB"));
    out << "  (largest child's max RSS by getrusage: " << QString::number(children.ru_maxrss / 1024.0, 'f', 1) << " MB)"
        << Qt::endl;
    return 0;
}
