#pragma once
// The storage client of a server computer's window and of a network computer: every primitive is
// one request to the server, sent over a connection that is opened at the first request and
// opened again after the server has closed it.
#include "storage/storageclient.h"

#include <QIODevice>
#include <functional>
#include <memory>

class AnswerReader;
struct RemoteRequest;
enum class RemoteOperation;

class RemoteClient : public StorageClient {
public:
    // Opens a connection to the server; throws StorageError with the reason when none opens.
    using Connector = std::function<std::unique_ptr<QIODevice>()>;

    explicit RemoteClient(Connector connector);
    ~RemoteClient() override;

    ResultTable ExecuteList(const QString &sql, const QVariantList &params = {}) override;
    qint64 Execute(const QString &sql, const QVariantList &params = {}) override;
    QList<qint64> ExecuteBatch(const QList<SqlStatement> &statements) override;
    // False when this client has its transaction open already; while another client holds the
    // server's, waits for it to end, and throws StorageError saying that the database is busy when
    // the server has waited its bound.
    bool TransactionBegin(const TableInfo &table) override;
    void Commit() override;
    void RollBack() override;
    // Asked only over a connection already open, so that a server gone away never keeps the caller
    // waiting for it.
    std::optional<qint64> DataVersion() override;

private:
    using ResultCheck = bool (QCborValue::*)() const;
    // Sends the request and answers the result, which must pass the check.
    QCborValue call(const RemoteRequest &request, ResultCheck check);
    void endTransaction(RemoteOperation operation);
    // Sends the request and hands its whole answer to the use; a broken connection or an answer
    // out of the protocol drops the connection and throws StorageError saying so.
    void exchange(const RemoteRequest &request, const std::function<void(AnswerReader &)> &use);
    AnswerReader send(const QByteArray &frame);
    void readAvailable(QIODevice &device);
    QIODevice &connection();
    void dropConnection();

    Connector m_connector;
    std::unique_ptr<QIODevice> m_device;
    QByteArray m_received;
    bool m_inTransaction = false;
};

// The local socket of a server on this computer.
RemoteClient::Connector LocalConnector(const QString &serverName);
// TLS to a server on the network, admitted by the access key.
RemoteClient::Connector NetworkConnector(const QString &host, quint16 port, const QByteArray &key);
// Whether the connection is still open as far as this side knows.
bool IsConnected(const QIODevice &device);
