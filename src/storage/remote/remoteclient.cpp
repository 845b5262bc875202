#include "storage/remote/remoteclient.h"

#include "storage/remote/endpoints.h"
#include "storage/remote/protocol.h"

#include <QCborArray>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <algorithm>

namespace {

constexpr int ConnectTimeoutMs = 5000;
// Long enough to wait out another computer's transaction, which holds this request meanwhile.
constexpr int AnswerTimeoutMs = 120000;

// Thrown inside the client when the connection broke; the caller learns it as a StorageError.
struct ConnectionBroken {};

StorageError connectionError(const QString &reason)
{
    return StorageError(QStringLiteral("Ошибка подключения: %1").arg(reason).toStdString());
}

} // namespace

RemoteClient::RemoteClient(Connector connector) : m_connector(std::move(connector)) {}

RemoteClient::~RemoteClient() = default; // closing the connection ends an open transaction there

ResultTable RemoteClient::ExecuteList(const QString &sql, const QVariantList &params)
{
    std::optional<ResultTable> table;
    exchange({RemoteOperation::ExecuteList, sql, params, {}}, [&table](AnswerReader &answer) {
        table = ResultTable::Deserialize(answer.TakeBlock());
        if (!table)
            throw ProtocolError("the block is not a result table");
    });
    return std::move(*table);
}

qint64 RemoteClient::Execute(const QString &sql, const QVariantList &params)
{
    return call({RemoteOperation::Execute, sql, params, {}}, &QCborValue::isInteger).toInteger();
}

QList<qint64> RemoteClient::ExecuteBatch(const QList<SqlStatement> &statements)
{
    const QList<QList<SqlStatement>> parts = BatchParts(statements);
    // Outside a transaction the parts would not be all-or-nothing together, as a batch is.
    if (parts.size() > 1 && !m_inTransaction)
        throw StorageError("Запрос к серверу слишком велик");
    QList<qint64> ids;
    for (const QList<SqlStatement> &part : parts)
        for (const QCborValue &id : call({RemoteOperation::ExecuteBatch, {}, {}, part}, &QCborValue::isArray).toArray())
            ids << id.toInteger();
    return ids;
}

// The server holds the begin while another computer's transaction is open and answers it as soon
// as that ends, in the order the begins came; false only once it has waited its bound.
bool RemoteClient::TransactionBegin(const TableInfo &table)
{
    if (m_inTransaction)
        return false;
    m_inTransaction = call({RemoteOperation::TransactionBegin, table.name, {}, {}}, &QCborValue::isBool).toBool();
    if (!m_inTransaction)
        throw StorageError(QStringLiteral("База занята другим компьютером: он записывает в неё уже больше %1 с. "
                                          "Изменения не сохранены, повторите действие позже.")
                               .arg(TransactionBeginWait.count())
                               .toStdString());
    return true;
}

void RemoteClient::Commit()
{
    endTransaction(RemoteOperation::Commit);
}

void RemoteClient::RollBack()
{
    endTransaction(RemoteOperation::RollBack);
}

std::optional<qint64> RemoteClient::DataVersion()
{
    if (!m_device || !IsConnected(*m_device))
        return std::nullopt;
    return call({RemoteOperation::DataVersion, {}, {}, {}}, &QCborValue::isInteger).toInteger();
}

void RemoteClient::endTransaction(RemoteOperation operation)
{
    if (!m_inTransaction)
        return;
    // Still open while the request goes: a commit on a connection that broke meanwhile must fail,
    // not reach a new connection where it would commit nothing.
    const auto ended = qScopeGuard([this] { m_inTransaction = false; });
    call({operation, {}, {}, {}}, &QCborValue::isNull);
}

QCborValue RemoteClient::call(const RemoteRequest &request, ResultCheck check)
{
    QCborValue result;
    exchange(request, [&](const AnswerReader &answer) {
        result = answer.Value();
        if (!(result.*check)())
            throw ProtocolError("unexpected result type");
    });
    return result;
}

void RemoteClient::exchange(const RemoteRequest &request, const std::function<void(AnswerReader &)> &use)
{
    const QByteArray frame = Frame(EncodeRequest(request));
    if (frame.size() > MaxRequestBytes)
        throw StorageError("Запрос к серверу слишком велик");
    try {
        AnswerReader answer = send(frame);
        use(answer);
    } catch (const ConnectionBroken &) {
        dropConnection();
        throw connectionError(QStringLiteral("сервер не отвечает"));
    } catch (const ProtocolError &) {
        dropConnection();
        throw connectionError(QStringLiteral("сервер ответил не по протоколу"));
    }
}

AnswerReader RemoteClient::send(const QByteArray &frame)
{
    QIODevice &device = connection();
    if (device.write(frame) != frame.size())
        throw ConnectionBroken();
    while (device.bytesToWrite() > 0)
        if (!device.waitForBytesWritten(AnswerTimeoutMs))
            throw ConnectionBroken();
    AnswerReader answer;
    for (;;) {
        std::optional<QByteArrayView> body;
        while (!(body = FirstFrame(m_received, MaxAnswerBytes))) {
            if (device.bytesAvailable() == 0 && !device.waitForReadyRead(AnswerTimeoutMs))
                throw ConnectionBroken();
            readAvailable(device);
        }
        const bool whole = answer.Take(*body);
        DropFirstFrame(m_received);
        if (whole) {
            m_received.squeeze(); // a long answer's room is not kept for the short ones after it
            return answer;
        }
    }
}

// Read into the end of the buffer in place: an answer is up to a frame of many megabytes, which
// growing by appended copies would move again and again.
void RemoteClient::readAvailable(QIODevice &device)
{
    const qsizetype before = m_received.size();
    m_received.resize(before + device.bytesAvailable());
    const qint64 read = device.read(m_received.data() + before, m_received.size() - before);
    m_received.resize(before + std::max<qint64>(read, 0));
}

QIODevice &RemoteClient::connection()
{
    if (m_device && !IsConnected(*m_device))
        dropConnection();
    if (!m_device)
        m_device = m_connector();
    return *m_device;
}

void RemoteClient::dropConnection()
{
    m_device.reset();
    m_received.clear();
    // The server rolled the transaction back when the connection went; going on would write
    // the rest of it outside any transaction.
    if (std::exchange(m_inTransaction, false))
        throw connectionError(QStringLiteral("связь с сервером прервалась, изменения отменены"));
}

RemoteClient::Connector LocalConnector(const QString &serverName)
{
    return [serverName]() -> std::unique_ptr<QIODevice> {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(serverName);
        if (!socket->waitForConnected(ConnectTimeoutMs))
            throw connectionError(QStringLiteral("сервер на этом компьютере не запущен"));
        return socket;
    };
}

RemoteClient::Connector NetworkConnector(const QString &host, quint16 port, const QByteArray &key)
{
    return [host, port, key]() -> std::unique_ptr<QIODevice> {
        if (host.isEmpty())
            throw connectionError(QStringLiteral("не указан сервер"));
        if (key.isEmpty())
            throw connectionError(QStringLiteral("не введён ключ доступа к серверу"));
        auto socket = std::make_unique<QSslSocket>();
        socket->setSslConfiguration(PskConfiguration());
        QObject::connect(socket.get(), &QSslSocket::preSharedKeyAuthenticationRequired,
                         [key](QSslPreSharedKeyAuthenticator *authenticator) {
                             authenticator->setIdentity(PskIdentity);
                             authenticator->setPreSharedKey(key);
                         });
        socket->connectToHostEncrypted(host, port);
        if (socket->waitForEncrypted(ConnectTimeoutMs))
            return socket;
        if (socket->error() == QAbstractSocket::SslHandshakeFailedError)
            throw connectionError(QStringLiteral("сервер %1 не принял ключ доступа").arg(host));
        throw connectionError(QStringLiteral("сервер %1:%2 не отвечает").arg(host).arg(port));
    };
}

bool IsConnected(const QIODevice &device)
{
    if (const auto *socket = qobject_cast<const QAbstractSocket *>(&device))
        return socket->state() == QAbstractSocket::ConnectedState;
    if (const auto *socket = qobject_cast<const QLocalSocket *>(&device))
        return socket->state() == QLocalSocket::ConnectedState;
    return false;
}
