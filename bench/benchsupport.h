#pragma once
// Shared pieces of the benchmarks: timing, running sqlite3 for the floor, printing a figure.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTextStream>
#include <functional>

namespace bench {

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
