// The Excel list, the unload and the merge of the main window.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "app/progress.h"
#include "exchange/excellist.h"
#include "exchange/merge.h"
#include "exchange/unload.h"

#include <QAction>

// Adapts ShowNotification to the three-argument callback that the unloads and the merge take. Its
// fourth argument keeps the default, so a message sent this way does not ask for a workbook to be
// opened. The callback holds the window's pointer and must not be called after the window is gone.
ExchangeNotify TfrmMain::exchangeNotify()
{
    return [this](const QString &text, NotificationKind kind, int displayTimeMs) {
        ShowNotification(text, kind, displayTimeMs);
    };
}

// The МО taken by TakeChosenMO comes first; the installation's stored name serves only while no МО
// is current.
QString TfrmMain::currentMOName() const
{
    return m_currentMO ? m_currentMO->Name : m_installation.SelectedMOName();
}

void TfrmMain::N1Click()
{
    guarded([&] {
        WindowProgress progress(this, QStringLiteral("Выгрузка списка студентов…"));
        const ExportResult result = ExportStudentList(client(), m_installation.Paths().Folder(TPathDir::pdExport),
                                                      action("miMergeDate")->isChecked(), progress.Callback());
        // Only the Error kind turns into an error notification; every other outcome of the export
        // is shown as information.
        const NotificationKind kind =
            result.kind == ExportNoticeKind::Error ? NotificationKind::Error : NotificationKind::Information;
        ShowNotification(result.notice, kind, 2000, result.openWorkbook());
    });
}

void TfrmMain::N4Click()
{
    guarded([&] {
        UnloadDatabase(m_installation.LocalDatabaseAccess(), UnloadFolder(), currentMOName(), exchangeNotify());
    });
}

void TfrmMain::N5Click()
{
    guarded([&] {
        UnloadPackedDatabase(m_installation.LocalDatabaseAccess(), UnloadFolder(), currentMOName(), exchangeNotify());
    });
}

void TfrmMain::N2Click()
{
    guarded([&] {
        const ProgramPaths &paths = m_installation.Paths();
        const MergeFolders folders{paths.Folder(TPathDir::pdImport), paths.Folder(TPathDir::pdBackUp),
                                   paths.ProgramFolder()};
        WindowProgress progress(this, QStringLiteral("Объединение баз…"));
        const MergeCallbacks callbacks{
            [this](const QString &caption, const QString &text) { return m_dialogs.AskYesNo(this, caption, text); },
            exchangeNotify(), progress.Callback()};
        // A false answer ends the handler with the page and the list as they were.
        if (!MergeDatabases(m_installation.LocalDatabaseAccess(), folders, callbacks))
            return;
        // The list still holds the rows read before the merge, so it is read again once its page
        // is shown.
        ShowPage(piList, true);
        FillStudentList();
    });
}
