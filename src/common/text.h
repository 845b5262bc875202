#pragma once
// Text helpers shared by the printouts, the export and the form checks.
#include <QString>
#include <QStringList>

// The prefix immediately followed by the trimmed value ("кв." and " 5 " give "кв.5"), or the empty
// text when nothing is left of the value, so that a missing part leaves no bare prefix behind.
QString AddressPart(const QString &value, const QString &prefix);

// True when every character is one of "0"-"9"; true for the empty text.
bool IsDigitsOnly(const QString &text);

// The text without blanks and control characters at either end.
QString TrimControls(const QString &text);

// The texts sorted alphabetically in the user's locale, without regard to letter case, as the lists
// of МО and hospitals show them (and a stored position indexes them).
QStringList SortedCaseInsensitive(QStringList texts);
