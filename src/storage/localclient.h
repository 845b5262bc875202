#pragma once
// The storage client of a single computer and of a server: the database file opened in-process.
#include "storage/storageclient.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <map>
#include <memory>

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

private:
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
    bool transactionOpen();
    static int authorize(void *client, int action, const char *first, const char *second, const char *, const char *);

    QString m_file;
    SQLite::Database m_db;
    std::map<QString, std::unique_ptr<SQLite::Statement>> m_statements;
    bool m_inTransaction = false;
    ActionRefusal m_refusal = nullptr;
    QString m_refused; // why the statement under way was refused
    bool m_ownStatement = false; // the client's own, which no restriction applies to
};
