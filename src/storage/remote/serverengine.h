#pragma once
// The database of a server and the one transaction open on it. Requests run one at a time; while
// one session's transaction is open, the requests of the other sessions wait until it ends, and
// their transaction begins answer false at once.
#include "storage/localclient.h"

#include <QCborMap>
#include <QList>

struct RemoteRequest;
class ServerSession;

class ServerEngine {
public:
    explicit ServerEngine(const QString &databaseFile);

    bool MayRun(const ServerSession &session, const RemoteRequest &request) const;
    // Runs the request for the session; a failure of the statement is an error answer.
    QCborMap Run(const ServerSession &session, const RemoteRequest &request);
    // The session waits for the open transaction; it is resumed when that ends.
    void Hold(ServerSession *session);
    // The session is gone: a transaction it left open is rolled back.
    void Forget(ServerSession *session);

private:
    QCborValue execute(const ServerSession &session, const RemoteRequest &request);
    bool begin(const ServerSession &session, const QString &tableName);
    void finish(bool commit);
    void release();

    LocalClient m_database;
    const ServerSession *m_owner = nullptr; // of the open transaction
    QList<ServerSession *> m_held;
};
