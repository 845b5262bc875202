#pragma once
// The start-up of an installation that needs no window: folders, config.xml, the storage
// connection. The window and the command line run the same steps.
#include "app/paths.h"
#include "exchange/unload.h"
#include "storage/config.h"
#include "storage/connection.h"

#include <functional>

// The content version this build brings a database to.
constexpr double ContentVersion = 3.32;

class Installation {
public:
    // Reports an outcome to the user.
    using Notify = std::function<void(const QString &text, NotificationKind kind)>;

    // Program folder chosen by ProgramPaths::ChooseProgramFolder from the --dir override.
    void InitializePaths(const QString &overrideFolder);
    void LoadConfig();
    // Opens the database at start-up; a database file that did not exist yet is a first start and
    // is seeded from the seed files of the current folder; dictionaries left empty by an earlier
    // first start that stopped are seeded now, and one whose seed file is still missing is
    // reported through notify (as an error kind) without stopping the start. (A network computer
    // has no file: it seeds what the server lacks at every start.)
    void OpenConnection(const Notify &notify);
    // Opens the connection of the current settings without seeding, as a change of connection
    // type does; a network computer then asks its server only at the first request.
    void ReopenConnection();
    // Compares the stored content version with this build's: an older database is backed up and
    // upgraded. A call from the menu (fromMenu) on an up-to-date database refreshes the plan only.
    void CheckUpdates(bool fromMenu, const Notify &notify);
    // Zips the closed database file into the backup folder as "<date>_zoriva14.zip".
    void BackupDatabase();
    QString BackupArchivePath() const;
    // Refreshes the Plan rows from Plan.csv; false (after reporting it) when that failed.
    bool UpdatePlan(const Notify &notify);
    // The stored content version with a decimal point, as the caption shows it.
    QString DisplayedVersion() const { return m_displayedVersion; }
    // The database file with the means to close and reopen the connection around work on it.
    LocalDatabase LocalDatabaseAccess();
    // The name of the chosen МО (the stored position in the sorted МО list), empty when none.
    QString SelectedMOName() const;
    void CloseConnection() { m_storage.CloseConnection(); }

    const ProgramPaths &Paths() const { return m_paths; }
    ConnectionSettings &Settings() { return m_settings; }
    StorageConnection &Storage() { return m_storage; }
    StorageClient &Client() const { return m_storage.Client(); }

    // Lines of the `info` command: folders, database, content version (as CheckUpdates left it),
    // rows of every table.
    QStringList InfoLines() const;

private:
    ProgramPaths m_paths;
    ConnectionSettings m_settings;
    StorageConnection m_storage;
    QString m_seedFolder;
    QString m_displayedVersion;
};
