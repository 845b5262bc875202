#include "storage/remote/tlslistener.h"

#include <QDateTime>
#include <QDebug>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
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

// Whether the peer has spoken, its first bytes perhaps still waiting to be read: under a flood a key
// holder's hello is often there before its connection's turn comes to be read. Where the system
// does not tell, what has been read decides.
bool hasSpoken(const QSslSocket &socket, bool read)
{
#ifdef Q_OS_UNIX
    int waiting = 0;
    return read || (ioctl(int(socket.socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0);
#else
    Q_UNUSED(socket);
    return read;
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

// Accepting never pauses: a connection over the limits closes an older one instead, so that the
// listen queue keeps moving whatever the peers do.
void TlsListener::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress address = ownAddress(socket->peerAddress());
    makeRoom(address);
    keepAlive(*socket);
    startHandshake(socket, address);
}

// A new connection cannot be told from a key holder's until it speaks, so it is never the one
// refused; of the older ones, a silent one goes before one whose handshake is under way.
void TlsListener::makeRoom(const QHostAddress &address)
{
    const auto peer = m_peers.find(address);
    if (peer != m_peers.end() && peer->handshakes.size() >= HandshakesPerAddress) {
        if (!std::exchange(peer->crowded, true))
            logEvent(QStringLiteral("С адреса %1 слишком много подключений без согласования TLS (%2); самые "
                                    "старые из них закрываются")
                         .arg(address.toString())
                         .arg(peer->handshakes.size()));
        return dropOldest(address);
    }
    if (m_handshakes < HandshakesInAll)
        return;
    if (!std::exchange(m_crowded, true))
        logEvent(QStringLiteral("Слишком много подключений без согласования TLS (%1); закрываются самые старые "
                                "подключения адресов, с которых их больше всего")
                     .arg(m_handshakes));
    dropOldest(mostCrowded());
}

// Each address keeps an equal share of the table: the one holding the most gives up a place.
QHostAddress TlsListener::mostCrowded() const
{
    auto most = m_peers.cbegin();
    for (auto peer = m_peers.cbegin(); peer != m_peers.cend(); ++peer)
        if (peer->handshakes.size() > most->handshakes.size())
            most = peer;
    return most.key();
}

void TlsListener::dropOldest(const QHostAddress &address)
{
    const QList<Handshake> &handshakes = m_peers[address].handshakes;
    auto victim = std::find_if(handshakes.cbegin(), handshakes.cend(),
                               [](const Handshake &h) { return !hasSpoken(*h.socket, h.spoke); });
    if (victim == handshakes.cend())
        victim = handshakes.cbegin();
    fail(victim->socket, address);
}

void TlsListener::startHandshake(QSslSocket *socket, const QHostAddress &address)
{
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    m_peers[address].handshakes.append({socket, deadline});
    ++m_handshakes;
    // Whichever comes first ends the handshake; what follows no longer reaches the listener.
    const auto failed = [this, socket, address] { fail(socket, address); };
    connect(deadline, &QTimer::timeout, this, failed);
    connect(socket, &QAbstractSocket::errorOccurred, this, failed);
    connect(socket, &QAbstractSocket::disconnected, this, failed);
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this](QSslPreSharedKeyAuthenticator *authenticator) { authenticator->setPreSharedKey(m_key); });
    connect(socket, &QSslSocket::encrypted, this, [this, socket, deadline, address] {
        endHandshake(socket, address);
        deadline->deleteLater();
        emit Admitted(socket);
    });
    // TLS is set up once the peer speaks: a connection that never sends a byte costs no TLS state.
    connect(
        socket, &QIODevice::readyRead, this, [this, socket, address] { spoke(socket, address); },
        Qt::SingleShotConnection);
    socket->setSslConfiguration(m_configuration);
    deadline->start(HandshakeDeadlineMs);
}

void TlsListener::spoke(QSslSocket *socket, const QHostAddress &address)
{
    for (Handshake &handshake : m_peers[address].handshakes)
        if (handshake.socket == socket)
            handshake.spoke = true;
    socket->startServerEncryption();
}

void TlsListener::endHandshake(QSslSocket *socket, const QHostAddress &address)
{
    const auto peer = m_peers.find(address);
    const auto handshake = std::find_if(peer->handshakes.begin(), peer->handshakes.end(),
                                        [socket](const Handshake &h) { return h.socket == socket; });
    socket->disconnect(this);
    handshake->deadline->disconnect(this);
    peer->handshakes.erase(handshake);
    if (--m_handshakes == 0 && std::exchange(m_crowded, false))
        logEvent(QStringLiteral("Наплыв подключений закончился"));
    if (!peer->handshakes.isEmpty())
        return;
    if (peer->crowded)
        logEvent(QStringLiteral("Наплыв подключений с адреса %1 закончился").arg(address.toString()));
    m_peers.erase(peer);
}

void TlsListener::fail(QSslSocket *socket, const QHostAddress &address)
{
    endHandshake(socket, address);
    refuse(socket);
}

void TlsListener::refuse(QSslSocket *socket)
{
    // Drops the connection at once, without waiting for unsent data. Deletion is deferred because
    // this can run inside one of the socket's own signals.
    socket->abort();
    socket->deleteLater();
}
