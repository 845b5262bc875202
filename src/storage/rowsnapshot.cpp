/*
 * Carries one row from the database, or from a CBOR map, to a conditional UPDATE. Both sources
 * yield the same list of cells, one per table column in the table's order, and everything after
 * relies on that alignment. Filling a record converts the cells to typed values but leaves the
 * stored texts alone, so the later update still compares against what was read.
 */
#include "storage/rowsnapshot.h"

#include "storage/values.h"

#include <QCborArray>

namespace {

const QString TableKey = QStringLiteral("table");
const QString IdKey = QStringLiteral("id");
const QString CellsKey = QStringLiteral("cells");

QString selectRow(const TableInfo &table)
{
    // ID takes field 0, so column n of the table arrives as field n + 1.
    QStringList names{QStringLiteral("ID")};
    for (const ColumnInfo &column : table.columns)
        names << column.name;
    return QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(names.join(QLatin1Char(',')), table.name);
}

} // namespace

// Only the table's address is kept, so the TableInfo must outlive the snapshot.
RowSnapshot::RowSnapshot(const TableInfo &table, qint64 id, QVariantList cells)
    : m_table(&table), m_id(id), m_cells(std::move(cells))
{
}

std::optional<RowSnapshot> RowSnapshot::Read(StorageClient &client, const TableInfo &table, qint64 id)
{
    const ResultTable row = client.ExecuteList(selectRow(table), {id});
    if (row.RowCount() == 0)
        return std::nullopt;
    QVariantList cells;
    // NULL stays distinct from an empty text, since the guard in the update tells them apart.
    for (int field = 1; field < row.FieldCount(); ++field)
        cells << (row.IsNull(1, field) ? QVariant() : QVariant(row.Get(1, field)));
    return RowSnapshot(table, id, cells);
}

std::optional<RowSnapshot> RowSnapshot::FromCbor(const TableInfo &table, const QCborMap &map)
{
    // A cell count other than the table's would make Fill index past the list or leave the
    // update's placeholders and values unequal.
    const QCborArray cells = map.value(CellsKey).toArray();
    if (map.value(TableKey).toString() != table.name || !map.value(IdKey).isInteger()
        || cells.size() != table.columns.size())
        return std::nullopt;
    QVariantList values;
    for (const QCborValue &cell : cells) {
        if (!cell.isNull() && !cell.isString())
            return std::nullopt;
        values << (cell.isNull() ? QVariant() : QVariant(cell.toString()));
    }
    return RowSnapshot(table, map.value(IdKey).toInteger(), values);
}

QCborMap RowSnapshot::ToCbor() const
{
    QCborArray cells;
    for (const QVariant &cell : m_cells)
        cells.append(cell.isNull() ? QCborValue(nullptr) : QCborValue(cell.toString()));
    return QCborMap{{TableKey, m_table->name}, {IdKey, m_id}, {CellsKey, cells}};
}

void RowSnapshot::Fill(TSQLRecord &record) const
{
    record.ID = m_id;
    // A NULL cell reaches the conversion as empty text, just like an empty one.
    for (int column = 0; column < m_table->columns.size(); ++column)
        record.setValue(column, TextToValue(m_cells[column].toString().toUtf8(), m_table->columns[column].type));
}

SqlStatement RowSnapshot::GuardedUpdate(const TSQLRecord &record, const SqlStatement &condition) const
{
    QStringList sets, unchanged;
    QVariantList values, cells;
    for (int column = 0; column < m_table->columns.size(); ++column) {
        const ColumnInfo &info = m_table->columns[column];
        sets << info.name + QStringLiteral("=?");
        // IS, unlike =, also matches NULL with NULL; otherwise a row with a NULL cell could never
        // be saved.
        values << ValueToSql(record.value(column), info.type);
        // As text, the way the cell was read, and byte for byte, not by the column's collation.
        unchanged << QStringLiteral("CAST(%1 AS TEXT) COLLATE BINARY IS ?").arg(info.name);
    }
    QString where = QStringLiteral("ID=? AND ") + unchanged.join(QStringLiteral(" AND "));
    // Without the brackets, an OR in the condition would bypass the cell checks.
    if (!condition.sql.isEmpty())
        where += QStringLiteral(" AND (%1)").arg(condition.sql);
    // Values follow the order of the placeholders: for two columns, two new values, the ID, two
    // old cells, then the condition's own.
    return {QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table->name, sets.join(QLatin1Char(',')), where),
            values + QVariantList{m_id} + m_cells + condition.params, true};
}

QList<int> ChangedColumns(const TSQLRecord &before, const TSQLRecord &after)
{
    QList<int> changed;
    const TableInfo &table = before.table();
    for (int column = 0; column < table.columns.size(); ++column) {
        const ColumnType type = table.columns[column].type;
        // Compared in text form; both records must be of the same table, as the first one's
        // columns index both.
        if (ValueToText(before.value(column), type) != ValueToText(after.value(column), type))
            changed << column;
    }
    return changed;
}
