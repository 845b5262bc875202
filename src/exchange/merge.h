#pragma once
// The merge at the regional centre (menu "ЦОД", "Объеденить базы", N2Click): the local students,
// diagnoses and statistics are replaced by those of every acceptable unload in the import folder.
#include "exchange/unload.h"
#include "exchange/unloadcheck.h"

#include <QString>

#include <functional>

struct MergeFolders {
    QString import; // the unloads: "*.db3" files and "*.zip" archives directly in it
    QString backup; // the archive of the local database written before anything is deleted
    QString program; // log.txt
};

struct MergeCallbacks {
    // The Yes/No question with the question icon; true only for Yes.
    std::function<bool(const QString &caption, const QString &text)> ask;
    ExchangeNotify notify;
    // After each unload read for the merge (done of total); may be empty. The storage connection
    // is closed meanwhile, so whatever runs here must not read the database.
    std::function<void(int done, int total)> progress;
    // How many files a list in the question or in the closing message names before "и ещё N".
    int listedFiles = 10;
};

// Judges every unload and archive of the import folder (MergePlan), then asks with the files to
// merge and those left out, with why. On Yes puts the extracted archives beside them, backs the
// local database up as "<short date>_<hh-mm-ss>_zoriva14_merge.zip", and replaces the examination
// tables by the rows of the merged unloads, with new IDs, in one transaction: it commits whole or
// not at all. It ends with one message, an error when a file was left out or the merge failed:
// the summary (files merged and left out, students and diagnoses merged, the backup archive, or
// the failure naming the backup archive with the working database as it was), then the files
// left out with their reasons. log.txt in the program folder (Windows-1251, CRLF) has a line per
// file judged and the summary last; it is replaced whole, and a log that cannot be written is
// named at the end of the message, which is then an error. Answers true when the local data were replaced, so the
// caller shows the student list and reloads it; the storage connection is open again by then. Refused on a network
// computer, whose database is not in this process. Throws ConversionError from the judging, before the question,
// anything is changed and a log written.
bool MergeDatabases(const LocalDatabase &database, const MergeFolders &folders, const MergeCallbacks &callbacks);
