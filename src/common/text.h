#pragma once
// Text helpers shared by the printouts, the export and the form checks.
#include <QString>

// The prefix immediately followed by the trimmed value ("кв." and " 5 " give "кв.5"), or the empty
// text when nothing is left of the value, so that a missing part leaves no bare prefix behind.
QString AddressPart(const QString &value, const QString &prefix);

// True when every character is one of "0"-"9"; true for the empty text.
bool IsDigitsOnly(const QString &text);

// The text without blanks and control characters at either end.
QString TrimControls(const QString &text);
