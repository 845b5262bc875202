#pragma once
// A row as it was read, cell for cell. A save writes over it only while the row still holds those
// cells, so that what another computer wrote meanwhile is never overwritten unseen; comparing the
// cells as text, without the columns' collations, tells even a change of letter case.
#include "storage/storageclient.h"

#include <QCborMap>
#include <optional>

class RowSnapshot {
public:
    // The row of the table with this ID as it is now; none when there is no such row.
    static std::optional<RowSnapshot> Read(StorageClient &client, const TableInfo &table, qint64 id);
    // A snapshot kept in a file; none when the map is not one of this table.
    static std::optional<RowSnapshot> FromCbor(const TableInfo &table, const QCborMap &map);
    QCborMap ToCbor() const;

    qint64 Id() const { return m_id; }
    // The record as the row held it.
    void Fill(TSQLRecord &record) const;
    // The update that writes every column of the record into this row, but only while the row
    // still holds the cells read here and the extra condition (SQL with its values) holds; a batch
    // holding it is otherwise refused with WriteConflict.
    SqlStatement GuardedUpdate(const TSQLRecord &record, const SqlStatement &condition = {}) const;

private:
    RowSnapshot(const TableInfo &table, qint64 id, QVariantList cells);

    const TableInfo *m_table;
    qint64 m_id;
    QVariantList m_cells; // each column's text as read, a null QVariant for NULL
};

// Columns (indexes into the table's columns) whose values differ between two records of a table.
QList<int> ChangedColumns(const TSQLRecord &before, const TSQLRecord &after);
