#pragma once
// One connection of the server's database on a thread of its own. Its jobs run one after another
// in the order they were given, away from the server's thread, which meanwhile goes on taking and
// answering the other clients' requests; each job then hands what it found back to the thread that
// made this object.
#include "storage/localclient.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class DatabaseThread {
public:
    using Open = std::function<std::unique_ptr<LocalClient>()>;
    // Runs on the connection's thread; the function it answers runs afterwards on the home thread.
    using Job = std::function<std::function<void()>(LocalClient &)>;

    // Opens the connection on the new thread; throws StorageError when it does not open.
    explicit DatabaseThread(const Open &open);
    // Stops the job under way and skips those still waiting, whose callers are gone by now; the
    // connection closes on its thread, rolling back a transaction left open.
    ~DatabaseThread();

    DatabaseThread(const DatabaseThread &) = delete;
    DatabaseThread &operator=(const DatabaseThread &) = delete;

    void Run(Job job);

private:
    QThread m_thread;
    QObject m_worker; // lives on m_thread
    QObject m_home; // receives what the jobs hand back
    std::unique_ptr<LocalClient> m_client; // used on m_thread alone
    std::atomic<bool> m_stopping = false;
};
