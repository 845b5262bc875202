#pragma once
// The storage connection of the program: the one client every part uses while it is open.
// It is closed and reopened by a change of connection type, by the backup and by the packed
// unload, so nobody keeps the client across those.
#include "storage/config.h"
#include "storage/storageclient.h"

#include <functional>
#include <memory>

class StorageConnection {
public:
    using Seeder = std::function<void(StorageClient &)>;

    // Opens the connection of the given type; a first start seeds the new database through the
    // seeder. Throws StorageError when the database cannot be opened.
    void OpenConnection(const ConnectionSettings &settings, const QString &databaseFile, bool firstStart,
                        const Seeder &seeder = {});
    void CloseConnection();

    bool IsOpen() const { return m_client != nullptr; }
    // The open client; throws StorageError when no connection is open.
    StorageClient &Client() const;

private:
    std::unique_ptr<StorageClient> m_client;
};
