/*
 * Builds the SQL for records from their TableInfo and turns result rows back into records.
 * Everything ends in Execute, ExecuteList or ExecuteBatch, which do the actual database work.
 * Reads go through selectSql and FillFromRow, writes through insertStatement and updateStatement.
 * The batch calls only collect such statements in m_batch between BatchStart and BatchSend or
 * BatchAbort, with m_batchPending marking an open batch.
 */
#include "storage/storageclient.h"

#include "storage/values.h"

namespace {

QString columnList(const TableInfo &table)
{
    QStringList names{QStringLiteral("ID")};
    for (const ColumnInfo &c : table.columns)
        names << c.name;
    return names.join(QLatin1Char(','));
}

QString selectSql(const QString &columns, const TableInfo &table, const QString &where)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, table.name);
    // The condition is appended rather than passed through arg, so a "%1" inside it is left alone.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QString selectAll(const TableInfo &table, const QString &where)
{
    return selectSql(columnList(table), table, where);
}

// Values come in the order of table.columns; both statement builders list the columns in that same
// order, which is what pairs each "?" with its value.
QVariantList boundValues(const TSQLRecord &record)
{
    QVariantList values;
    const TableInfo &table = record.table();
    for (int i = 0; i < table.columns.size(); ++i)
        values << ValueToSql(record.value(i), table.columns[i].type);
    return values;
}

} // namespace

// For a table T with columns A and B, a record with ID 0 gives "INSERT INTO T (A,B) VALUES (?,?)"
// and leaves the ID to the database. With ID 7 it gives "(ID,A,B)" and 7 is bound first.
SqlStatement StorageClient::insertStatement(const TSQLRecord &record)
{
    const TableInfo &table = record.table();
    QStringList names, marks;
    QVariantList params = boundValues(record);
    if (record.ID != 0) { // a record that brings its own ID keeps it
        names << QStringLiteral("ID");
        marks << QStringLiteral("?");
        params.prepend(record.ID);
    }
    for (const ColumnInfo &c : table.columns) {
        names << c.name;
        marks << QStringLiteral("?");
    }
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            params};
}

SqlStatement StorageClient::updateStatement(const TSQLRecord &record)
{
    const TableInfo &table = record.table();
    QStringList sets;
    for (const ColumnInfo &c : table.columns)
        sets << c.name + QStringLiteral("=?");
    QVariantList params = boundValues(record);
    // The ID goes last because its "?" in the WHERE follows those of the SET list.
    params << record.ID;
    return {QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(table.name, sets.join(QLatin1Char(','))), params};
}

void StorageClient::Add(TSQLRecord &record)
{
    const SqlStatement insert = insertStatement(record);
    record.ID = Execute(insert.sql, insert.params);
}

void StorageClient::Update(const TSQLRecord &record)
{
    const SqlStatement update = updateStatement(record);
    Execute(update.sql, update.params);
}

// Clears the references before removing the row: every Reference column of the model that points
// to this table is set to 0 where it held the id, so no row keeps pointing at a deleted one. A new
// Reference column in the model is covered without a change here.
QList<SqlStatement> StorageClient::DeleteStatements(const TableInfo &table, qint64 id)
{
    QList<SqlStatement> statements;
    for (const TableInfo *other : CreateModel())
        for (const ColumnInfo &c : other->columns)
            if (c.type == ColumnType::Reference && c.references == table.name)
                statements.append({QStringLiteral("UPDATE %1 SET %2=0 WHERE %2=?").arg(other->name, c.name), {id}});
    statements.append({QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(table.name), {id}});
    return statements;
}

void StorageClient::Delete(const TableInfo &table, qint64 id)
{
    ExecuteBatch(DeleteStatements(table, id));
}

bool StorageClient::Retrieve(qint64 id, TSQLRecord &record)
{
    return Retrieve(QStringLiteral("ID=?"), record, {id});
}

bool StorageClient::Retrieve(const QString &where, TSQLRecord &record, const QVariantList &params)
{
    const ResultTable rows = ExecuteList(selectAll(record.table(), where) + QStringLiteral(" LIMIT 1"), params);
    if (rows.RowCount() == 0) {
        // ID 0 marks the record as not found; its other fields keep what they held before the
        // call.
        record.ID = 0;
        return false;
    }
    FillFromRow(rows, 1, record);
    return true;
}

ResultTable StorageClient::List(const TableInfo &table, const QString &columns, const QString &where,
                                const QVariantList &params)
{
    return ExecuteList(selectSql(columns, table, where), params);
}

// The query runs here in full and the cursor walks the finished table, so writes made during the
// walk do not show up in it.
StorageClient::Cursor StorageClient::FillPrepare(const TableInfo &table, const QString &where,
                                                 const QVariantList &params)
{
    return Cursor(ExecuteList(selectAll(table, where), params));
}

bool StorageClient::Cursor::FillOne(TSQLRecord &record)
{
    if (m_row >= m_table.RowCount())
        return false;
    // The counter is raised before the read because row 0 holds the column names. At the end of
    // the rows the record is left untouched.
    FillFromRow(m_table, ++m_row, record);
    return true;
}

// Matches columns by name, not by position, so the query may list them in any order. Result
// columns the record does not know are ignored, and record fields the result lacks keep their
// values. The ID alone is reset first, so a result without it leaves 0 rather than the ID of an
// earlier row.
void StorageClient::FillFromRow(const ResultTable &table, int row, TSQLRecord &record)
{
    const TableInfo &info = record.table();
    record.ID = 0;
    for (int field = 0; field < table.FieldCount(); ++field) {
        const QString name = table.Get(0, field);
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
            record.ID = table.GetInt(row, field);
            continue;
        }
        const int column = info.indexOf(name);
        if (column >= 0)
            record.setValue(column, TextToValue(table.GetUtf8(row, field), info.columns[column].type));
    }
}

bool StorageClient::BatchStart(const TableInfo &)
{
    if (m_batchPending)
        return false;
    m_batchPending = true;
    m_batch.clear();
    return true;
}

void StorageClient::BatchAdd(const TSQLRecord &record)
{
    // The statement holds the values themselves, so the record may be destroyed or reused before
    // the batch is sent. Its ID is not updated, unlike in Add.
    m_batch.append(insertStatement(record));
}

void StorageClient::BatchUpdate(const TSQLRecord &record)
{
    m_batch.append(updateStatement(record));
}

QList<qint64> StorageClient::BatchSend()
{
    // The batch is emptied and closed before it runs, so a failure in ExecuteBatch does not block
    // the next BatchStart.
    const QList<SqlStatement> statements = std::exchange(m_batch, {});
    m_batchPending = false;
    return ExecuteBatch(statements);
}

void StorageClient::BatchAbort()
{
    m_batch.clear();
    m_batchPending = false;
}

bool StorageClient::ManyAdd(TSQLPersonDiagnoses &pivot, qint64 source, qint64 dest, bool noDuplicates)
{
    if (noDuplicates) {
        const ResultTable existing = ExecuteList(
            QStringLiteral("SELECT ID FROM PersonDiagnoses WHERE Source=? AND Dest=? LIMIT 1"), {source, dest});
        if (existing.RowCount() > 0)
            return false;
    }
    // A pivot used for an earlier link still carries that link's ID, and insertStatement would
    // insert it again; 0 asks for a new one.
    pivot.ID = 0;
    pivot.Source = source;
    pivot.Dest = dest;
    Add(pivot);
    return true;
}

// A link stored twice, which ManyAdd allows without noDuplicates, appears twice in the answer.
QList<qint64> StorageClient::DestGet(qint64 source)
{
    const ResultTable rows = ExecuteList(QStringLiteral("SELECT Dest FROM PersonDiagnoses WHERE Source=?"), {source});
    QList<qint64> dests;
    for (int row = 1; row <= rows.RowCount(); ++row)
        dests << rows.GetInt(row, 0);
    return dests;
}
