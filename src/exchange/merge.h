#pragma once
// The merge at the regional centre (menu "ЦОД", "Объеденить базы", N2Click): the local students,
// diagnoses and statistics are replaced by those of every acceptable unload in the import folder.
#include "exchange/unload.h"

#include <QString>

#include <functional>

struct MergeFolders {
    QString import;  // the unloads: "*.db3" files and "*.zip" archives directly in it
    QString backup;  // the archive of the local database written before anything is deleted
    QString program; // log.txt
};

struct MergeCallbacks {
    // The Yes/No question with the question icon; true only for Yes.
    std::function<bool(const QString &caption, const QString &text)> ask;
    ExchangeNotify notify;
    // After each unload read for the merge (done of total); may be empty. The storage connection
    // is closed meanwhile, so whatever runs here must not read the database.
    std::function<void(int done, int total)> progress;
};

// An unload is accepted when it holds only plain tables (no view, trigger or virtual table), the
// tables of the program's names have only the program's columns, and its Options row "Version"
// reads as at least 3.3 with a decimal comma. False for a file that is not a database of this
// program; throws ConversionError when the version is there but is not a number.
bool CheckUnloadVersion(const QString &fileName);

// Asks, extracts the archives, examines every unload (log.txt in the program folder, Windows-1251,
// CRLF), backs the local database up as "<short date>_<hh-mm-ss>_zoriva14_merge.zip", then
// replaces the examination tables by the rows of the accepted unloads, with new IDs, in one
// transaction: it commits whole or not at all, and each unload is reported merged only after the
// commit. A failure is reported as an error naming the backup archive, with the working database
// as it was. A file in the import folder that is the working database itself, or an archive that
// would be extracted over it or over a link, is refused. Answers true when the local data were
// replaced, so the caller shows the student list and reloads it; the storage connection is open
// again by then. Refused on a network computer, whose database is not in this process. Throws
// ConversionError from the examination, before anything is changed and without a log.
bool MergeDatabases(const LocalDatabase &database, const MergeFolders &folders, const MergeCallbacks &callbacks);
