// Institutions' lists in the main window: their import, a new student examined from a list, who
// is still missing, and the students entered twice.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "records/studentedit.h"
#include "records/widgets/personalpage.h"
#include "records/widgets/studentform.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/studentlistpage.h"
#include "roster/rosterstore.h"
#include "roster/widgets/duplicatesdialog.h"
#include "roster/widgets/missingdialog.h"
#include "roster/widgets/rosterimportdialog.h"
#include "roster/widgets/rosterpicker.h"

#include <QBoxLayout>
#include <QComboBox>

namespace {

// Long enough to read a summary and to reach the toast that opens a file.
constexpr int RosterNoticeMs = 6000;

// The dialogs are window-modal and close themselves; the window goes on while one is open.
void showDialog(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace

void TfrmMain::wireRoster()
{
    onAction("miRosterImport", &TfrmMain::miRosterImportClick);
    onAction("miRosterMissing", &TfrmMain::miRosterMissingClick);
    onAction("miDuplicates", &TfrmMain::miDuplicatesClick);
    m_rosterPicker = new RosterPicker([this]() -> StorageClient & { return client(); },
                                      [this](const QString &text) { ShowNotification(text, NotificationKind::Error); });
    auto *page = findChild<PersonalPage *>();
    qobject_cast<QBoxLayout *>(page->layout())->insertWidget(0, m_rosterPicker);
    connect(m_rosterPicker, &RosterPicker::entryChosen, this, &TfrmMain::fillFromRoster);
}

void TfrmMain::fillFromRoster(const TSQLRosters &entry)
{
    TSQLRosters shown = entry;
    shown.UZ = shown.UZ.toUpper(); // the institution box lists its names in capitals
    m_form->LoadShared(shown);
}

QList<SqlStatement> TfrmMain::rosterLink() const
{
    const std::optional<TSQLRosters> &entry = m_rosterPicker->Chosen();
    if (m_edit && m_edit->IsNew() && entry)
        return {RosterLinkStatement(entry->ID, NewStudentIdSql)};
    return {};
}

void TfrmMain::miRosterImportClick()
{
    // The institutions offered are those of the personal page, in its order and capitals.
    const auto *institutionBox = findChild<QComboBox *>(QStringLiteral("cbbUZ"));
    QStringList institutions;
    for (int i = 0; i < institutionBox->count(); ++i)
        institutions << institutionBox->itemText(i);
    auto dialog = std::make_unique<RosterImportDialog>(client(), m_dialogs, institutions, this);
    if (!dialog->ChooseList())
        return;
    connect(dialog.get(), &RosterImportDialog::imported, this, [this](const QString &summary) {
        ShowNotification(summary, NotificationKind::Information, RosterNoticeMs);
    });
    showDialog(dialog.release());
}

void TfrmMain::miRosterMissingClick()
{
    guarded([&] {
        auto dialog = std::make_unique<MissingDialog>(client(), m_dialogs,
                                                      m_installation.Paths().Folder(TPathDir::pdExport), this);
        dialog->Load();
        connect(dialog.get(), &MissingDialog::fileSaved, this, &TfrmMain::announceFile);
        showDialog(dialog.release());
    });
}

void TfrmMain::miDuplicatesClick()
{
    guarded([&] {
        auto dialog = std::make_unique<DuplicatesDialog>(client(), m_dialogs,
                                                         m_installation.Paths().Folder(TPathDir::pdExport), this);
        dialog->Load();
        connect(dialog.get(), &DuplicatesDialog::fileSaved, this, &TfrmMain::announceFile);
        connect(dialog.get(), &DuplicatesDialog::openStudent, this, &TfrmMain::openStudent);
        showDialog(dialog.release());
    });
}

// Opens the student in the examination form as a double-click on his row of the list does.
void TfrmMain::openStudent(qint64 id)
{
    guarded([&] {
        if (m_listPage->Model()->FindId(id) < 0)
            FillStudentList(); // he may have been added on another computer since the list was read
        if (m_listPage->Model()->FindId(id) < 0) {
            ShowNotification(QStringLiteral("Запись %1 не найдена: возможно, она уже удалена").arg(id),
                             NotificationKind::Error);
            return;
        }
        m_listPage->Grid()->SelectId(id);
        btnEditPatientClick();
    });
}

void TfrmMain::announceFile(const QString &text, const QString &path)
{
    if (m_notifications)
        m_notifications->ShowFileNotification(text, path, RosterNoticeMs);
}
