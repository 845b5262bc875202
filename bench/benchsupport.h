#pragma once
// Shared pieces of the benchmarks: timing, running sqlite3 for the floor, printing a figure.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTextStream>
#include <functional>
#include <stdexcept>

namespace bench {

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A server of the program, started as `program arguments` with a local socket in a runtime folder
// of its own, away from any server the machine runs, for as long as the object lives. Throws
// std::runtime_error when it does not say that it started.
class ServerProcess {
public:
    ServerProcess(const QString &program, const QStringList &arguments, const QString &runtimeFolder)
    {
        QDir().mkpath(runtimeFolder);
        QFile::setPermissions(runtimeFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        QByteArray output;
        while (!output.contains("Сервер запущен"))
            if (m_process.waitForReadyRead(60000))
                output += m_process.readAllStandardOutput();
            else
                throw std::runtime_error("the server did not start: " + m_process.readAllStandardError().toStdString());
    }
    ~ServerProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

private:
    QProcess m_process;
};

inline double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Runs the sqlite3 shell on a database with the given SQL on its standard input; answers seconds.
inline double sqlite3Seconds(const QString &database, const QByteArray &sql)
{
    return secondsOf([&] {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {database});
        shell.write(sql);
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
    });
}

// One line per figure: what, the program's time, the floor's time, their ratio and the mark.
inline void printFigure(const QString &what, double program, double floor, double mark)
{
    QTextStream(stdout) << what << ": " << QString::number(program, 'f', 3) << " s, floor "
                        << QString::number(floor, 'f', 3) << " s, ratio " << QString::number(program / floor, 'f', 2)
                        << " (mark " << mark << ")" << (program / floor <= mark ? " OK" : " MISSED") << Qt::endl;
}

} // namespace bench
