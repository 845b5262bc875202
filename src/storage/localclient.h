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

private:
    // A second client on a file that a first one has already brought up to the model.
    struct AlreadyModelled {};
    LocalClient(const QString &databaseFile, AlreadyModelled);

    SQLite::Statement &prepared(const QString &sql, const QVariantList &params);
    void execRaw(const char *sql);
    void undoAfterFailure(const char *sql) noexcept;
    bool transactionOpen();

    QString m_file;
    SQLite::Database m_db;
    std::map<QString, std::unique_ptr<SQLite::Statement>> m_statements;
    bool m_inTransaction = false;
};
