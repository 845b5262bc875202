/*
 * Owns the one storage client and, on a server computer, the server started for it. OpenConnection
 * drops what was open, remembers its arguments and builds the client for the connection type;
 * ReopenConnection repeats that from the remembered values. References from Client end with the
 * next close or reopen.
 */
#include "storage/connection.h"

#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/endpoints.h"
#include "storage/remote/remoteclient.h"
#include "storage/remote/storageserver.h"

#include <QFileInfo>

StorageConnection::StorageConnection() = default;

// Defined here because the header only declares StorageServer, and unique_ptr needs the full type
// to delete it.
StorageConnection::~StorageConnection()
{
    CloseConnection();
}

void StorageConnection::OpenConnection(const ConnectionSettings &settings, const QString &databaseFile, bool firstStart,
                                       const Seeder &seeder)
{
    // Comes first so that the old client and server are gone before the same database file is
    // opened again. If building the new client throws, none is left and IsOpen is false.
    CloseConnection();
    m_settings = settings;
    m_databaseFile = databaseFile;
    const QString folder = QFileInfo(databaseFile).absolutePath();
    switch (settings.type) {
    case ConnectionType::ServerComputer:
        openServer();
        m_client = std::make_unique<RemoteClient>(LocalConnector(LocalServerName()));
        break;
    case ConnectionType::NetworkComputer: {
        const ServerAddress server = ParseServerAddress(settings.server);
        m_client = std::make_unique<RemoteClient>(NetworkConnector(server.host, server.port, LoadAccessKey(folder)));
        break;
    }
    case ConnectionType::SingleComputer:
        m_client = std::make_unique<LocalClient>(databaseFile);
    }
    if (firstStart && seeder)
        seeder(*m_client);
}

void StorageConnection::openServer()
{
    // A server already serving this computer (another window, or `zoriva serve`) keeps the
    // database; this start becomes one more of its clients over the local socket.
    if (LocalServerAnswers(LocalServerName()))
        return;
    // Reached only when no server answered. Setting m_server is what makes HasLocalDatabase true
    // for a server computer; after the early return it stays null.
    StartedServer started = StartServer(m_databaseFile, ParseServerAddress(m_settings.server).port);
    m_server = std::move(started.server);
    if (!started.newKey.isEmpty())
        m_newServerKey = AccessKeyText(started.newKey);
}

void StorageConnection::ReopenConnection()
{
    // Passes the members by reference to a call that closes first, so CloseConnection must leave
    // m_settings and m_databaseFile alone.
    OpenConnection(m_settings, m_databaseFile, false);
}

void StorageConnection::CloseConnection()
{
    m_server.reset();
    m_client.reset();
}

StorageClient &StorageConnection::Client() const
{
    if (!m_client)
        throw StorageError("Нет соединения с базой данных");
    return *m_client;
}
