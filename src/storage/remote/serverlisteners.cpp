#include "storage/remote/serverlisteners.h"

#include "storage/remote/endpoints.h"
#include "storage/remote/serversession.h"
#include "storage/remote/tlslistener.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSslSocket>

ServerListeners::ServerListeners(const StorageServer::Settings &settings) : m_settings(settings) {}

ServerListeners::~ServerListeners()
{
    m_network.reset();
    m_local.reset();
    // Sessions go before the engine: one may still have to roll its transaction back.
    qDeleteAll(findChildren<ServerSession *>(Qt::FindDirectChildrenOnly));
}

void ServerListeners::Open()
{
    if (!QSslSocket::supportsSsl())
        throw StorageError("Сервер не может работать: нет библиотеки TLS (OpenSSL)");
    // A second server on the same local socket would share the database with the first.
    if (LocalServerAnswers(m_settings.localName))
        throw StorageError("Сервер уже запущен на этом компьютере");
    m_engine = std::make_unique<ServerEngine>(m_settings);
    listenLocal();
    listenNetwork();
}

void ServerListeners::listenLocal()
{
    QLocalServer::removeServer(m_settings.localName); // left behind by a server that was killed
    m_local = std::make_unique<QLocalServer>();
    m_local->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_local->listen(m_settings.localName))
        throw StorageError(
            QStringLiteral("Не удалось открыть локальный канал сервера: %1").arg(m_local->errorString()).toStdString());
    connect(m_local.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_local->nextPendingConnection())
            adopt(socket);
    });
}

void ServerListeners::listenNetwork()
{
    m_network = std::make_unique<TlsListener>(PskConfiguration(), m_settings.key);
    // Only connections whose handshake proved the key come out of the listener.
    connect(m_network.get(), &TlsListener::Admitted, this, [this](QSslSocket *socket) { adopt(socket); });
    if (!m_network->listen(QHostAddress::Any, m_settings.port))
        throw StorageError(QStringLiteral("Не удалось открыть порт %1: %2")
                               .arg(m_settings.port)
                               .arg(m_network->errorString())
                               .toStdString());
}

template <class Socket>
void ServerListeners::adopt(Socket *socket)
{
    auto *session = new ServerSession(socket, *m_engine, this);
    connect(socket, &Socket::disconnected, session, &QObject::deleteLater);
    if (socket->state() != Socket::ConnectedState) // gone before the signal was connected
        session->deleteLater();
}
