#pragma once
// Creation of missing tables and columns of the model; nothing is ever dropped or renamed.
#include "storage/records.h"
#include "storage/storageclient.h"

#include <QStringList>

// CREATE TABLE text of a model table, as the database file stores it.
QString CreateTableSql(const TableInfo &table);
// CREATE INDEX texts for the reference columns of a table.
QStringList CreateIndexSql(const TableInfo &table);
// A database that is another program's file: it has tables, yet none of the model's, or a model
// table whose ID or columns are declared otherwise.
class ForeignDatabaseError : public StorageError {
public:
    explicit ForeignDatabaseError(const QString &reason);
};

// Adds what the database lacks, inside one transaction; a failure rolls it all back. Another
// program's database is refused with ForeignDatabaseError before anything is written to it.
void CreateMissingTables(StorageClient &client);
