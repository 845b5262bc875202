#pragma once
// Keeps wrong characters out of the name, number and blood-pressure fields of the examination
// form while they are typed, instead of refusing the record when it is saved.
#include <QChar>
#include <QString>

class QKeyEvent;
class QWidget;

enum class KeyField {
    Name, // cbbFam, cbbIm, cbbOt
    Number, // edtMass, edtRost
    Pressure, // edtArtDavl
};

// What the filters look at besides the key itself.
struct KeyContext {
    QString text; // the field's current text
    QChar decimalPoint; // of the number format in use
    bool canSwitchLayout; // false: a name field maps Latin keys to Russian letters itself
};

// The character a typed key puts into the field: the key itself, its replacement, or QChar(0)
// when the field refuses it.
QChar FilterFieldKey(KeyField field, QChar typed, const KeyContext &context);

// A key that types one visible character and is no shortcut; editing and navigation keys
// (Backspace, Delete, arrows, Home…) type nothing visible and always reach the field.
bool TypesCharacter(const QKeyEvent &key);

// Filters the keys typed into those fields under `root`. Call it once the pages are built: the
// name fields are watched together with their suggestion popups, which take the keys while open.
void AttachKeyFilters(QWidget *root);
