#include "storage/remote/databasethread.h"

#include "storage/remote/requestrunner.h"

namespace {

// Enough to take in every computer of a clinic saving at once.
constexpr size_t MostWritesPerCommit = 64;

} // namespace

DatabaseThread::DatabaseThread(const Open &open)
{
    std::promise<QString> opened;
    m_thread.reset(QThread::create([this, &open, &opened] { work(open, opened); }));
    m_thread->setObjectName(QStringLiteral("StorageServerDatabase"));
    m_thread->start();
    const QString failure = opened.get_future().get();
    if (failure.isEmpty())
        return;
    m_thread->wait();
    throw StorageError(failure.toStdString());
}

DatabaseThread::~DatabaseThread()
{
    {
        const std::lock_guard locked(m_lock);
        m_stopping = true;
        m_client->Interrupt();
    }
    m_wake.notify_one();
    m_thread->wait();
}

void DatabaseThread::Run(Job job)
{
    {
        const std::lock_guard locked(m_lock);
        m_tasks.emplace_back(std::move(job));
    }
    m_wake.notify_one();
}

void DatabaseThread::Run(Write write)
{
    {
        const std::lock_guard locked(m_lock);
        m_tasks.emplace_back(std::move(write));
    }
    m_wake.notify_one();
}

// The caller's open and opened are gone once it has been told.
void DatabaseThread::work(const Open &open, std::promise<QString> &opened)
{
    try {
        m_client = open();
    } catch (const std::exception &e) {
        opened.set_value(QString::fromUtf8(e.what()));
        return;
    }
    opened.set_value({});
    for (;;) {
        Task task;
        {
            std::unique_lock locked(m_lock);
            m_wake.wait(locked, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping)
                break;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        if (const Job *job = std::get_if<Job>(&task))
            QMetaObject::invokeMethod(&m_home, (*job)(*m_client), Qt::QueuedConnection);
        else
            runWrites(takeWrites(std::get<Write>(std::move(task))));
    }
    m_client.reset();
}

// The writes queued right after the first, before anything else.
std::vector<DatabaseThread::Write> DatabaseThread::takeWrites(Write first)
{
    std::vector<Write> writes{std::move(first)};
    const std::lock_guard locked(m_lock);
    while (writes.size() < MostWritesPerCommit && !m_tasks.empty() && std::holds_alternative<Write>(m_tasks.front())) {
        writes.push_back(std::get<Write>(std::move(m_tasks.front())));
        m_tasks.pop_front();
    }
    return writes;
}

// Several writes share a transaction, each kept whole on its own inside it: a batch by its own
// savepoint, a statement that fails by undoing itself. Each is answered once the commit is done.
void DatabaseThread::runWrites(const std::vector<Write> &writes)
{
    if (writes.size() == 1 || !beginShared()) {
        for (const Write &write : writes)
            runAlone(write);
        return;
    }
    std::vector<AnswerFrames> answers;
    for (size_t i = 0; i < writes.size(); ++i) {
        m_client->LimitRequests(writes[i].limit);
        answers.push_back(RunRequest(*m_client, writes[i].request));
        if (m_client->TransactionOpen())
            continue;
        // SQLite ended the shared transaction with this write's failure (stopped at its limit, a
        // full disk), undoing the writes before it as well: those run again, each alone.
        m_client->RollBack();
        answer(writes[i], answers.back());
        for (size_t j = 0; j < writes.size(); ++j)
            if (j != i)
                runAlone(writes[j]);
        return;
    }
    try {
        m_client->Commit();
    } catch (const std::exception &e) {
        answers.assign(writes.size(), AnswerFrames(ErrorAnswer(QString::fromUtf8(e.what()))));
    }
    for (size_t i = 0; i < writes.size(); ++i)
        answer(writes[i], answers[i]);
}

// The table only names the caller's purpose, which is none of them alone.
bool DatabaseThread::beginShared()
{
    try {
        return m_client->TransactionBegin(TSQLPatients::tableInfo());
    } catch (const StorageError &) {
        return false; // each then meets the failure itself
    }
}

void DatabaseThread::runAlone(const Write &write)
{
    m_client->LimitRequests(write.limit);
    answer(write, RunRequest(*m_client, write.request));
}

void DatabaseThread::answer(const Write &write, const AnswerFrames &frames)
{
    QMetaObject::invokeMethod(
        &m_home, [reply = write.answer, frames] { reply(frames); }, Qt::QueuedConnection);
}
