#pragma once
// The listeners of a server and the sessions of the connections they accepted; lives on the
// server's thread.
#include "storage/remote/serverengine.h"
#include "storage/remote/storageserver.h"

#include <QObject>
#include <memory>

class QLocalServer;
class TlsListener;

class ServerListeners : public QObject {
    Q_OBJECT
public:
    explicit ServerListeners(const StorageServer::Settings &settings);
    ~ServerListeners() override;

    // Opens the database and both listeners; throws StorageError when any of them fails.
    void Open();

private:
    void listenLocal();
    void listenNetwork();
    template <class Socket>
    void adopt(Socket *socket);

    StorageServer::Settings m_settings;
    std::unique_ptr<ServerEngine> m_engine;
    std::unique_ptr<QLocalServer> m_local;
    std::unique_ptr<TlsListener> m_network;
};
