/*
 * Typing runs a database search, whose entries go into m_entries and, as texts, into the
 * completer's model; activating a popup line copies its entry to m_chosen and emits it. The
 * model's items carry indexes into m_entries, so the two are cleared and filled together. The
 * field starts hidden and appears only through Offer. Any further typing drops the choice.
 */
#include "roster/widgets/rosterpicker.h"

#include "roster/rosterstore.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>

namespace {

// Under this role each popup item keeps its index in m_entries.
constexpr int EntryRole = Qt::UserRole + 1;

} // namespace

RosterPicker::RosterPicker(ClientSource client, Failure failed, QWidget *parent)
    : QWidget(parent), m_client(std::move(client)), m_failed(std::move(failed)), m_edit(new QLineEdit),
      m_model(new QStandardItemModel(this)), m_completer(new QCompleter(m_model, this))
{
    setObjectName(QStringLiteral("pnlRoster"));
    auto *label = new QLabel(QStringLiteral("Из списка учебного заведения:"));
    label->setObjectName(QStringLiteral("lblRoster"));
    label->setBuddy(m_edit);
    m_edit->setObjectName(QStringLiteral("edRoster"));
    m_edit->setPlaceholderText(QStringLiteral("первые буквы фамилии"));
    // The list is the database's answer to the prefix, already matched: the popup shows it whole.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(12);
    m_edit->setCompleter(m_completer);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    // textEdited comes only from the user's typing. Text set by the program, as in Forget or when
    // the completer writes the chosen line, neither starts a search nor drops the choice.
    connect(m_edit, &QLineEdit::textEdited, this, &RosterPicker::onTextEdited);
    // The index overload is used because two students may be listed with the same text.
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this, &RosterPicker::onActivated);
    hide();
}

// With no patronymic or birth date, "Иванов", "Петр", "Лицей 5" and course 2 give "Иванов Петр,
// Лицей 5, курс 2"; simplified() removes the space left by the missing name.
QString RosterPicker::EntryText(const TSQLRosters &entry)
{
    QStringList parts{QStringList{entry.Fam, entry.Im, entry.Ot}.join(QLatin1Char(' ')).simplified()};
    if (entry.Dr.isValid())
        parts << QLocale().toString(entry.Dr.date(), QLocale::ShortFormat);
    if (!entry.UZ.isEmpty())
        parts << entry.UZ;
    if (entry.Kurs > 0)
        parts << QStringLiteral("курс %1").arg(entry.Kurs);
    return parts.join(QStringLiteral(", "));
}

// One row is enough to decide, hence LIMIT 1. A failed query is not caught here but passes to the
// caller, with the earlier choice already forgotten.
void RosterPicker::Offer()
{
    Forget();
    const ResultTable expected =
        m_client().ExecuteList(QStringLiteral("SELECT ID FROM Rosters WHERE Patient = 0 LIMIT 1"));
    setVisible(expected.RowCount() > 0);
}

void RosterPicker::Withdraw()
{
    Forget();
    hide();
}

void RosterPicker::Forget()
{
    m_chosen.reset();
    m_entries.clear();
    m_model->clear();
    m_edit->clear();
}

void RosterPicker::onTextEdited(const QString &text)
{
    m_chosen.reset(); // the field no longer shows the chosen student
    m_model->clear();
    m_entries.clear();
    const QString prefix = text.trimmed();
    // Counted after trimming: "И " is one letter and only empties the list, "Ив" searches.
    if (prefix.size() < MinimumPrefix)
        return;
    try {
        // If this throws, the entries and the model are both still empty from the clearing above.
        m_entries = FindRosterEntries(m_client(), prefix, Limit);
    } catch (const std::exception &e) {
        m_failed(QString::fromUtf8(e.what()));
        return;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        auto *item = new QStandardItem(EntryText(m_entries[i]));
        item->setData(i, EntryRole);
        m_model->appendRow(item);
    }
    m_completer->setCompletionPrefix(prefix);
    m_completer->complete();
}

void RosterPicker::onActivated(const QModelIndex &index)
{
    const int row = index.data(EntryRole).toInt();
    // An invalid index yields 0 as its data, which would pass for the first entry, so validity is
    // tested too.
    if (!index.isValid() || row < 0 || row >= m_entries.size())
        return;
    m_chosen = m_entries[row];
    // Chosen() already returns the entry when receivers run. The reference points into m_chosen
    // and lasts only until the choice is reset.
    emit entryChosen(*m_chosen);
}
