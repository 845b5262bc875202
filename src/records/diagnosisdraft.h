#pragma once
// The diagnoses of a student who is still being added. They stay here, where no other computer
// sees them, and go into the database in the one write that adds the student.
#include "storage/records.h"
#include "storage/resulttable.h"
#include "storage/storageclient.h"

#include <QCborArray>

class DiagnosisDraft {
public:
    // The entries in the columns QueryDiagnoses answers; a row's ID is its place in the draft.
    ResultTable List() const;
    // The attributes of the entry with that ID; false when there is none.
    bool Load(qint64 id, TSQLPersonDiagnoses &diagnosis) const;
    // Adds the dictionary entry with the attributes; false when the draft has it already.
    bool Add(const TSQLPersonDiagnose &entry, const TSQLPersonDiagnoses &attributes);
    // Gives the entry with that ID another dictionary entry and attributes; false when there is none.
    bool Change(qint64 id, const TSQLPersonDiagnose &entry, const TSQLPersonDiagnoses &attributes);
    void Delete(qint64 id);
    bool IsEmpty() const { return m_entries.isEmpty(); }

    // The inserts that attach the entries to the student whose ID the SQL expression gives.
    QList<SqlStatement> Inserts(const QString &studentIdSql) const;

    QCborArray ToCbor() const;
    // A draft read back from ToCbor's array; entries that are not whole are left out.
    static DiagnosisDraft FromCbor(const QCborArray &array);

private:
    struct Entry {
        TSQLPersonDiagnose dictionary;
        TSQLPersonDiagnoses attributes;
    };
    bool holds(qint64 id) const { return id >= 1 && id <= m_entries.size(); }

    QList<Entry> m_entries;
};
