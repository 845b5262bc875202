#pragma once
// "Из списка учебного заведения:" on the personal page of a new student: the first letters of a
// surname list the students an institution's list still expects, and choosing one hands his entry
// to the window, which fills the form from it and links the entry when the student is saved.
#include "storage/records.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCompleter;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class StorageClient;

class RosterPicker : public QWidget {
    Q_OBJECT
public:
    // The client is asked for at each use, because the window may reopen the connection.
    using ClientSource = std::function<StorageClient &()>;
    // A failed read while typing, told as the window tells errors.
    using Failure = std::function<void(const QString &text)>;

    RosterPicker(ClientSource client, Failure failed, QWidget *parent = nullptr);

    // Shows the field empty when some list still expects a student, hides it otherwise; either way
    // the earlier choice is forgotten. Reads the database.
    void Offer();
    // Hides the field and forgets the choice: a student being edited is no list's new student.
    void Withdraw();
    void Forget();
    const std::optional<TSQLRosters> &Chosen() const { return m_chosen; }

    // How an entry is listed: "Фамилия Имя Отчество, дд.мм.гггг, УЗ, курс N", empty parts left out.
    static QString EntryText(const TSQLRosters &entry);

signals:
    void entryChosen(const TSQLRosters &entry);

private:
    static constexpr int MinimumPrefix = 2;
    static constexpr int Limit = 50;

    void onTextEdited(const QString &text);
    void onActivated(const QModelIndex &index);

    ClientSource m_client;
    Failure m_failed;
    QLineEdit *m_edit;
    QStandardItemModel *m_model;
    QCompleter *m_completer;
    QList<TSQLRosters> m_entries; // the listed ones, in the popup's order
    std::optional<TSQLRosters> m_chosen;
};
