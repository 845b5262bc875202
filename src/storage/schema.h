#pragma once
// Creation of missing tables and columns of the model; nothing is ever dropped or renamed.
#include "storage/records.h"

#include <QStringList>

class StorageClient;

// CREATE TABLE text of a model table, as the database file stores it.
QString CreateTableSql(const TableInfo &table);
// CREATE INDEX texts for the reference columns of a table.
QStringList CreateIndexSql(const TableInfo &table);
// Adds what the database lacks, inside one transaction; a failure rolls it all back. Another
// program's database (it has tables, yet none of the model's, or a model table whose ID or
// columns are declared otherwise) is refused with a StorageError before anything is written.
void CreateMissingTables(StorageClient &client);

// Removes the student rows that hold nothing at all, with their diagnoses: rows that a start of a
// student's entry wrote before anything was typed, left behind by a program that ended before
// the save or the cancel. No save ever writes such a row, so none is a student anybody entered.
void RemoveEmptyStudents(StorageClient &client);
