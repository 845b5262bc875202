#pragma once
// The dictionaries of a new database, filled from the seed files MO.csv, Plan.csv and MKB10.csv.
#include <QStringList>

class StorageClient;

// Each reads its whole file first (a missing or unreadable file throws SeedFileError before
// anything is written), then adds the lines whose key is not stored yet, in file order, in one
// transaction and one batch; a malformed line rolls the whole file back without a message.
void SetMO(StorageClient &client, bool update, const QString &seedFolder);
// In update mode line n overwrites the Plan row with ID n; no row is added.
void SetPlan(StorageClient &client, bool update, const QString &seedFolder);
void CreateDiagnoses(StorageClient &client, const QString &seedFolder);

// The three dictionaries in their order, as a new database is seeded.
void SeedDictionaries(StorageClient &client, const QString &seedFolder);
// Seeds the dictionaries that are still empty, so that an installation whose first start stopped
// at a missing seed file gets them at a later start. A seed file still missing then stops
// nothing: the answer holds a warning for each dictionary left empty.
QStringList SeedEmptyDictionaries(StorageClient &client, const QString &seedFolder);
