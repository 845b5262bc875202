#pragma once
// "Вероятные повторы": students entered twice, as pairs side by side with the rule that matched
// them; either student of a pair opens in the examination form, so the user can delete one.
#include "roster/duplicates.h"

#include <QDialog>

class Dialogs;
class QTableWidget;
class StorageClient;

class DuplicatesDialog : public QDialog {
    Q_OBJECT
public:
    // Workbooks are suggested in the export folder.
    DuplicatesDialog(StorageClient &storage, Dialogs &dialogs, const QString &exportFolder, QWidget *parent = nullptr);

    // Finds the pairs and reads both students of each; throws StorageError.
    void Load();

signals:
    // The user asked for this student in the examination form; the dialog has closed.
    void openStudent(qint64 id);
    // A workbook was written; a click on its notification opens it.
    void fileSaved(const QString &text, const QString &path);

private:
    void openSide(int row, bool second);
    void onDoubleClicked(int row, int column);
    void save();

    StorageClient &m_storage;
    Dialogs &m_dialogs;
    QString m_exportFolder;
    QList<DuplicatePair> m_pairs;
    QTableWidget *m_table;
};
