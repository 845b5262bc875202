// The printouts of the main window.
#include "app/frmmain.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/studentlistpage.h"
#include "reports/allforms.h"
#include "reports/cardreport.h"
#include "reports/widgets/previewdialog.h"

#include <QAction>

void TfrmMain::printStudentReport(const QString &templateResource,
                                  const std::function<ReportDataset(StorageClient &, qint64)> &dataset)
{
    if (!CanPrintStudent(&m_listPage->Model()->Table())) {
        ShowNotification(NoStudentsMessage);
        return;
    }
    guarded([&] {
        const qint64 id = m_listPage->Grid()->SelectedId();
        ShowReport(this, templateResource, {dataset(client(), id)});
    });
}

void TfrmMain::miCardClick()
{
    printStudentReport(CardTemplate, udsCardGetValue);
}

void TfrmMain::N13Click()
{
    const bool shortForm = action("miShortAnketa")->isChecked();
    printStudentReport(AnketaTemplate, [shortForm](StorageClient &client, qint64 id) {
        return udsAnketaGetValue(client, id, shortForm);
    });
}

void TfrmMain::printForm(const PrintedForm &form)
{
    guarded([&] {
        FormContext context{client(), m_currentMO.value_or(TSQLMO()), m_installation.Paths().ProgramFolder(),
                            studentCount()};
        const FormPreparation preparation = form.prepare(context);
        RegisterFormTemplates();
        ShowReport(this, form.templateResource, preparation.datasets, preparation.cells);
    });
}

void TfrmMain::wireFormMenus()
{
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
