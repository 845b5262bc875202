#pragma once
// Where a storage server listens and how its network connections are secured.
#include <QSslConfiguration>
#include <QString>

constexpr quint16 DefaultServerPort = 8093;

struct ServerAddress {
    QString host;
    quint16 port = DefaultServerPort;
};

// The server-name box as "host", "host:port", "[IPv6]" or "[IPv6]:port"; a bare IPv6 address
// is a host. Throws StorageError for a port that is not 1..65535.
ServerAddress ParseServerAddress(const QString &text);

// The local socket of the server computer, named "zoriva" where only this user can reach it.
QString LocalServerName();
// Whether a server answers on that local socket within a second.
bool LocalServerAnswers(const QString &localName);

// TLS 1.2 with pre-shared-key suites only: the shared access key is what admits each side.
QSslConfiguration PskConfiguration();
// The identity a network computer presents with the key; the key alone decides.
constexpr char PskIdentity[] = "zoriva";
