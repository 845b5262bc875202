#pragma once
// Application options: one Options row per name, values kept as text.
#include <QString>

class StorageClient;

// Stores the value under the name, adding the row when it is missing.
void WriteOption(StorageClient &client, const QString &name, const QString &value);
void WriteOption(StorageClient &client, const QString &name, bool value);
// Stores the value only when the row exists.
void UpdateOption(StorageClient &client, const QString &name, const QString &value);
void UpdateOption(StorageClient &client, const QString &name, bool value);
// The stored value; the default is inserted and answered when the row is missing.
QString ReadOption(StorageClient &client, const QString &name, const QString &defaultValue);
bool ReadOption(StorageClient &client, const QString &name, bool defaultValue);
// The stored МО position, -1 when none is stored or it is not an integer.
int LoadSelectedMO(StorageClient &client);

inline QString BoolOptionText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
