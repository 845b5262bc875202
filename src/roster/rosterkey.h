#pragma once
// When two records are one student: the same surname, name, patronymic and date of birth, whatever
// the case and Ё written as Е, or the same policy number.
#include <QDate>
#include <QString>

// The person's key; empty without a surname or a date of birth, which match nobody.
QString PersonKey(const QString &fam, const QString &im, const QString &ot, const QDate &dr);
// The policy's key: its digits and letters without spaces; empty for no policy.
QString PolicyKey(const QString &number);
