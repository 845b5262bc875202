#pragma once
// "Кто не прошел осмотр": per institution and course how many students the lists expect, how many
// came and how many are still missing, and below the missing ones of the chosen row, to search,
// sort and save as a workbook for the institution.
#include <QDialog>

class Dialogs;
class MissingListModel;
class QLineEdit;
class QTableView;
class QTableWidget;
class StorageClient;

class MissingDialog : public QDialog {
    Q_OBJECT
public:
    // Workbooks are suggested in the export folder.
    MissingDialog(StorageClient &storage, Dialogs &dialogs, const QString &exportFolder, QWidget *parent = nullptr);

    // Reads the counts and the missing students of every list; throws StorageError.
    void Load();

signals:
    // A workbook was written; a click on its notification opens it.
    void fileSaved(const QString &text, const QString &path);

private:
    void fillCounts();
    void showMissingOfRow(int row);
    void save();

    StorageClient &m_storage;
    Dialogs &m_dialogs;
    QString m_exportFolder;
    QTableWidget *m_counts;
    QLineEdit *m_search;
    MissingListModel *m_model;
    QTableView *m_missing;
};
