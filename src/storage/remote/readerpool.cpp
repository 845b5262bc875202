/*
 * Read starts a request on a free connection or queues it. When the job ends, done delivers the
 * answer and gives the same connection the oldest queued read, freeing it only when none waits.
 * The lists have no lock, so Read, Forget and done must share one thread.
 */
#include "storage/remote/readerpool.h"

#include "storage/remote/requestrunner.h"

#include <algorithm>

ReaderPool::ReaderPool(int readers, const DatabaseThread::Open &open, Answer answer) : m_answer(std::move(answer))
{
    for (int i = 0; i < readers; ++i) {
        m_readers.push_back(std::make_unique<DatabaseThread>(open));
        m_free.push_back(m_readers.back().get());
    }
}

void ReaderPool::Read(quint64 session, const RemoteRequest &request)
{
    if (m_free.empty()) {
        m_waiting.push_back({session, request});
        return;
    }
    DatabaseThread *reader = m_free.back();
    m_free.pop_back();
    start(*reader, session, request);
}

void ReaderPool::Forget(quint64 session)
{
    // A read already running is not stopped; its answer still arrives under this session number.
    std::erase_if(m_waiting, [session](const Waiting &waiting) { return waiting.session == session; });
}

void ReaderPool::start(DatabaseThread &reader, quint64 session, const RemoteRequest &request)
{
    // The job holds copies of session and request, since the caller's may be gone when it runs.
    reader.Run([this, &reader, session, request](LocalClient &database) -> std::function<void()> {
        const AnswerFrames answer = RunRequest(database, request);
        return [this, &reader, session, answer] { done(reader, session, answer); };
    });
}

void ReaderPool::done(DatabaseThread &reader, quint64 session, const AnswerFrames &answer)
{
    m_answer(session, answer);
    if (m_waiting.empty()) {
        m_free.push_back(&reader);
        return;
    }
    const Waiting next = std::move(m_waiting.front());
    m_waiting.pop_front();
    start(reader, next.session, next.request);
}
