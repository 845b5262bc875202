#pragma once
// A spreadsheet's first sheet as a list was read from it, whatever the file's format.
#include <QList>
#include <QString>

#include <stdexcept>

struct SheetCell {
    QString text; // as the cell shows it; a number cell's value written without grouping
    double number = 0; // a number cell's value (a date cell's serial day number)
    bool isNumber = false;
};

using SheetRow = QList<SheetCell>;

struct SheetTable {
    QList<SheetRow> rows; // from the sheet's first row; empty trailing cells may be left out
};

// A file that cannot be read as a list; what() is the Russian reason, naming the file.
class SheetReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
