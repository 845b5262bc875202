/*
 * Keeps the server's listeners on their own thread while the caller waits: opening and deleting
 * them are queued to that thread with a blocking call, so a constructor that returns leaves a
 * listening server. Starting with a key on disk or a new one goes through the same constructor.
 */
#include "storage/remote/storageserver.h"

#include "storage/remote/accesskey.h"
#include "storage/remote/endpoints.h"
#include "storage/remote/serverlisteners.h"
#include "storage/storageclient.h"

#include <QFileInfo>

StorageServer::StorageServer(const Settings &settings) : m_listeners(new ServerListeners(settings))
{
    m_thread.setObjectName(QStringLiteral("StorageServer"));
    m_listeners->moveToThread(&m_thread);
    m_thread.start();
    QString failure;
    QMetaObject::invokeMethod(
        m_listeners,
        [this, &failure] {
            try {
                // An exception must not escape into the event loop, so its text is carried to the
                // waiting thread and thrown there.
                m_listeners->Open();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        },
        Qt::BlockingQueuedConnection);
    if (!failure.isEmpty()) {
        // A constructor that throws gets no destructor call, and a running QThread must not be
        // destroyed.
        stop();
        throw StorageError(failure.toStdString());
    }
}

StorageServer::~StorageServer()
{
    stop();
}

// The deletion needs the thread's event loop, so quit comes after it. Called on that thread
// itself, this would deadlock.
void StorageServer::stop()
{
    // Deleted on its own thread, where its sockets and the database live.
    QMetaObject::invokeMethod(
        m_listeners, [this] { delete m_listeners; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

StartedServer StartServer(const QString &databaseFile, quint16 port)
{
    const QString folder = QFileInfo(databaseFile).absolutePath();
    const ServerKey key = ReadOrMakeServerKey(folder);
    StartedServer started{
        std::make_unique<StorageServer>(StorageServer::Settings{databaseFile, LocalServerName(), port, key.key}), {}};
    if (key.isNew) {
        SaveServerKey(folder, key.key);
        started.newKey = key.key;
    }
    return started;
}
