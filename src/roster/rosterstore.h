#pragma once
// The roster as the window and the forms see it: who is expected, who came, who is still missing.
#include "storage/records.h"
#include "storage/resulttable.h"
#include "storage/storageclient.h"

#include <QList>

// Entries not yet examined whose surname begins with the prefix (case and Ё ignored), in
// alphabetical order, at most `limit` of them.
QList<TSQLRosters> FindRosterEntries(StorageClient &storage, const QString &surnamePrefix, int limit);
// The statement that links an entry to the student examined from it; the window runs it in the
// same batch as the student's save.
SqlStatement RosterLinkStatement(qint64 rosterId, qint64 patientId);
// The same link to the student whose ID the SQL expression gives, for the write that adds him.
SqlStatement RosterLinkStatement(qint64 rosterId, const QString &patientIdSql);

struct RosterCountRow {
    QString institution;
    int course = 0;
    int expected = 0; // entries of the roster
    int examined = 0; // of them linked to a student
    int missing() const { return expected - examined; }
};
// Counts per institution and course, in alphabetical order of institution, then by course.
QList<RosterCountRow> RosterCounts(StorageClient &storage);

// Entries still missing, of one institution (empty: every one) and course (0: every one), with
// the columns ID, Fam, Im, Ot, Dr, Sex, UZ, Kurs, SPSer, SPNum, SPComp, SourceFile.
ResultTable MissingStudents(StorageClient &storage, const QString &institution = {}, int course = 0);
// The missing students as a workbook for the institution; written whole or not at all, throws
// std::runtime_error with the Russian reason.
void ExportMissingStudents(const ResultTable &missing, const QString &xlsxPath);
