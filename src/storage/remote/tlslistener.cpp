/*
 * Turns accepted TCP connections into admitted TLS sockets. Each connection is checked against two
 * counts of handshakes under way, one for its address and one for all, and then counted in both.
 * Success, an error, a disconnect or the deadline ends the handshake and takes it out of both
 * again. Only success emits the socket; the other outcomes abort it.
 */
#include "storage/remote/tlslistener.h"

#include <QDateTime>
#include <QDebug>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTimer>
#include <utility>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// The server's log is its error output, one dated line per event.
void logEvent(const QString &event)
{
    qWarning().noquote() << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << event;
}

void keepAlive(QSslSocket &socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    // These override the system's times where the platform has the options: a silent peer is given
    // up after about 30 + 3 × 10 = 60 seconds.
    const std::pair<int, int> times[] = {{TCP_KEEPIDLE, TlsListener::KeepAliveIdleS},
                                         {TCP_KEEPINTVL, TlsListener::KeepAliveIntervalS},
                                         {TCP_KEEPCNT, TlsListener::KeepAliveProbes}};
    for (const auto &[option, value] : times)
        setsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, option, &value, sizeof value);
#endif
}

// An IPv4 peer of the dual-stack listener as its IPv4 address, the same however it arrives.
QHostAddress ownAddress(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}

} // namespace

TlsListener::TlsListener(const QSslConfiguration &configuration, const QByteArray &key)
    : m_configuration(configuration), m_key(key)
{
}

// Accepting never pauses: a connection over the limits is closed here instead, so that the
// listen queue keeps moving whatever the peers do.
void TlsListener::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress address = ownAddress(socket->peerAddress());
    if (!admits(address))
        return refuse(socket);
    // Both counts rise only here and fall only in endHandshake, so each connection that gets past
    // this point must reach that exactly once.
    ++m_peers[address].handshakes;
    ++m_handshakes;
    keepAlive(*socket);
    startHandshake(socket, address);
}

// The total is tested first, so a connection refused by it adds no entry to m_peers. With 32
// handshakes under way from one address, its 33rd connection is refused and logged, and further
// ones are refused silently. An entry newly made here holds zero until the caller counts the
// connection.
bool TlsListener::admits(const QHostAddress &address)
{
    if (m_handshakes >= HandshakesInAll) {
        if (!std::exchange(m_refusingAll, true))
            logEvent(QStringLiteral("Слишком много подключений без согласования TLS (%1); новые подключения "
                                    "закрываются сразу")
                         .arg(m_handshakes));
        return false;
    }
    Peer &peer = m_peers[address];
    if (peer.handshakes >= HandshakesPerAddress) {
        if (!std::exchange(peer.refusing, true))
            logEvent(QStringLiteral("С адреса %1 слишком много подключений без согласования TLS (%2); новые "
                                    "подключения с него закрываются сразу")
                         .arg(address.toString())
                         .arg(peer.handshakes));
        return false;
    }
    return true;
}

void TlsListener::startHandshake(QSslSocket *socket, const QHostAddress &address)
{
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    // Whichever comes first ends the handshake; what follows no longer reaches the listener.
    const auto end = [this, socket, deadline, address] {
        // Without this, the abort in refuse would come back as a disconnected signal and count the
        // same handshake out twice.
        socket->disconnect(this);
        deadline->disconnect(this);
        endHandshake(address);
    };
    const auto fail = [this, socket, end] {
        end();
        refuse(socket);
    };
    connect(deadline, &QTimer::timeout, this, fail);
    connect(socket, &QAbstractSocket::errorOccurred, this, fail);
    connect(socket, &QAbstractSocket::disconnected, this, fail);
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this](QSslPreSharedKeyAuthenticator *authenticator) { authenticator->setPreSharedKey(m_key); });
    connect(socket, &QSslSocket::encrypted, this, [this, socket, deadline, end] {
        end();
        // The timer is the socket's child and would otherwise stay for as long as the admitted
        // connection does.
        deadline->deleteLater();
        emit Admitted(socket);
    });
    // TLS is set up once the peer speaks: a connection that never sends a byte costs no TLS state.
    connect(
        socket, &QIODevice::readyRead, this, [socket] { socket->startServerEncryption(); }, Qt::SingleShotConnection);
    socket->setSslConfiguration(m_configuration);
    // Runs from the accept, not from the first byte, so a peer that sends nothing is also cut off.
    deadline->start(HandshakeDeadlineMs);
}

// Refusing stops as soon as a count is below its limit, but the flags clear only at zero. Falling
// from 256 to 255 lets one connection in without a log line, so a count hovering at the limit does
// not fill the log. The entry is always found, because it is erased only with its last handshake.
void TlsListener::endHandshake(const QHostAddress &address)
{
    if (--m_handshakes == 0 && std::exchange(m_refusingAll, false))
        logEvent(QStringLiteral("Подключения снова принимаются"));
    const auto peer = m_peers.find(address);
    if (--peer->handshakes > 0)
        return;
    if (peer->refusing)
        logEvent(QStringLiteral("Подключения с адреса %1 снова принимаются").arg(address.toString()));
    m_peers.erase(peer);
}

void TlsListener::refuse(QSslSocket *socket)
{
    // Drops the connection at once, without waiting for unsent data. Deletion is deferred because
    // this can run inside one of the socket's own signals.
    socket->abort();
    socket->deleteLater();
}
