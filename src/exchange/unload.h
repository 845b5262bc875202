#pragma once
// The unload of the database for the regional centre (menu "Выгрузки в ЦОД"): the database file
// copied as it is (N4Click) or packed into a ZIP archive (N5Click).
#include <QString>

#include <functional>
#include <stdexcept>

// Reports an outcome to the user: text, kind (0 information, 1 error) and display time in ms.
using ExchangeNotify = std::function<void(const QString &text, int kind, int displayTimeMs)>;
// The kinds and display times the unload and the merge report with.
namespace ExchangeNotice {
constexpr int Information = 0, Error = 1;
constexpr int ShortMs = 2000, LongMs = 5000;
} // namespace ExchangeNotice

// The local database as the exchange reads it: its file, whether this computer holds it (a network
// computer has none of its own), and the way to close the program's storage connection and open it
// again with the configured type, mode and server (not as a first start) while the file is read or
// rewritten directly.
struct LocalDatabase {
    QString file;
    bool hasLocalDatabase = true;
    std::function<void()> closeConnection;
    std::function<void()> reopenConnection;
};

// The copy of the database file could not be written.
class UnloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder both unloads write into: the user's desktop, which their success message names.
QString UnloadFolder();

// folder + "zoriva_" + the МО's name + ".db3"; characters that cannot stand in a file name become
// "_", so that no МО name leads out of the folder.
QString UnloadFileName(const QString &folder, const QString &moName);

// Copies the database file to UnloadFileName, overwriting it, while the connection stays open.
// Throws UnloadError when the copy fails.
void UnloadDatabase(const QString &databaseFile, const QString &folder, const QString &moName,
                    const ExchangeNotify &notify);

// Packs the closed database file into UnloadFileName with ".zip" and reopens the connection
// whatever the outcome. A network computer has no database file of its own and is refused.
void UnloadPackedDatabase(const LocalDatabase &database, const QString &folder, const QString &moName,
                          const ExchangeNotify &notify);
