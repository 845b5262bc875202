#pragma once
// The access key that admits network computers to a server: 32 random bytes made by the server,
// shown to the user once as 64 hexadecimal digits in groups of four, and kept in the program
// folder in files that only the user can read.
#include <QByteArray>
#include <QString>

constexpr int AccessKeyBytes = 32;

QString AccessKeyText(const QByteArray &key);
// Accepts the digits with or without the group separators and spaces; throws StorageError when
// they do not make a whole key.
QByteArray ParseAccessKey(const QString &text);

struct ServerKey {
    QByteArray key;
    bool isNew = false; // made now: the caller saves it once the server has started with it
};

QString ServerKeyFile(const QString &folder);
// The stored key of this server, or a new one when it has none; throws StorageError when the
// file is there but unreadable.
ServerKey ReadOrMakeServerKey(const QString &folder);
void SaveServerKey(const QString &folder, const QByteArray &key);

// The key a network computer presents to its server, as the user typed it; empty when none was
// typed yet.
void StoreAccessKey(const QString &folder, const QString &text);
QByteArray LoadAccessKey(const QString &folder);
