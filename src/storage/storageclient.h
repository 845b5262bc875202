#pragma once
// The one way every part of the program reads and writes the database. Record operations are built
// here on a few SQL primitives, which a local client runs in-process and a remote one sends to a
// server; user input reaches SQL only as bound values.
#include "storage/records.h"
#include "storage/resulttable.h"

#include <QVariantList>
#include <memory>
#include <optional>
#include <stdexcept>

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A batch refused because a row it was to write is no longer as the caller read it: another
// computer changed or deleted it meanwhile. Nothing of the batch was written.
class WriteConflict : public StorageError {
public:
    using StorageError::StorageError;
};

struct SqlStatement {
    QString sql;
    QVariantList params;
    // A write that must change a row: when it changes none (its WHERE found the row no longer as it
    // was read), the whole batch is undone and refused with WriteConflict.
    bool mustChange = false;
};

class StorageClient {
public:
    virtual ~StorageClient() = default;

    // --- primitives ---
    virtual ResultTable ExecuteList(const QString &sql, const QVariantList &params = {}) = 0;
    // Runs one statement; answers the row id of the last insert.
    virtual qint64 Execute(const QString &sql, const QVariantList &params = {}) = 0;
    // Runs the statements in order, all or none; answers the row ids of the inserts among them.
    virtual QList<qint64> ExecuteBatch(const QList<SqlStatement> &statements) = 0;
    // False when a transaction is already open, on this client or on another connection to the
    // database; the caller then skips its whole write.
    virtual bool TransactionBegin(const TableInfo &table) = 0;
    virtual void Commit() = 0;
    virtual void RollBack() = 0;

    // Another client on the same database, to read beside this one on another thread; nothing
    // where there can be none (a network computer's requests go one at a time anyway).
    virtual std::unique_ptr<StorageClient> OpenReader() { return nullptr; }

    // A number that changes whenever the database is written, by this client or any other, so
    // that a list read earlier can tell it is no longer current. None while the client has no
    // open connection: asking never waits for a server to be reached.
    virtual std::optional<qint64> DataVersion() = 0;

    // --- record operations ---
    void Add(TSQLRecord &record);
    void Update(const TSQLRecord &record);
    // Removes the row; rows that reference it (a student's diagnoses) get 0 in their reference.
    void Delete(const TableInfo &table, qint64 id);
    bool Retrieve(qint64 id, TSQLRecord &record);
    // First row matching the WHERE text, '?' bound to params; the record's ID is 0 when none matches.
    bool Retrieve(const QString &where, TSQLRecord &record, const QVariantList &params = {});
    ResultTable List(const TableInfo &table, const QString &columns, const QString &where = {},
                     const QVariantList &params = {});

    // Iteration over the rows of a table matching a WHERE text.
    class Cursor {
    public:
        explicit Cursor(ResultTable table) : m_table(std::move(table)) {}
        bool FillOne(TSQLRecord &record);
        int Count() const { return m_table.RowCount(); }

    private:
        ResultTable m_table;
        int m_row = 0;
    };
    Cursor FillPrepare(const TableInfo &table, const QString &where = {}, const QVariantList &params = {});

    // Queued writes sent together; BatchStart answers false while another batch is pending.
    bool BatchStart(const TableInfo &table);
    void BatchAdd(const TSQLRecord &record);
    void BatchUpdate(const TSQLRecord &record);
    QList<qint64> BatchSend();
    void BatchAbort();

    // Adds the pivot row for source → dest with the pivot's attributes; nothing when the pair exists
    // and noDuplicates is set. Answers whether a row was added.
    bool ManyAdd(TSQLPersonDiagnoses &pivot, qint64 source, qint64 dest, bool noDuplicates);
    QList<qint64> DestGet(qint64 source);

    static void FillFromRow(const ResultTable &table, int row, TSQLRecord &record);
    // The statement Add runs, for a caller that sends it in one batch with others.
    static SqlStatement InsertStatement(const TSQLRecord &record) { return insertStatement(record); }
    // The statement Update runs, for a caller that sends it in one batch with others.
    static SqlStatement UpdateStatement(const TSQLRecord &record) { return updateStatement(record); }
    // The statements Delete runs, for a caller that sends them in one batch with others.
    static QList<SqlStatement> DeleteStatements(const TableInfo &table, qint64 id);

private:
    static SqlStatement insertStatement(const TSQLRecord &record);
    static SqlStatement updateStatement(const TSQLRecord &record);

    bool m_batchPending = false;
    QList<SqlStatement> m_batch;
};
