#pragma once
// One unload as the merge reads it: a database that comes from outside, opened read-only, with
// nothing its schema names allowed to run with the program's rights.
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

namespace SQLite {
class Database;
}

// Why an unload is not merged; None when it may be.
enum class UnloadRefusal { None, OldVersion, NoVersion, NotProgramDatabase, DamagedDatabase, WrongValue };

struct UnloadCheck {
    UnloadRefusal refusal = UnloadRefusal::None;
    // The МО whose students or statistics it holds (the MO column of Patients and of Statistic,
    // 0 being no МО), ascending, and their names from its own MO table (empty where it has none).
    QList<int> mo;
    QStringList moNames;
    QString wrongValue; // for WrongValue: which value, and what it should be, in Russian
};

// An unload may be merged when it holds only plain tables (no view, trigger or virtual table),
// the tables of the program's names have only the program's columns, its rows read, and its
// Options row "Version" is a text that reads as at least 3.3 with a decimal comma. Every value the
// merge goes by must be what it claims (WrongValue otherwise): the IDs of students and of МО, the
// MO of students and statistics, the Source and Dest of diagnoses are integers in their range
// (NULL, read as 0, where an older file may have it), and each MO but 0 names a row of the
// unload's MO table. Throws ConversionError when the version is a text but not a number.
UnloadCheck CheckUnload(const QString &fileName);

// Whether CheckUnload finds nothing against the file.
bool CheckUnloadVersion(const QString &fileName);

// The URI that opens the file read-only, every character of its name a plain character of the path.
std::string ReadOnlyUri(const QString &file);

// Keeps the views, triggers and functions an unload's schema names from running with the
// program's rights on this connection.
void DistrustSchemas(SQLite::Database &db);
