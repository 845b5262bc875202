#pragma once
// The database of a server and the one transaction open on it. Requests run one at a time; while
// one session's transaction is open, the requests of the other sessions wait until it ends, and
// their transaction begins answer false at once. A transaction whose session sends nothing for the
// idle limit is rolled back and that session closed, so that a computer gone silent inside one
// (its power cut) cannot hold the others for longer.
#include "storage/localclient.h"
#include "storage/remote/protocol.h"

#include <QCborMap>
#include <QDateTime>
#include <QList>
#include <QTimer>
#include <chrono>

struct RemoteRequest;
class ServerSession;

class ServerEngine {
public:
    ServerEngine(const QString &databaseFile, std::chrono::milliseconds idleLimit);

    bool MayRun(const ServerSession &session, const RemoteRequest &request) const;
    // Runs the request for the session; a failure of the statement is an error answer.
    AnswerFrames Run(ServerSession &session, const RemoteRequest &request);
    // The session waits for the open transaction; it is resumed when that ends.
    void Hold(ServerSession *session);
    // The session is gone: a transaction it left open is rolled back.
    void Forget(ServerSession *session);

private:
    QCborValue execute(ServerSession &session, const RemoteRequest &request);
    bool begin(ServerSession &session, const QString &tableName);
    void finish(bool commit);
    void release();
    void noteRequest(const ServerSession &session);
    void expire();

    // What the server log tells of a transaction it had to roll back.
    struct TransactionNote {
        QString table;
        QDateTime began;
        int requests = 0;
    };

    LocalClient m_database;
    ServerSession *m_owner = nullptr; // of the open transaction
    TransactionNote m_transaction;
    QTimer m_idle; // runs while a transaction is open, restarted by each of its requests
    QList<ServerSession *> m_held;
};
