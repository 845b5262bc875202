#pragma once
// The network listener of a server: TLS admitted by the access key. A clinic's network holds
// printers, guests' machines and port scanners that connect and never finish a handshake, and
// computers that lose power halfway through one. None of them may keep a key holder waiting:
// handshakes run side by side under a deadline, nothing of a connection stays once it is gone,
// and one address can have only so many handshakes under way at a time, all addresses together
// only so many more. A connection beyond those makes room for itself by closing an older one: the
// oldest of its own address, or of the address with the most, one that never sent a byte before
// one under way. So a flood from any number of addresses, a key holder's own behind one NAT
// among them, never keeps a key holder out.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

class QSslSocket;
class QTimer;

class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    // Ample for a handshake across a slow network; a peer silent for longer is cut off.
    static constexpr int HandshakeDeadlineMs = 3000;
    // Beyond these, a new connection closes an older one.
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
    struct Handshake {
        QSslSocket *socket;
        QTimer *deadline;
        bool spoke = false; // has sent a byte
    };
    struct Peer {
        QList<Handshake> handshakes; // the oldest first
        bool crowded = false; // logged once until its handshakes are over
    };

    void makeRoom(const QHostAddress &address);
    QHostAddress mostCrowded() const;
    void dropOldest(const QHostAddress &address);
    void startHandshake(QSslSocket *socket, const QHostAddress &address);
    void spoke(QSslSocket *socket, const QHostAddress &address);
    void endHandshake(QSslSocket *socket, const QHostAddress &address);
    void fail(QSslSocket *socket, const QHostAddress &address);
    void refuse(QSslSocket *socket);

    QSslConfiguration m_configuration;
    QByteArray m_key;
    QHash<QHostAddress, Peer> m_peers; // addresses with a handshake under way
    int m_handshakes = 0;
    bool m_crowded = false;
};
