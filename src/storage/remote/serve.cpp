#include "storage/remote/serve.h"

#include "storage/remote/accesskey.h"
#include "storage/remote/storageserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// A signal handler may only set a flag; the event loop looks at it.
void stopOnSignals()
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    poll->start(100);
}

} // namespace

int RunServe(const QString &databaseFile, quint16 port)
{
    QTextStream out(stdout);
    {
        const StartedServer started = StartServer(databaseFile, port);
        if (!started.newKey.isEmpty()) {
            // The key itself stays out of the output, which may well end up in a log.
            out << "Создан ключ доступа для сетевых компьютеров, он хранится в файле "
                << ServerKeyFile(QFileInfo(databaseFile).absolutePath()) << '\n';
        }
        out << "Сервер запущен, порт " << port << Qt::endl;
        stopOnSignals();
        QCoreApplication::exec();
    }
    out << "Сервер остановлен" << Qt::endl;
    return 0;
}
