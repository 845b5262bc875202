#pragma once
// The `serve` command: a server computer without a window.
#include <QString>

// Serves the database file to this computer's window and to network computers on the port until
// SIGTERM or Ctrl+C, then closes every connection and the database. The first run makes the
// access key and says which file holds it. Answers the exit code; throws StorageError when the
// server cannot start.
int RunServe(const QString &databaseFile, quint16 port);
