#pragma once
// A student typed into the form and not saved, kept in a file of the program folder, so that a
// save the server could not take, or a window closed meanwhile, loses nothing: the next start
// offers to open it again.
#include "records/diagnosisdraft.h"
#include "records/studentedit.h"

#include <QDateTime>

struct StudentDraft {
    StudentEdit edit; // a new student, or the stored one as the form had opened him
    TSQLPatients student; // as the form holds him
    DiagnosisDraft diagnoses; // a new student's
    QDateTime kept;
};

// The draft file of a program folder.
QString StudentDraftFile(const QString &programFolder);
// Writes the draft whole over the file, or leaves the old file; readable by its owner only.
// Throws StorageError naming the file when it cannot be written.
void WriteStudentDraft(const QString &path, const StudentDraft &draft);
// None when there is no file or it holds no draft.
std::optional<StudentDraft> ReadStudentDraft(const QString &path);
