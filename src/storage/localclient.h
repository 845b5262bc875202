#pragma once
// The storage client of a single computer and of a server: the database file opened in-process.
#include "storage/storageclient.h"

#include <QHash>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

class LocalClient : public StorageClient {
public:
    // Opens (creating when missing) the file and brings its tables and columns up to the model.
    explicit LocalClient(const QString &databaseFile);
    ~LocalClient() override;

    ResultTable ExecuteList(const QString &sql, const QVariantList &params = {}) override;
    qint64 Execute(const QString &sql, const QVariantList &params = {}) override;
    QList<qint64> ExecuteBatch(const QList<SqlStatement> &statements) override;
    bool TransactionBegin(const TableInfo &table) override;
    void Commit() override;
    void RollBack() override;
    std::unique_ptr<StorageClient> OpenReader() override;
    std::optional<qint64> DataVersion() override;

    // Another connection to the same file, which this one has brought up to the model already.
    std::unique_ptr<LocalClient> OpenAnother() const;

    // Why an action of a statement may not run, or an empty text when it may: `action` is SQLite's
    // authorizer code, `first` and `second` its first two details (a table and a column, a pragma
    // and its value, a function's name in `second`).
    using ActionRefusal = QString (*)(int action, const char *first, const char *second);
    // From now on the SQL that callers pass may do only what `refusal` lets through: SQLite puts
    // every action of their statements to it, as they are prepared and as they run, and a
    // statement with a refused action fails with the reason it gave. The connection also turns
    // defensive, so that no SQL can write the file past SQLite. The client's own transaction
    // statements are not put to it.
    void Restrict(ActionRefusal refusal);
    // From now on each request (a list, a statement, a batch) stops once it has run for the limit
    // and fails saying so; the client's own statements (a commit, a rollback) run to their end.
    void LimitRequests(std::chrono::milliseconds limit);
    // Stops the statement under way; the one call that another thread may make while the client
    // works.
    void Interrupt();
    // Whether the statement only reads, so that a connection beside the writer may run it: it is
    // prepared as a run would prepare it, and fails as that would (a refusal, an error in the SQL).
    bool OnlyReads(const QString &sql);
    // Whether SQLite holds a transaction open on the connection: after some failures (a write
    // interrupted, a full disk) it has rolled back the caller's by itself.
    bool TransactionOpen();
    // Keeps the file's changes in a write-ahead log beside it, where readers on other connections
    // never wait for the writer, or goes back to the rollback journal that any copy of the file
    // carries. Answers whether the file now keeps the one asked for: a file whose folder cannot
    // take the log stays as it was.
    bool KeepWriteAheadLog(bool on);

private:
    class RequestClock;

    // A second client on a file that a first one has already brought up to the model.
    struct AlreadyModelled {};
    LocalClient(const QString &databaseFile, AlreadyModelled);

    void removeEmptyStudents() noexcept;
    SQLite::Statement &prepared(const QString &sql, const QVariantList &params);
    template <class Action>
    auto guarded(SQLite::Statement &statement, Action action);
    StorageError failure(const SQLite::Exception &e);
    void execRaw(const char *sql);
    int execOwn(const char *sql, char **message = nullptr) noexcept;
    void undoAfterFailure(const char *sql) noexcept;
    static int authorize(void *client, int action, const char *first, const char *second, const char *, const char *);
    static int progress(void *client);

    QString m_file;
    SQLite::Database m_db;
    std::map<QString, std::unique_ptr<SQLite::Statement>> m_statements;
    QHash<QString, bool> m_onlyReads; // of the statements asked about
    bool m_inTransaction = false;
    ActionRefusal m_refusal = nullptr;
    QString m_refused; // why the statement under way was refused
    bool m_ownStatement = false; // the client's own, which no restriction applies to
    std::chrono::milliseconds m_requestLimit{0}; // none
    std::optional<std::chrono::steady_clock::time_point> m_requestDeadline; // of the request under way
    bool m_overLimit = false; // the request under way was stopped at its limit
};
