#include "storage/remote/serversession.h"

#include "storage/remote/serverengine.h"

#include <QAbstractSocket>
#include <QHostAddress>

namespace {

QString peerOf(const QIODevice *socket)
{
    if (const auto *network = qobject_cast<const QAbstractSocket *>(socket)) {
        // A listener on every address sees IPv4 peers as IPv6-mapped; an administrator knows them as IPv4.
        bool isIPv4 = false;
        const quint32 ipv4 = network->peerAddress().toIPv4Address(&isIPv4);
        const QHostAddress address = isIPv4 ? QHostAddress(ipv4) : network->peerAddress();
        return QStringLiteral("%1:%2").arg(address.toString()).arg(network->peerPort());
    }
    return QStringLiteral("этого компьютера (локальный канал)");
}

} // namespace

ServerSession::ServerSession(QIODevice *socket, ServerEngine &engine, QObject *parent)
    : QObject(parent), m_socket(socket), m_peer(peerOf(socket)), m_engine(engine), m_id(engine.Adopt(this))
{
    m_socket->setParent(this);
    connect(m_socket, &QIODevice::readyRead, this, &ServerSession::receive);
    connect(m_socket, &QIODevice::bytesWritten, this, &ServerSession::sendAnswer);
    receive(); // what arrived with the connection
}

ServerSession::~ServerSession()
{
    m_engine.Forget(this);
}

void ServerSession::receive()
{
    if (m_socket->bytesAvailable() == 0)
        return;
    if (m_running || m_answer) // the client does not wait for its answer
        return Close();
    m_buffer += m_socket->readAll();
    RemoteRequest request;
    try {
        std::optional<QCborValue> message = TakeMessage(m_buffer, MaxRequestBytes);
        if (!message)
            return;
        if (!m_buffer.isEmpty())
            throw ProtocolError("a second request before the answer");
        request = DecodeRequest(*message);
    } catch (const ProtocolError &) {
        return Close();
    }
    m_running = true;
    m_engine.Submit(*this, request);
}

void ServerSession::Answer(const AnswerFrames &answer)
{
    if (!m_socket->isOpen()) // closed while its request ran; the session is on its way out
        return;
    m_running = false;
    m_answer.emplace(answer);
    sendAnswer();
}

void ServerSession::sendAnswer()
{
    // The next frame is cut only once the socket holds less than one: a reader that does not read
    // makes the server hold the result and at most two frames of it.
    while (m_answer && m_socket->bytesToWrite() < MaxAnswerBytes) {
        const QByteArray frame = m_answer->Next();
        if (m_answer->AtEnd())
            m_answer.reset();
        if (frame.size() > MaxAnswerBytes) // a single value that no frame holds
            m_socket->write(Frame(ErrorAnswer(QStringLiteral("Ответ сервера слишком велик"))));
        else
            m_socket->write(frame);
    }
}

void ServerSession::Close()
{
    m_socket->close();
    deleteLater();
}
