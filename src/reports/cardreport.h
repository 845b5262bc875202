#pragma once
// The two printouts of one student: the examination card and the anamnesis questionnaire. Their
// providers read the student afresh at each request, so a printout always shows the stored record.
#include "reports/reportdata.h"

#include <QDateTime>

class ResultTable;
class StorageClient;
class TSQLPatients;

inline const QString CardTemplate = QStringLiteral(":/reports/card.html");
inline const QString AnketaTemplate = QStringLiteral(":/reports/anketa.html");

// Shown instead of a printout when the student list has nobody to print.
inline const QString NoStudentsMessage = QStringLiteral("Добавьте подростков");

// False for a student list that is not loaded or has no rows.
bool CanPrintStudent(const ResultTable *studentList);

// "дата не указана" for no date, "ошибка распознавания даты" for a date that is not valid, otherwise
// the date in the short format of the user's locale.
QString DateText(const QDateTime &date);

// The home address as the printouts write it: the town, settlement, street, house and flat that are
// filled in, joined by a comma and a blank ("ЗАРЕЧЕНСК, ул. ЛЕНИНА, д. 5, кв. 12").
QString HomeAddress(const TSQLPatients &student);

// The stored answer string as the printed questionnaire lists it, one line per position with HTML
// tags: headings bold, the answers "Нет" and "Никогда" in italics, other answers bold in maroon.
// The short form leaves out every line answered "Н" or without an answer, headings included.
QString QuestionnaireText(const QString &answers, bool shortForm);

// The printout's title followed by the student's surname and initials ("Карта диспансеризации студентов -
// Петрова А. С."), so that the exports of two students' printouts are proposed under different names.
// A student who is not stored leaves the title as it is.
QString StudentReportTitle(StorageClient &client, qint64 studentId, const QString &title);

// Dataset "card" for the student with the ID (none answers nothing). Besides the values it answers
// the visibility of its blocks: the examination lines for a student who passed, mDontPass otherwise.
ReportDataset udsCardGetValue(StorageClient &client, qint64 studentId);
// Dataset "anketa"; shortAnketa is the check mark of "Сокращенный вывод анкеты".
ReportDataset udsAnketaGetValue(StorageClient &client, qint64 studentId, bool shortAnketa);
