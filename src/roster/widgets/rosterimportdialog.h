#pragma once
// "Загрузить список учебного заведения": an institution's list is read, its columns shown with
// the field each one gives (as recognised from its headings, changeable by the user), checked
// row by row, and added to the roster in one transaction.
#include "roster/rosterimport.h"
#include "roster/sheet.h"

#include <QDialog>
#include <optional>

class Dialogs;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class StorageClient;

class RosterImportDialog : public QDialog {
    Q_OBJECT
public:
    // The institutions offered for the rows of a list without them are the installation's.
    RosterImportDialog(StorageClient &storage, Dialogs &dialogs, const QStringList &institutions,
                       QWidget *parent = nullptr);
    ~RosterImportDialog() override;

    // Asks for a list and reads it into the preview; false when the user cancelled or the file
    // could not be read, which a message box then told.
    bool ChooseList();

signals:
    // The list was added; the summary says how many rows were added and left out.
    void imported(const QString &summary);

private:
    static constexpr int PreviewRows = 20;

    void showPreview();
    QComboBox *fieldBox(int column, RosterField field);
    ColumnAssignment assignment() const;
    RosterDefaults defaults() const;
    QList<ListedRow> leftOut() const; // rejected rows and duplicates, by line
    void planOutdated();
    void check();
    void showPlan();
    void saveLeftOut();
    void load();

    StorageClient &m_storage;
    Dialogs &m_dialogs;
    QString m_path;
    SheetTable m_sheet;
    int m_headingRow = -1;
    QList<QComboBox *> m_fieldBoxes; // one per column of the list
    std::optional<RosterImportPlan> m_plan; // the check of the current settings

    QLabel *m_file;
    QTableWidget *m_preview;
    QComboBox *m_institution;
    QComboBox *m_course;
    QLabel *m_counts;
    QLabel *m_saved; // where the rows left out were saved
    QTableWidget *m_leftOut;
    QPushButton *m_saveLeftOut;
    QPushButton *m_load;
};
