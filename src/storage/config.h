#pragma once
// config.xml: the connection type, its mode, the server name and the chosen МО position.
#include <QString>

struct ConnectionSettings {
    int type = 0; // 0 single computer, 1 server computer, 2 network computer
    int mode = 0; // 0 not chosen, 1 local network, 2 internet
    QString server;
};

// Reads the file; a missing or malformed file, a missing child or a value that is not a valid
// integer gives the default for it, without a message.
ConnectionSettings LoadConfig(const QString &path);
// Writes the whole file anew (UTF-8 declaration, CRLF, one tab per level); throws on a write failure.
void SaveConfig(const QString &path, const ConnectionSettings &settings, int selectedMO);
