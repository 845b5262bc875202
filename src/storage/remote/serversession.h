#pragma once
// One client connection to the server: it takes the client's requests one at a time, has the
// engine run them and writes the answers back. A client that sends anything but one well-formed
// request at a time, waiting for each answer, loses its connection; the server and the other
// clients go on.
#include "storage/remote/protocol.h"

#include <QIODevice>
#include <QObject>

class ServerEngine;

class ServerSession : public QObject {
    Q_OBJECT

public:
    // Takes over the connected socket.
    ServerSession(QIODevice *socket, ServerEngine &engine, QObject *parent);
    ~ServerSession() override;

    // The answer to the request under way, written as the socket takes it.
    void Answer(const AnswerFrames &answer);
    // Ends the connection without answering; the session goes with it.
    void Close();
    // Who is on the other end, for the server's log.
    const QString &Peer() const { return m_peer; }
    quint64 Id() const { return m_id; }

private:
    void receive();
    void sendAnswer();

    QIODevice *m_socket;
    QString m_peer;
    ServerEngine &m_engine;
    quint64 m_id;
    QByteArray m_buffer;
    bool m_running = false; // a request is with the engine
    std::optional<AnswerFrames> m_answer; // still being sent
};
