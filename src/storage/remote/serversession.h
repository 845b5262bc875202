#pragma once
// One client connection to the server: it takes the client's requests one at a time, has the
// engine run them and writes the answers back. A client that sends anything but one well-formed
// request at a time loses its connection; the server and the other clients go on.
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

    // Runs the waiting request once the transaction it waited for has ended.
    void Resume();
    // Ends the connection without answering; the session goes with it.
    void Close();
    // Who is on the other end, for the server's log.
    const QString &Peer() const { return m_peer; }

private:
    void receive();
    // Writes the frames of the answer as the socket takes them.
    void sendAnswer();

    QIODevice *m_socket;
    QString m_peer;
    ServerEngine &m_engine;
    QByteArray m_buffer;
    std::optional<RemoteRequest> m_pending;
    std::optional<AnswerFrames> m_answer; // still being sent
};
