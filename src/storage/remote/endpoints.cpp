#include "storage/remote/endpoints.h"

#include "storage/storageclient.h"

#include <QLocalSocket>
#include <QSslCipher>
#include <QStandardPaths>

namespace {

constexpr int ProbeTimeoutMs = 1000;

quint16 parsePort(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw StorageError(QStringLiteral("Неверный порт сервера: %1").arg(text).toStdString());
    return quint16(port);
}

} // namespace

ServerAddress ParseServerAddress(const QString &text)
{
    const QString address = text.trimmed();
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        const QString rest = address.mid(close + 1);
        if (close < 0 || !(rest.isEmpty() || rest.startsWith(QLatin1Char(':'))))
            throw StorageError(QStringLiteral("Неверный адрес сервера: %1").arg(address).toStdString());
        return {address.mid(1, close - 1), rest.isEmpty() ? DefaultServerPort : parsePort(rest.mid(1))};
    }
    if (address.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        return {address.left(colon), parsePort(address.mid(colon + 1))};
    }
    return {address, DefaultServerPort};
}

QString LocalServerName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("zoriva"); // a pipe name; the access option limits the pipe to this user
#else
    // The user's runtime folder: other users can neither reach the socket nor take its name.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/zoriva");
#endif
}

bool LocalServerAnswers(const QString &localName)
{
    QLocalSocket probe;
    probe.connectToServer(localName);
    return probe.waitForConnected(ProbeTimeoutMs);
}

QSslConfiguration PskConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2); // the suites below are TLS 1.2 ones
    // The ECDHE suite first: it keeps past sessions secret even if the key is later disclosed.
    configuration.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305")),
                              QSslCipher(QStringLiteral("PSK-AES256-GCM-SHA384"))});
    // No certificates: completing the handshake proves that the peer holds the same key.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
