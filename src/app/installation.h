#pragma once
// The start-up of an installation that needs no window: folders, config.xml, the storage
// connection. The window and the command line run the same steps.
#include "app/paths.h"
#include "storage/config.h"
#include "storage/connection.h"

class Installation {
public:
    // Program folder chosen by ProgramPaths::ChooseProgramFolder from the --dir override.
    void InitializePaths(const QString &overrideFolder);
    void LoadConfig();
    // Opens the database; a database file that did not exist yet is a first start and is seeded.
    void OpenConnection();
    void CloseConnection() { m_storage.CloseConnection(); }

    const ProgramPaths &Paths() const { return m_paths; }
    ConnectionSettings &Settings() { return m_settings; }
    StorageConnection &Storage() { return m_storage; }
    StorageClient &Client() const { return m_storage.Client(); }

    // Lines of the `info` command: folders, database, content version, rows of every table.
    QStringList InfoLines() const;

private:
    ProgramPaths m_paths;
    ConnectionSettings m_settings;
    StorageConnection m_storage;
};
