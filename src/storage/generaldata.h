#pragma once
// The general data of an МО (planned numbers of students, the contracted hospital, a note), kept
// as Statistic rows of that МО.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class StorageClient;

// Text of the value, "0" when absent or not set (-1); for "Comment" its text.
QString StatisticValue(StorageClient &client, const QString &name, qint64 moId);
// Stores one value of the МО; throws when a number value is not an integer.
void WriteStatistic(StorageClient &client, qint64 moId, const QString &name, const QString &text);

// Stores all values of the МО in one transaction, all or none. With replaceAll the general data of
// every МО are deleted first, in the same transaction, so a refused value loses nothing. Answers
// false when a transaction was already open (nothing done); throws when a value is wrong (nothing
// stored).
// With `seen`, the values as the user was shown them, the save is refused with WriteConflict,
// nothing stored, when another computer has stored other values for them meanwhile.
using GeneralData = QList<QPair<QString, QString>>; // name → text, in saving order
bool SaveGeneralData(StorageClient &client, qint64 moId, const GeneralData &values, bool replaceAll = false,
                     const GeneralData &seen = {});
// The values of the names as StatisticValue gives them, read in one query.
GeneralData StoredGeneralData(StorageClient &client, qint64 moId, const QStringList &names);

// Moves the students with the given IDs to the МО in one transaction; false when one was open.
bool UpdateStudentsMO(StorageClient &client, const QList<qint64> &studentIds, qint64 moId);

// The planned men and women of an МО by name; 0 and 0 when it has no Plan row.
QPair<int, int> PlanOfMO(StorageClient &client, const QString &moName);
