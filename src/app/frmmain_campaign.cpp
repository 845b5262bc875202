// The page of the season's progress, opened from the menus "Отчеты МО" and "ЦОД".
#include "app/frmmain.h"
#include "reports/widgets/campaignpage.h"

#include <QAction>

void TfrmMain::wireCampaignMenus()
{
    for (const char *name : {"miCampaign", "miCODCampaign"})
        onAction(name, &TfrmMain::showCampaign);
}

// The page stays open beside the window; asked again, the open one comes to the front.
void TfrmMain::showCampaign()
{
    if (auto *open = findChild<CampaignDialog *>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    guarded([&] {
        const FormContext form{client(), m_currentMO.value_or(TSQLMO()), m_installation.Paths().ProgramFolder(),
                               studentCount(), m_centre};
        const CampaignPageContext context{
            reportPreviewContext(),
            [this](const QString &caption, const QString &suggested, const QString &filter) {
                return m_dialogs.SaveFileName(findChild<CampaignDialog *>(), caption, suggested, filter);
            },
            QDate::currentDate()};
        auto *page = new CampaignDialog(form, context, this);
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
    });
}
