#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <QDesktopServices>
#include <QUrl>
#endif

namespace {

QString failureMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось открыть файл «%1»: %2.\nПуть к файлу: %3\nОткройте его вручную.")
        .arg(QFileInfo(path).fileName(), reason, QDir::toNativeSeparators(path));
}

#ifdef Q_OS_WIN
// The shell answers at once whether it found an application for the file.
void openWithDesktop(const QString &path, QObject *, const ShellOpenFailed &failed)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        failed(failureMessage(path, QStringLiteral("Windows не нашла программу для файлов этого типа")));
}
#else
const QString Opener = QStringLiteral("xdg-open");

// The exit codes xdg-open documents for its failures.
QString openerFailure(int exitCode)
{
    switch (exitCode) {
    case 2:
        return QStringLiteral("файл не найден");
    case 3:
        return QStringLiteral("в системе нет приложения для файлов этого типа");
    case 4:
        return QStringLiteral("приложение не смогло открыть файл");
    case 5:
        return QStringLiteral("нет прав на чтение файла");
    default:
        return QStringLiteral("программа открытия документов %1 завершилась с ошибкой (код %2)")
            .arg(Opener)
            .arg(exitCode);
    }
}

// Neither the opener nor the application it starts in the foreground gets our pipes: their output
// would go unread, and a pipe left open could stop them once the program has ended.
void openWithDesktop(const QString &path, QObject *context, const ShellOpenFailed &failed)
{
    auto *opener = new QProcess;
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Deleted when its process ends, not with the window, so that closing the program never kills
    // the application showing the document.
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, context, [path, failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failed(failureMessage(path, QStringLiteral("в системе не найдена программа открытия документов %1 "
                                                       "(пакет xdg-utils)")
                                            .arg(Opener)));
    });
    QObject::connect(opener, &QProcess::finished, context, [path, failed](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            failed(failureMessage(path,
                                  QStringLiteral("программа открытия документов %1 аварийно завершилась").arg(Opener)));
        else if (exitCode != 0)
            failed(failureMessage(path, openerFailure(exitCode)));
    });
    // An absolute path never reads as one of the opener's options.
    opener->start(Opener, {path});
}
#endif

} // namespace

void ShellOpen(const QString &path, QObject *context, const ShellOpenFailed &failed)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(absolute).isFile()) {
        failed(failureMessage(absolute, QStringLiteral("файл не найден")));
        return;
    }
    openWithDesktop(absolute, context, failed);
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
