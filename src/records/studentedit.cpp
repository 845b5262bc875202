/*
 * Saves a student in a single batch, as a guarded update of the opened row or as an insert, and
 * helps to sort out a refused update. ExamineConflict then compares three states of the row: as
 * opened, as it is now, and as the user has it. TakeChanges carries the changes of one side over
 * to another record.
 */
#include "records/studentedit.h"

namespace {

int insertsAmong(const QList<SqlStatement> &statements)
{
    // Goes by the start of the text, so an insert in `before` must begin with the word INSERT,
    // with no space ahead of it.
    return int(std::count_if(statements.begin(), statements.end(), [](const SqlStatement &s) {
        return s.sql.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive);
    }));
}

} // namespace

TSQLPatients StudentEdit::Opened() const
{
    TSQLPatients student;
    if (m_opened)
        m_opened->Fill(student);
    return student;
}

qint64 StudentEdit::Save(StorageClient &client, const TSQLPatients &student, const QList<SqlStatement> &before,
                         const QList<SqlStatement> &after, const SqlStatement &condition) const
{
    if (m_opened) {
        client.ExecuteBatch(before + QList<SqlStatement>{m_opened->GuardedUpdate(student, condition)} + after);
        return m_opened->Id();
    }
    TSQLPatients added = student;
    added.ID = 0; // the database gives the ID
    const QList<qint64> ids =
        client.ExecuteBatch(before + QList<SqlStatement>{StorageClient::InsertStatement(added)} + after);
    // The IDs come in the order of the inserts: with two inserts in `before`, the student's own is
    // ids[2]. Inserts in `after` come later and do not shift it.
    const int own = insertsAmong(before);
    if (ids.size() <= own)
        throw StorageError("База данных не добавила запись студента");
    return ids[own];
}

StudentConflict ExamineConflict(StorageClient &client, const StudentEdit &edit, const TSQLPatients &mine)
{
    StudentConflict conflict;
    conflict.current = RowSnapshot::Read(client, TSQLPatients::tableInfo(), edit.Id());
    if (!conflict.current)
        return conflict;
    conflict.current->Fill(conflict.theirs);
    const TSQLPatients opened = edit.Opened();
    conflict.theirChanges = ChangedColumns(opened, conflict.theirs);
    const QList<int> mineChanged = ChangedColumns(opened, mine);
    const QList<int> differing = ChangedColumns(mine, conflict.theirs);
    // If the form opened "A" and the row now holds "B", the user's "C" is a clash, but "B" typed
    // by the user as well is not.
    for (int column : conflict.theirChanges)
        if (mineChanged.contains(column) && differing.contains(column))
            conflict.clashes << column;
    return conflict;
}

void TakeChanges(const TSQLRecord &base, const TSQLRecord &changed, TSQLRecord &into)
{
    // Columns equal in `base` and `changed` are skipped, so `into` keeps its own values there.
    for (int column : ChangedColumns(base, changed))
        into.setValue(column, changed.value(column));
}
