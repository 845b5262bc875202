#pragma once
// The network listener of a server: TLS admitted by the access key. A clinic's network holds
// printers, guests' machines and port scanners that connect and never finish a handshake, and
// computers that lose power halfway through one. None of them may keep a key holder waiting:
// handshakes run side by side under a deadline, nothing of a connection stays once it is gone,
// and one address can have only so many handshakes under way at a time.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

class QSslSocket;

class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    // Ample for a handshake across a slow network; a peer silent for longer is cut off.
    static constexpr int HandshakeDeadlineMs = 3000;
    // Beyond these, a new connection is closed as soon as it is accepted.
    static constexpr int HandshakesPerAddress = 32;
    static constexpr int HandshakesInAll = 256;
    // TCP keep-alive of every connection: a peer that stops answering is dropped after about
    // KeepAliveIdleS + KeepAliveProbes × KeepAliveIntervalS seconds instead of the system's hours.
    static constexpr int KeepAliveIdleS = 30;
    static constexpr int KeepAliveIntervalS = 10;
    static constexpr int KeepAliveProbes = 3;

    TlsListener(const QSslConfiguration &configuration, const QByteArray &key);

signals:
    // A connection whose handshake proved the key; the receiver takes it over.
    void Admitted(QSslSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Peer {
        int handshakes = 0;
        bool refusing = false; // logged once until its handshakes are over
    };

    bool admits(const QHostAddress &address);
    void startHandshake(QSslSocket *socket, const QHostAddress &address);
    void endHandshake(const QHostAddress &address);
    void refuse(QSslSocket *socket);

    QSslConfiguration m_configuration;
    QByteArray m_key;
    QHash<QHostAddress, Peer> m_peers; // addresses with a handshake under way
    int m_handshakes = 0;
    bool m_refusingAll = false;
};
