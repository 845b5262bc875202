#pragma once
// Pieces the roster's dialogs share: their buttons and the saving of a workbook the user names.
#include <QString>
#include <functional>

class Dialogs;
class QPushButton;
class QTableView;
class QWidget;

// A button named for the tests that Enter in a dialog's fields does not press.
QPushButton *DialogButton(const char *name, const QString &caption);

// Rows as high as a line of text, as the form's grids have them, so a dialog shows many.
void CompactRows(QTableView *table);

// Asks where to save a workbook, starting at the suggested path, gives a name without an extension
// ".xlsx", and writes it with write. Answers the file written; empty when the user cancelled or
// the write failed, which a message box then told.
QString SaveWorkbookAs(QWidget *parent, Dialogs &dialogs, const QString &caption, const QString &suggested,
                       const std::function<void(const QString &path)> &write);
