#pragma once
// SQLite's failures told to the user in Russian: what happened in words of the program, with
// SQLite's own text kept as a detail for whoever looks into it.
#include "storage/storageclient.h"

#include <QString>

namespace SQLite {
class Exception;
}

// "Файл базы данных поврежден (database disk image is malformed)": the meaning of the result code
// (primary or extended), then SQLite's text in brackets.
QString SqliteErrorText(int resultCode, const QString &sqliteText);
QString SqliteErrorText(const SQLite::Exception &e);
// The same as a StorageError, the exception every storage failure reaches the user as.
StorageError SqliteStorageError(int resultCode, const QString &sqliteText);
StorageError SqliteStorageError(const SQLite::Exception &e);
