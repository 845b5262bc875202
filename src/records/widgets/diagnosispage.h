#pragma once
// Page "Диагноз": the ICD-10 diagnoses of the current student, their entry and the check box
// "Практически здоров", which is checked exactly while the student has none.
#include "common/notificationkind.h"
#include "records/diagnoses.h"
#include "records/diagnosisdraft.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QCompleter;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QTableView;
class DiagnosesModel;
class StorageClient;

// The operations the window calls let a storage failure through to the window's own handling; the
// page's own handlers report it through Notify.
class DiagnosisPage : public QWidget {
    Q_OBJECT
public:
    // The client is asked for at each use, because the window may reopen the connection.
    using ClientSource = std::function<StorageClient &()>;
    // Reports a failure of the storage in the page's own handlers.
    using Notify = std::function<void(const QString &text, NotificationKind kind)>;

    DiagnosisPage(ClientSource client, Notify notify, QWidget *parent = nullptr);
    ~DiagnosisPage() override;

    // The student whose diagnoses the page shows and attaches, set by the window on every add, open
    // and cancel (0: none). The page starts afresh for him: his list and the state it gives, an
    // empty code, name search and description, the attributes at their first items.
    void SetStudent(qint64 id);
    // A student still being added: his diagnoses are kept in the page, starting from the draft,
    // until the save that adds him writes them.
    void SetNewStudent(const DiagnosisDraft &draft = {});
    // The diagnoses of the student being added; none for a student that is stored.
    const DiagnosisDraft *Draft() const { return m_draft ? &*m_draft : nullptr; }
    // The rows the list shows, as read from the database or the draft.
    const ResultTable &Listed() const;
    // The listed diagnoses as a draft, for the student saved anew when his row was deleted
    // elsewhere; codes no longer in the dictionary are left out.
    DiagnosisDraft ListedAsDraft() const;
    // Re-reads the list (on showing the page and on resizing the window) and sets the check box.
    void FillDiagnoses();
    bool PracticallyHealthy() const;
    // The save's step for a student left practically healthy, sent in the save's own batch: the
    // deletion of the rows the list shows when they are this student's; none for any other student.
    QList<SqlStatement> ListedDiagnosesDeletion(qint64 studentId) const;
    // The condition that goes with that deletion: the student has no diagnosis but those the list
    // shows, so that one another computer added meanwhile is not deleted unseen.
    SqlStatement NoDiagnosesButListed(qint64 studentId) const;
    // Empties the code field, as clearing the examination form does.
    void ClearCode();
    // Forgets the dictionary kept for the name search; the next search reads it from the new connection.
    void ConnectionReopened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QWidget *buildEntryPanel();
    QWidget *buildButtons();
    void connectControls();
    void guarded(const std::function<void()> &work);

    void edtDiagnoseChange();
    bool DiagnoseKeyPress(const QKeyEvent &key);
    void btnAddDiagnoseClick();
    void btnEditDiagnoseClick();
    void btnDeleteDiagnoseClick();
    // False when the diagnosis was not changed and the controls should stay as they are.
    bool changeShownDiagnosis(qint64 id, qint64 dictionaryId);
    void dgDiagnosesClick();
    void cbDiagnoseClick(bool checked);
    void SetDiagnoseButtons(bool allEnabled);
    void edtDiagnoseSearchEdited(const QString &text);
    DiagnosisFinder &finder(); // read from the storage at its first use
    void diagnosisFound(const QString &entry);

    // The six attributes as the controls hold them; a control without a choice gives an empty text.
    TSQLPersonDiagnoses attributesFromControls() const;
    void showAttributes(const TSQLPersonDiagnoses &diagnosis);
    void resetEntry();
    int selectedRow() const; // grid row from 1; 0 when none
    void selectRow(int row);
    void fitColumns();

    ClientSource m_client;
    Notify m_notify;
    qint64 m_studentId = 0;
    std::optional<DiagnosisDraft> m_draft;
    std::optional<RowSnapshot> m_shown; // the stored diagnosis the controls show, as read
    std::optional<DiagnosisFinder> m_finder;

    QCheckBox *m_healthy = nullptr;
    QFrame *m_panel = nullptr;
    QLineEdit *m_code = nullptr;
    QLabel *m_description = nullptr;
    QLineEdit *m_search = nullptr;
    QCompleter *m_found = nullptr;
    QStringListModel *m_foundEntries = nullptr;
    QCheckBox *m_disNew = nullptr;
    QTableView *m_grid = nullptr;
    DiagnosesModel *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
};
