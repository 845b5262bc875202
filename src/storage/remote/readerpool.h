#pragma once
// The reader connections of a server: each client's read that is no part of a transaction runs on
// whichever of them is free, beside the others and beside the writer, and sees the last commit.
// A long read keeps one connection busy and no one else waiting; when every connection is busy,
// the reads wait their turn in the order they came.
#include "storage/remote/databasethread.h"
#include "storage/remote/protocol.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class ReaderPool {
public:
    // Takes the answer to a session's read, on the thread that made the pool.
    using Answer = std::function<void(quint64 session, const AnswerFrames &answer)>;

    ReaderPool(int readers, const DatabaseThread::Open &open, Answer answer);

    void Read(quint64 session, const RemoteRequest &request);
    // Drops the reads still waiting for a session that is gone.
    void Forget(quint64 session);

private:
    void start(DatabaseThread &reader, quint64 session, const RemoteRequest &request);
    void done(DatabaseThread &reader, quint64 session, const AnswerFrames &answer);

    struct Waiting {
        quint64 session;
        RemoteRequest request;
    };

    Answer m_answer;
    std::vector<std::unique_ptr<DatabaseThread>> m_readers;
    std::vector<DatabaseThread *> m_free;
    std::deque<Waiting> m_waiting;
};
