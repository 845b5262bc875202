#pragma once
// The server of a server computer: its database opened in this process and served, on a thread
// of its own, to the window of this computer over a local socket that only this user can open
// and to network computers over TLS admitted by the access key.
#include "storage/remote/protocol.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <chrono>
#include <memory>

class ServerListeners;

// How long a transaction may go without a request before the server rolls it back and closes its
// connection: far longer than any write of the program takes between two of its requests.
constexpr std::chrono::seconds TransactionIdleLimit{30};
// How long a transaction may last in all, busy or not: the others' writes wait for it meanwhile.
// The program's longest, the seeding of the diagnoses or a merge through a network computer, take
// a few seconds.
constexpr std::chrono::seconds TransactionLengthLimit{60};
// How long one request of a client may run before the server stops it: the heaviest read of the
// program, the campaign's counts over a region, takes a second or two; a statement running for
// longer is a mistake or a peer's attempt to keep the server busy.
constexpr std::chrono::seconds RequestLimit{30};
// A slower machine must still finish every read of the program well within the limit.
static_assert(RequestLimit >= std::chrono::seconds(5));

class StorageServer {
public:
    struct Settings {
        QString databaseFile;
        QString localName; // of the local socket
        quint16 port = 0; // of the network listener
        QByteArray key; // the access key of network computers
        std::chrono::milliseconds transactionIdleLimit = TransactionIdleLimit;
        std::chrono::milliseconds transactionLengthLimit = TransactionLengthLimit;
        std::chrono::milliseconds requestLimit = RequestLimit;
        std::chrono::milliseconds transactionBeginWait = TransactionBeginWait; // for another's to end
    };

    // Opens the database (creating missing tables and columns) and starts listening; throws
    // StorageError when either fails, or when a server already answers on the local socket.
    explicit StorageServer(const Settings &settings);
    // Closes every connection, rolling back a transaction left open, then the database.
    ~StorageServer();

    StorageServer(const StorageServer &) = delete;
    StorageServer &operator=(const StorageServer &) = delete;

private:
    void stop();

    QThread m_thread;
    ServerListeners *m_listeners; // lives on m_thread
};

// A server of this computer's database file under the key kept beside the file. The first time a
// key is made, and stored only once the server has started with it, so that a key is never kept
// without the caller showing where it is.
struct StartedServer {
    std::unique_ptr<StorageServer> server;
    QByteArray newKey; // the key made now; empty when one was kept already
};
StartedServer StartServer(const QString &databaseFile, quint16 port);
