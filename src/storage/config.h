#pragma once
// config.xml: the connection type, its mode, the server name and the chosen МО position.
#include <QString>

// The values are those config.xml stores.
enum class ConnectionType { SingleComputer = 0, ServerComputer = 1, NetworkComputer = 2 };
enum class ConnectionMode { NotChosen = 0, LocalNetwork = 1, Internet = 2 };

struct ConnectionSettings {
    ConnectionType type = ConnectionType::SingleComputer;
    ConnectionMode mode = ConnectionMode::NotChosen;
    QString server;
};

// Reads the file; a missing or malformed file, a missing child or a value that is not a valid
// integer gives the default for it, without a message.
ConnectionSettings LoadConfig(const QString &path);
// Writes the whole file anew (UTF-8 declaration, CRLF, one tab per level); throws on a write failure.
void SaveConfig(const QString &path, const ConnectionSettings &settings, int selectedMO);
