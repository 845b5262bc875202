/*
 * Keeps an unsaved student in one CBOR map: his columns as text, his diagnoses, the time, and for
 * a student opened from the database also the snapshot of his row. Whether that snapshot is
 * present decides on reading if the draft continues as a new student or as an edit of a stored
 * one.
 */
#include "records/studentdraft.h"

#include "storage/values.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString OpenedKey = QStringLiteral("opened");
const QString StudentKey = QStringLiteral("student");
const QString DiagnosesKey = QStringLiteral("diagnoses");
const QString KeptKey = QStringLiteral("kept");
constexpr qint64 LongestDraftBytes = 1024 * 1024; // one student with his diagnoses is a few kilobytes

QCborMap studentColumns(const TSQLPatients &student)
{
    QCborMap columns;
    for (const ColumnInfo &column : student.table().columns)
        columns.insert(column.name, student.GetFieldValue(column.name));
    return columns;
}

TSQLPatients studentFrom(const QCborMap &columns)
{
    TSQLPatients student;
    const TableInfo &table = student.table();
    for (int column = 0; column < table.columns.size(); ++column)
        student.setValue(column, TextToValue(columns.value(table.columns[column].name).toString().toUtf8(),
                                             table.columns[column].type));
    return student;
}

} // namespace

QString StudentDraftFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("draft.cbor"));
}

void WriteStudentDraft(const QString &path, const StudentDraft &draft)
{
    QCborMap map{{StudentKey, studentColumns(draft.student)},
                 {DiagnosesKey, draft.diagnoses.ToCbor()},
                 {KeptKey, draft.kept.toString(Qt::ISODate)}};
    // A new student has no snapshot, and ReadStudentDraft takes the missing key to mean just that.
    if (draft.edit.Snapshot())
        map.insert(OpenedKey, draft.edit.Snapshot()->ToCbor());
    const QByteArray bytes = QCborValue(map).toCbor();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the old one only in commit, so a failure
    // at any step leaves the earlier draft in place. The permissions are narrowed before the first
    // byte is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit())
        throw StorageError(QStringLiteral("Черновик не записан в %1: %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString())
                               .toStdString());
}

std::optional<StudentDraft> ReadStudentDraft(const QString &path)
{
    QFile file(path);
    // A missing file has size 0 and fails at open. The size is checked first, so that an oversized
    // file is not read into memory.
    if (file.size() > LongestDraftBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QCborMap map = QCborValue::fromCbor(file.readAll()).toMap();
    if (!map.value(StudentKey).isMap())
        return std::nullopt;
    StudentDraft draft;
    if (map.contains(OpenedKey)) {
        std::optional<RowSnapshot> opened =
            RowSnapshot::FromCbor(TSQLPatients::tableInfo(), map.value(OpenedKey).toMap());
        // Without its snapshot an opened student would pass for a new one and be added a second
        // time, so the whole draft is refused.
        if (!opened)
            return std::nullopt;
        draft.edit = StudentEdit(*opened);
    }
    draft.student = studentFrom(map.value(StudentKey).toMap());
    // The columns do not settle the ID; it is that of the snapshot, or 0 for a new student.
    draft.student.ID = draft.edit.Id();
    draft.diagnoses = DiagnosisDraft::FromCbor(map.value(DiagnosesKey).toArray());
    draft.kept = QDateTime::fromString(map.value(KeptKey).toString(), Qt::ISODate);
    return draft;
}
