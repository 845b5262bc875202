#pragma once
// The database of a server and the one transaction open on it. A read that is no part of a
// transaction runs on a reader connection beside the others and sees the last commit, whatever is
// under way; whatever writes runs on the one writer connection, in order, as do the reads of the
// session whose transaction is open, which see its writes. While a session's transaction is open,
// the other sessions' writes and transaction begins wait: when it ends, the writes go together,
// then the begin that came first, a begin waiting a bounded time after which it answers false. Every request runs under
// a time limit. A transaction whose session sends nothing for the idle limit is rolled back and that session closed, so
// that a computer gone silent inside one (its power cut) cannot hold the others for longer; one that lasts longer than
// its length limit, however busy its session keeps it, is rolled back and the session told why.
#include "storage/remote/protocol.h"
#include "storage/remote/storageserver.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>

class DatabaseThread;
class LocalClient;
class ReaderPool;
class ServerSession;

class ServerEngine {
public:
    // Opens the database, bringing it up to the model, and its connections; throws StorageError
    // when that fails.
    explicit ServerEngine(const StorageServer::Settings &settings);
    ~ServerEngine();

    ServerEngine(const ServerEngine &) = delete;
    ServerEngine &operator=(const ServerEngine &) = delete;

    // The number by which the session's answers find it: they come back after their request ran on
    // another thread, when the session may be gone.
    quint64 Adopt(ServerSession *session);
    // Has the request run for the session, which it answers once it has.
    void Submit(ServerSession &session, const RemoteRequest &request);
    // The session is gone: a transaction it left open is rolled back, what it waited for dropped.
    void Forget(ServerSession *session);

private:
    using Clock = std::chrono::steady_clock;
    using Then = void (ServerEngine::*)(quint64 session, const AnswerFrames &answer, bool transactionOpen);

    void read(quint64 session, const RemoteRequest &request);
    void write(quint64 session, const RemoteRequest &request);
    void writeAlone(quint64 session, const RemoteRequest &request);
    void begin(quint64 session, const RemoteRequest &request);
    void take(quint64 session, const RemoteRequest &request);
    void begun(quint64 session, const AnswerFrames &answer, bool transactionOpen);
    void runForOwner(const RemoteRequest &request);
    void ownerAnswered(quint64 session, const AnswerFrames &answer, bool transactionOpen);
    void answerEnded(quint64 session, const RemoteRequest &request);
    void answered(quint64 session, const AnswerFrames &answer, bool transactionOpen);
    void answer(quint64 session, const AnswerFrames &answer);
    void onWriter(quint64 session, const RemoteRequest &request, std::chrono::milliseconds limit, Then then);
    void rollBack();
    void release();
    void expireIdle();
    void expireLength();
    void endTooLong();
    void expireBegins();
    void armBeginExpiry();
    bool tooLong() const { return Clock::now() >= m_transaction.deadline; }
    void note(const QString &what, const QString &outcome) const;

    // The open transaction, and what the server log tells of one it had to roll back.
    struct Transaction {
        quint64 owner = 0; // none
        QString table;
        QDateTime began;
        Clock::time_point deadline; // of its whole length
        int requests = 0;
        bool busy = false; // a request of the owner is under way
    };

    // A write or a begin of another session, held while a transaction is open.
    struct Waiting {
        quint64 session;
        RemoteRequest request;
        Clock::time_point until; // when a begin answers false instead
    };

    StorageServer::Settings m_settings;
    std::unique_ptr<LocalClient> m_router; // on this thread: tells reads from writes, answers the data version
    std::unique_ptr<DatabaseThread> m_writer;
    std::unique_ptr<ReaderPool> m_readers;
    QHash<quint64, ServerSession *> m_sessions;
    quint64 m_lastSession = 0;
    Transaction m_transaction;
    QTimer m_idle; // runs while the owner has no request under way
    QTimer m_length; // runs while a transaction is open
    std::deque<Waiting> m_waiting;
    QTimer m_beginExpiry; // for the first waiting begin to answer false
    QHash<quint64, QString> m_ended; // sessions whose transaction the server ended, with the reason
};
