// The printouts of the main window.
#include "app/frmmain.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "records/widgets/studentlistpage.h"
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
