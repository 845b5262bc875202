#pragma once
// One connection of the server's database on a thread of its own. Its jobs run one after another
// in the order they were given, away from the server's thread, which meanwhile goes on taking and
// answering the other clients' requests; each job then hands what it found back to the thread that
// made this object. Clients' writes outside any transaction, queued side by side, share one commit:
// a commit waits for the disk, and twenty computers saving at once would otherwise wait for twenty
// of them in a row.
#include "storage/localclient.h"
#include "storage/remote/protocol.h"

#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <variant>

class DatabaseThread {
public:
    using Open = std::function<std::unique_ptr<LocalClient>()>;
    // Runs on the connection's thread; the function it answers runs afterwards on the home thread.
    using Job = std::function<std::function<void()>(LocalClient &)>;
    // A client's write outside any transaction, answered on the home thread once it is committed
    // or has failed. Each is all or nothing on its own, as if it had been committed alone.
    struct Write {
        RemoteRequest request;
        std::chrono::milliseconds limit;
        std::function<void(const AnswerFrames &)> answer;
    };

    // Opens the connection on the new thread; throws StorageError when it does not open.
    explicit DatabaseThread(const Open &open);
    // Stops the job under way and skips those still waiting, whose callers are gone by now; the
    // connection closes on its thread, rolling back a transaction left open.
    ~DatabaseThread();

    DatabaseThread(const DatabaseThread &) = delete;
    DatabaseThread &operator=(const DatabaseThread &) = delete;

    void Run(Job job);
    void Run(Write write);

private:
    using Task = std::variant<Job, Write>;

    void work(const Open &open, std::promise<QString> &opened);
    std::vector<Write> takeWrites(Write first);
    void runWrites(const std::vector<Write> &writes);
    bool beginShared();
    void runAlone(const Write &write);
    void answer(const Write &write, const AnswerFrames &frames);

    QObject m_home; // receives what the jobs hand back
    std::unique_ptr<LocalClient> m_client; // used on the connection's thread alone
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};
