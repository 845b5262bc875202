#pragma once
// The student the examination form works on. A new one exists only in the form until the save
// that completes him adds his row and his diagnoses in one write, so that no other computer lists,
// opens, counts, prints or unloads him half made, and a program killed meanwhile leaves nothing
// behind. An opened one is written only over his row as the form read it: a save that finds the
// row changed or gone is refused, and nothing of it is written.
#include "storage/rowsnapshot.h"

// SQL that gives, inside the write of a new student's save, the ID just given to him: a new row
// gets an ID above all others, and the write is one transaction.
inline const QString NewStudentIdSql = QStringLiteral("(SELECT max(ID) FROM Patients)");

class StudentEdit {
public:
    StudentEdit() = default; // a new student
    explicit StudentEdit(RowSnapshot opened) : m_opened(std::move(opened)) {}

    bool IsNew() const { return !m_opened; }
    qint64 Id() const { return m_opened ? m_opened->Id() : 0; }
    const std::optional<RowSnapshot> &Snapshot() const { return m_opened; }
    // The student as the form opened him; a new record for a new student.
    TSQLPatients Opened() const;

    // The save's one write: the statements before, the student's row (added for a new student;
    // for an opened one written only while it is as opened and the condition holds), the
    // statements after, in which NewStudentIdSql names a new student's ID. Answers his ID.
    // Throws WriteConflict when the row is not as opened, StorageError when the write fails.
    qint64 Save(StorageClient &client, const TSQLPatients &student, const QList<SqlStatement> &before,
                const QList<SqlStatement> &after, const SqlStatement &condition = {}) const;

private:
    std::optional<RowSnapshot> m_opened;
};

// What a refused save finds in the database.
struct StudentConflict {
    std::optional<RowSnapshot> current; // none: the student was deleted
    TSQLPatients theirs; // his row as it is now
    QList<int> theirChanges; // columns changed on another computer since the form opened him
    QList<int> clashes; // those of them that the user changed too, to another value
};
StudentConflict ExamineConflict(StorageClient &client, const StudentEdit &edit, const TSQLPatients &mine);

// Copies into `into` the columns that `changed` holds otherwise than `base`.
void TakeChanges(const TSQLRecord &base, const TSQLRecord &changed, TSQLRecord &into);
