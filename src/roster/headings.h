#pragma once
// Which column of an institution's list holds which field, told by the list's own headings.
#include "roster/sheet.h"

#include <QList>

enum class RosterField {
    None, // the column is not read
    Fio, // surname, name and patronymic in one column
    Fam,
    Im,
    Ot,
    Dr,
    Sex,
    Kurs,
    UZ,
    Policy, // series and number in one column
    SPSer,
    SPNum,
    SPComp,
    Gorod,
    Poselok,
    Ulica,
    Dom,
    Kv,
};

// The Russian name of a field, as the import dialog lists it.
QString RosterFieldCaption(RosterField field);
// Every field a column can be assigned, None first, in the dialog's order.
const QList<RosterField> &AssignableRosterFields();

struct ColumnAssignment {
    int headingRow = -1; // the sheet row of the headings; -1 when none was recognised
    QList<RosterField> columns; // one per column of the widest row
};

// Finds the headings row among the first rows (the first one naming at least two fields) and
// assigns its columns; a heading is known whatever its case, spacing or word order.
ColumnAssignment RecogniseHeadings(const SheetTable &sheet);
