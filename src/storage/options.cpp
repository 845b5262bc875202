/*
 * Keeps named options as text rows reached through a StorageClient. Both reading and writing begin
 * with a lookup by name: a write then changes the row found, or adds a missing one if the caller
 * asked for that, while a general read adds its default. The bool overloads convert to text and go
 * through the QString ones.
 */
#include "storage/options.h"

#include "storage/storageclient.h"

namespace {

bool findOption(StorageClient &client, const QString &name, TSQLOptions &option)
{
    return client.Retrieve(QStringLiteral("Name = ?"), option, {name});
}

void storeOption(StorageClient &client, const QString &name, const QString &value, bool addWhenMissing)
{
    TSQLOptions option;
    const bool found = findOption(client, name, option);
    // Set after the lookup, because Retrieve fills option from the stored row and would overwrite
    // a new value.
    option.Name = name;
    option.Value = value;
    if (found)
        client.Update(option);
    else if (addWhenMissing)
        client.Add(option);
}

} // namespace

void WriteOption(StorageClient &client, const QString &name, const QString &value)
{
    storeOption(client, name, value, true);
}

void WriteOption(StorageClient &client, const QString &name, bool value)
{
    storeOption(client, name, BoolOptionText(value), true);
}

void UpdateOption(StorageClient &client, const QString &name, const QString &value)
{
    storeOption(client, name, value, false);
}

void UpdateOption(StorageClient &client, const QString &name, bool value)
{
    storeOption(client, name, BoolOptionText(value), false);
}

QString ReadOption(StorageClient &client, const QString &name, const QString &defaultValue)
{
    TSQLOptions option;
    if (findOption(client, name, option))
        return option.Value;
    option.Name = name;
    option.Value = defaultValue;
    client.Add(option);
    return defaultValue;
}

bool ReadOption(StorageClient &client, const QString &name, bool defaultValue)
{
    // Only True, in any letter case, reads as true; a stored 1 or an empty text gives false.
    return ReadOption(client, name, BoolOptionText(defaultValue)).compare(QLatin1String("True"), Qt::CaseInsensitive)
           == 0;
}

int LoadSelectedMO(StorageClient &client)
{
    TSQLOptions option;
    // Unlike ReadOption, this leaves a missing row missing.
    if (!findOption(client, QStringLiteral("SelectedMO"), option))
        return -1;
    bool ok = false;
    const int position = option.Value.trimmed().toInt(&ok);
    return ok ? position : -1;
}
