// The printouts of the main window.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "app/progress.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/studentlistpage.h"
#include "reports/allforms.h"
#include "reports/cardreport.h"
#include "reports/engine/reportengine.h"
#include "reports/widgets/previewdialog.h"

#include <QAction>

namespace {

// Throws ReportError before anything is shown when the report cannot be prepared.
PreparedReport prepareReport(const QString &templateResource, const ReportDatasets &datasets,
                             const QHash<QString, QString> &cells = {})
{
    // Prepare gets only the template's resource name, so the templates must be registered first.
    RegisterReportTemplates();
    return ReportEngine::Prepare(templateResource, datasets, cells);
}

} // namespace

// Shared path of the single-student printouts. The handlers pass a template and a function that
// builds the one dataset from the selected student's id.
void TfrmMain::printStudentReport(const QString &templateResource,
                                  const std::function<ReportDataset(StorageClient &, qint64)> &dataset)
{
    // This looks at the list already loaded in the model, so an empty list ends here before an id
    // is asked for.
    if (!CanPrintStudent(&m_listPage->Model()->Table())) {
        ShowNotification(NoStudentsMessage);
        return;
    }
    guarded([&] {
        const qint64 id = m_listPage->Grid()->SelectedId();
        // The id is read once, so the data and the title below belong to the same student.
        PreparedReport report = prepareReport(templateResource, {dataset(client(), id)});
        // The new title is built from the template's own, which exists only once the report is
        // prepared.
        report.SetTitle(StudentReportTitle(client(), id, report.Title()));
        m_dialogs.ShowReport(this, std::move(report), reportPreviewContext());
    });
}

// Gives the preview the export folder and a callback for its messages. The callback captures this
// window, so it must not be called after the window is gone.
PreviewContext TfrmMain::reportPreviewContext()
{
    // Long enough to reach the toast and open the file.
    constexpr int ReportNoticeMs = 6000;
    return {m_installation.Paths().Folder(TPathDir::pdExport),
            [this](const QString &text, bool failed, const QString &file) {
                if (!file.isEmpty() && m_notifications)
                    m_notifications->ShowFileNotification(text, file, ReportNoticeMs);
                else
                    ShowNotification(text, failed ? NotificationKind::Error : NotificationKind::Information,
                                     ReportNoticeMs);
            }};
}

void TfrmMain::miCardClick()
{
    printStudentReport(CardTemplate, udsCardGetValue);
}

void TfrmMain::N13Click()
{
    // The menu state is read at the click and copied into the function that fetches the data.
    const bool shortForm = action("miShortAnketa")->isChecked();
    printStudentReport(AnketaTemplate, [shortForm](StorageClient &client, qint64 id) {
        return udsAnketaGetValue(client, id, shortForm);
    });
}

namespace {

// Every few values the providers answer, the window repaints and, when the preparation has run
// for a second, shows a progress dialog.
ReportDatasets reportingProgress(ReportDatasets datasets, const std::function<void(int, int)> &progress)
{
    constexpr int ValuesBetweenReports = 20;
    // All the wrapped providers share this counter, so 12 values from one dataset and 8 from
    // another make 20 and report once. It is held by shared_ptr because the providers outlive this
    // function.
    auto asked = std::make_shared<int>(0);
    // Each wrapper keeps a copy of the provider it replaces; calling dataset.provider instead
    // would call the wrapper itself.
    for (ReportDataset &dataset : datasets)
        dataset.provider = [inner = dataset.provider, asked, progress](const QString &name, int row, QVariant &value) {
            inner(name, row, value);
            if (++*asked % ValuesBetweenReports == 0)
                progress(0, 0); // no total is known: a busy indicator
        };
    return datasets;
}

} // namespace

void TfrmMain::printForm(const PrintedForm &form)
{
    guarded([&] {
        WindowProgress progress(this, QStringLiteral("Подготовка отчета…"), 1000);
        // Without a chosen МО the form gets an empty record, so the forms open even then.
        FormContext context{client(), m_currentMO.value_or(TSQLMO()), m_installation.Paths().ProgramFolder(),
                            studentCount(), m_centre};
        // Only the providers' answers report progress; the work done in prepare itself does not.
        const FormPreparation preparation = form.prepare(context);
        RegisterFormTemplates();
        m_dialogs.ShowReport(this,
                             prepareReport(form.templateResource,
                                           reportingProgress(preparation.datasets, progress.Callback()),
                                           preparation.cells),
                             reportPreviewContext());
    });
}

void TfrmMain::wireFormMenus()
{
    // A form whose menu item is not found is skipped. The connection keeps its own copy of the
    // form.
    for (const PrintedForm &form : AllForms())
        if (QAction *item = action(form.menuItem.toLatin1().constData()))
            connect(item, &QAction::triggered, this, [this, form] { printForm(form); });
    // The centre's menu prints the per-institution list under its own item too.
    if (QAction *item = action("miCODStudForm"))
        connect(item, &QAction::triggered, this, [this] {
            for (const PrintedForm &form : AllForms())
                if (form.name == QLatin1String("studsum"))
                    printForm(form);
        });
}
