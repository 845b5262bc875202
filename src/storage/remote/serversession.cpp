#include "storage/remote/serversession.h"

#include "storage/remote/serverengine.h"

ServerSession::ServerSession(QIODevice *socket, ServerEngine &engine, QObject *parent)
    : QObject(parent), m_socket(socket), m_engine(engine)
{
    m_socket->setParent(this);
    connect(m_socket, &QIODevice::readyRead, this, &ServerSession::receive);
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
    if (m_pending) // the client does not wait for its answer
        return drop();
    m_buffer += m_socket->readAll();
    try {
        std::optional<QCborValue> message = TakeMessage(m_buffer, MaxRequestBytes);
        if (!message)
            return;
        if (!m_buffer.isEmpty())
            throw ProtocolError("a second request before the answer");
        m_pending = DecodeRequest(*message);
    } catch (const ProtocolError &) {
        return drop();
    }
    Resume();
}

void ServerSession::Resume()
{
    if (!m_pending)
        return;
    if (!m_engine.MayRun(*this, *m_pending))
        return m_engine.Hold(this);
    QByteArray answer = Frame(m_engine.Run(*this, *std::exchange(m_pending, std::nullopt)));
    if (answer.size() > MaxAnswerBytes)
        answer = Frame(ErrorAnswer(QStringLiteral("Ответ сервера слишком велик")));
    m_socket->write(answer);
}

void ServerSession::drop()
{
    m_socket->close();
    deleteLater();
}
