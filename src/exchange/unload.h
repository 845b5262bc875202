#pragma once
// The unload of the database for the regional centre (menu "Выгрузки в ЦОД"): the database as a
// file of its own (N4Click) or packed into a ZIP archive (N5Click).
#include "common/notificationkind.h"

#include <QString>

#include <functional>

// Reports an outcome to the user: text, kind and display time in ms.
using ExchangeNotify = std::function<void(const QString &text, NotificationKind kind, int displayTimeMs)>;
// The kinds and display times the unload and the merge report with.
namespace ExchangeNotice {
constexpr NotificationKind Information = NotificationKind::Information, Error = NotificationKind::Error;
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

// The folder both unloads write into: the user's desktop, which their success message names.
QString UnloadFolder();

// folder + "zoriva_" + the МО's name + ".db3"; characters that cannot stand in a file name become
// "_", so that no МО name leads out of the folder.
QString UnloadFileName(const QString &folder, const QString &moName);

// Both unloads send one committed state of the database, checked whole by SQLite's quick_check
// (a damaged database is not sent) and copied through SQLite's online backup while the program
// and others may go on writing, in the rollback journal mode whatever the working database's; they
// put the file in place of an older one of the same name only when it is whole; success is
// reported after that, a failure with its reason and the older file kept. Each first removes the
// temporary files an unload killed half-way left in the folder. A network computer is refused: its
// database is the server's.

// Unloads the database as UnloadFileName.
void UnloadDatabase(const LocalDatabase &database, const QString &folder, const QString &moName,
                    const ExchangeNotify &notify);

// Unloads the database packed into UnloadFileName with ".zip", the archive read back before it
// counts. A database of 250000 bytes or less is not worth sending and is reported as a failure.
void UnloadPackedDatabase(const LocalDatabase &database, const QString &folder, const QString &moName,
                          const ExchangeNotify &notify);
