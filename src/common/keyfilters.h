#pragma once
// Key filters of the name, number, blood-pressure and ICD-10 code fields. A filter answers by
// changing the key it is given; QChar(0) means the key is swallowed.
#include <QString>

// Backspace, Tab and Enter: editing and leaving a field is never refused.
inline const QString AlwaysAllowedKeys = QStringLiteral("\b\t\r");
inline const QString RussianLetters = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁ");
inline const QString Digits = QStringLiteral("0123456789");
// "Б" and "Ю" lie on the keys of "," and "." in the Russian layout.
inline const QString DecimalKeys = QStringLiteral(",./БЮ");

// Upper-cases the key; lets AlwaysAllowedKeys pass; a key of `replaced` becomes `replaceWith`
// (unless that is QChar(0)) and is swallowed when `existing` already holds it; any other key
// passes only when `allowed` holds it.
void FilterKey(QChar &key, const QString &allowed, const QString &replaced, const QString &existing, QChar replaceWith);

// Names: Russian letters in upper case, any number of spaces and hyphens.
void RusLetterCheck(QChar &key);
// Blood pressure: digits and any number of "/".
void ArtDavlKeyCheck(QChar &key);
// Mass and height: digits and one decimal separator, which every key of DecimalKeys types.
void NumberCheck(QChar &key, const QString &existing, QChar decimalSeparator);

// ICD-10 code: with the field's upper case and its limit of 5 characters, this admits codes of
// the form letter, two digits, ".", digit. `selStart` counts from 0.
void FilterDiagnoseKey(QChar &key, const QString &text, int selLength, int selStart);

// The upper-case letter of the Russian layout on the physical key that types `key` in the US
// layout ("q" and "Q" give "Й", "[" gives "Х"), or `key` itself for any other key. Lets the name
// fields take Russian letters where the process cannot switch the keyboard layout.
QChar LatinKeyToRussian(QChar key);
