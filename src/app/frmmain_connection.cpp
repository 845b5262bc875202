// The connection page of the main window: choosing the connection type and mode.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "platform/shell.h"
#include "records/widgets/diagnosispage.h"
#include "storage/remote/accesskey.h"
#include "storage/widgets/connectionpage.h"

#include <QTabWidget>

void TfrmMain::miConnectionSettingClick()
{
    ShowPage(piConnection, false);
}

// The box shows the server name in force, so a name typed and then cancelled is not kept.
void TfrmMain::tsConnectionShow()
{
    const ConnectionSettings &settings = m_installation.Settings();
    m_connectionPage->SetServerName(settings.server.isEmpty() ? GetComputerDnsName() : settings.server);
    m_connectionPage->ShowState(settings.type, settings.mode);
}

void TfrmMain::reopenConnection(ConnectionType type)
{
    ConnectionSettings &settings = m_installation.Settings();
    m_installation.CloseConnection();
    settings.type = type;
    settings.server = m_connectionPage->ServerName();
    if (type == ConnectionType::NetworkComputer && !m_connectionPage->AccessKey().isEmpty()) {
        StoreAccessKey(m_installation.Paths().ProgramFolder(), m_connectionPage->AccessKey());
        m_connectionPage->ClearAccessKey();
    }
    m_installation.ReopenConnection();
    m_connectionPage->ShowServerKey(m_installation.Storage().TakeNewServerKey());
    m_diagnosisPage->ConnectionReopened();
    // The list shows the database just reached; a network computer's connection opens only at the
    // first request, so this read is also where a server that does not answer is found out.
    FillStudentList();
}

void TfrmMain::btnChangeConnectionClick(ConnectionType type)
{
    try {
        reopenConnection(type);
    } catch (const std::exception &) {
        ShowNotification(QStringLiteral("Ошибка подключения"), NotificationKind::Error);
        // Back to the single computer, once: when even that fails the window stays unconnected.
        guarded([&] { reopenConnection(ConnectionType::SingleComputer); });
    }
    m_connectionPage->ShowState(m_installation.Settings().type, ConnectionMode::NotChosen);
}

void TfrmMain::SelectConnection(ConnectionMode mode)
{
    m_installation.Settings().mode = mode;
    m_connectionPage->SetServerName(mode == ConnectionMode::LocalNetwork ? GetComputerDnsName() : GetLocalIPAddress());
}

void TfrmMain::saveConnectionPage()
{
    m_installation.Settings().server = m_connectionPage->ServerName();
    SaveConfig();
    ShowPage(piList, true);
    FillStudentList();
}
