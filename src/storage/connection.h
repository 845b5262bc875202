#pragma once
// The storage connection of the program: the one client every part uses while it is open.
// It is closed and reopened by a change of connection type, by the backup and by the packed
// unload, so nobody keeps the client across those.
#include "storage/config.h"
#include "storage/storageclient.h"

#include <functional>
#include <memory>
#include <utility>

class StorageServer;

class StorageConnection {
public:
    using Seeder = std::function<void(StorageClient &)>;

    StorageConnection();
    ~StorageConnection();

    // Opens the connection of the given type; a first start seeds the new database through the
    // seeder. Single computer: the database file in this process. Server computer: the file
    // opened by a server in this process, which serves network computers on the port of the
    // server name ("host:port", 8093 without one); this window's client speaks to it over the
    // local socket like any other; when a server already answers there, it is used instead of a
    // new one. Network computer: a client of the server named by the server
    // name, whose connection opens at the first request. Throws StorageError when the database
    // or the server cannot be opened.
    void OpenConnection(const ConnectionSettings &settings, const QString &databaseFile, bool firstStart,
                        const Seeder &seeder = {});
    // Opens the connection again as the last OpenConnection did, without seeding: after work on
    // the closed database file.
    void ReopenConnection();
    void CloseConnection();

    bool IsOpen() const { return m_client != nullptr; }
    // The open client; throws StorageError when no connection is open.
    StorageClient &Client() const;

    // Whether the database file belongs to this process (single computer, or the server computer
    // whose server runs here), so that work on the file itself may close the connection around
    // it. A network computer has none, nor a second start beside a server already running.
    bool HasLocalDatabase() const
    {
        return m_settings.type == ConnectionType::SingleComputer
               || (m_settings.type == ConnectionType::ServerComputer && m_server);
    }
    // The access key that this server made when it first ran, as text to copy to the network
    // computers; answered once, empty afterwards.
    QString TakeNewServerKey() { return std::exchange(m_newServerKey, {}); }

private:
    void openServer();

    ConnectionSettings m_settings;
    QString m_databaseFile;
    std::unique_ptr<StorageServer> m_server;
    std::unique_ptr<StorageClient> m_client;
    QString m_newServerKey;
};
