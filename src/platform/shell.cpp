#include "platform/shell.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

void ShellOpen(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString GetComputerDnsName()
{
    const QString host = QHostInfo::localHostName();
    const QString domain = QHostInfo::localDomainName();
    // Some systems already keep the fully qualified name as the host name.
    if (host.isEmpty() || domain.isEmpty() || host.endsWith(u'.' + domain, Qt::CaseInsensitive))
        return host;
    return host + u'.' + domain;
}

QString GetLocalIPAddress()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return {};
}
