#pragma once
// Students entered twice: pairs of rows of the student table that are probably one student, by
// the same rules as the roster's duplicates.
#include <QList>
#include <QString>

class ResultTable;
class StorageClient;

struct DuplicatePair {
    qint64 first = 0; // the lower ID
    qint64 second = 0; // the higher ID
    QString rule; // "ФИО и дата рождения" or "номер полиса"
};

// Every pair once, ordered by the first ID, then the second.
QList<DuplicatePair> FindProbableDuplicates(StorageClient &storage);
// Both rows of each pair side by side (ID, surname, name, patronymic, date of birth, policy,
// institution, course, examination date), as a workbook; written whole or not at all, throws
// std::runtime_error with the Russian reason.
void ExportDuplicatePairs(StorageClient &storage, const QList<DuplicatePair> &pairs, const QString &xlsxPath);

// The students of the pairs, in the order of their IDs, with the columns ID, Fam, Im, Ot, Dr,
// Policy (series and number), UZ, Kurs, DateObsl.
ResultTable DuplicateStudents(StorageClient &storage, const QList<DuplicatePair> &pairs);
