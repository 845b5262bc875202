#pragma once
// The student list as an Excel workbook: one row per student under the program's own headings,
// for readers who keep the list in a spreadsheet.
#include <QString>

#include <functional>

class StorageClient;

// The workbook's name in the export folder; a click on the success notification opens it.
inline const QString StudentListWorkbookName = QStringLiteral("Итог.xlsx");

enum class ExportNoticeKind { Information, Error };

// What the window shows after an export.
struct ExportResult {
    QString path; // the workbook written; empty when none was
    QString notice; // the notification's text
    ExportNoticeKind kind = ExportNoticeKind::Information; // the notification's kind

    // A click on the notification opens the workbook written.
    bool openWorkbook() const { return !path.isEmpty(); }
};

// Called with the students written so far and the number of students in all.
using ExportProgress = std::function<void(int done, int total)>;

// Writes every student, in the order of their IDs, to the workbook `path`, replacing an older file
// only once the new one is whole, so that the result's success is true when told; with mergeDates
// a run of equal consecutive examination dates of a row shares one cell. Writes nothing when the
// database holds no student. A failed read of the database throws StorageError.
ExportResult ExportStudentListTo(StorageClient &storage, const QString &path, bool mergeDates,
                                 const ExportProgress &progress = {});
// The same into the export folder's StudentListWorkbookName, the folder made when missing.
ExportResult ExportStudentList(StorageClient &storage, const QString &exportFolder, bool mergeDates,
                               const ExportProgress &progress = {});
