#include "storage/remote/serverengine.h"

#include "storage/remote/peerauthorizer.h"
#include "storage/remote/protocol.h"
#include "storage/remote/serversession.h"

#include <QCborArray>
#include <QDebug>
#include <QScopeGuard>

namespace {

const TableInfo &modelTable(const QString &name)
{
    for (const TableInfo *table : CreateModel())
        if (table->name == name)
            return *table;
    throw StorageError(QStringLiteral("Неизвестная таблица %1").arg(name).toStdString());
}

} // namespace

ServerEngine::ServerEngine(const QString &databaseFile, std::chrono::milliseconds idleLimit) : m_database(databaseFile)
{
    m_database.Restrict(PeerRefusal); // brought up to the model; what runs on it now is the clients' SQL
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleLimit);
    m_idle.callOnTimeout([this] { expire(); });
}

bool ServerEngine::MayRun(const ServerSession &session, const RemoteRequest &request) const
{
    // The data version reads no table, so it need not wait for another session's transaction.
    return !m_owner || m_owner == &session || request.operation == RemoteOperation::TransactionBegin
           || request.operation == RemoteOperation::DataVersion;
}

AnswerFrames ServerEngine::Run(ServerSession &session, const RemoteRequest &request)
{
    const auto noted = qScopeGuard([this, &session] { noteRequest(session); });
    try {
        // A result table goes as its byte block, framed straight from it.
        if (request.operation == RemoteOperation::ExecuteList)
            return AnswerFrames(m_database.ExecuteList(request.text, request.params).Serialize());
        return AnswerFrames(ResultAnswer(execute(session, request)));
    } catch (const WriteConflict &e) {
        return AnswerFrames(ConflictAnswer(QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        return AnswerFrames(ErrorAnswer(QString::fromUtf8(e.what())));
    }
}

QCborValue ServerEngine::execute(ServerSession &session, const RemoteRequest &request)
{
    switch (request.operation) {
    case RemoteOperation::ExecuteList: // Run frames a result table itself
        break;
    case RemoteOperation::Execute:
        return m_database.Execute(request.text, request.params);
    case RemoteOperation::ExecuteBatch: {
        QCborArray ids;
        for (qint64 id : m_database.ExecuteBatch(request.batch))
            ids.append(id);
        return ids;
    }
    case RemoteOperation::TransactionBegin:
        return begin(session, request.text);
    case RemoteOperation::Commit:
    case RemoteOperation::RollBack:
        // Only the owner gets here while a transaction is open; without one there is nothing to end.
        finish(request.operation == RemoteOperation::Commit);
        return QCborValue(nullptr);
    case RemoteOperation::DataVersion:
        return m_database.DataVersion().value_or(0);
    }
    return QCborValue(nullptr);
}

bool ServerEngine::begin(ServerSession &session, const QString &tableName)
{
    if (m_owner)
        return false;
    if (!m_database.TransactionBegin(modelTable(tableName)))
        return false;
    m_owner = &session;
    m_transaction = {tableName, QDateTime::currentDateTime(), 0};
    return true;
}

// Counted after the request has run: the idle time is the owner's, not the server's.
void ServerEngine::noteRequest(const ServerSession &session)
{
    if (m_owner != &session)
        return;
    ++m_transaction.requests;
    m_idle.start();
}

void ServerEngine::expire()
{
    ServerSession *owner = m_owner;
    if (!owner)
        return;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    qWarning().noquote() << QStringLiteral("%1 Клиент %2 молчал %3 с внутри транзакции (таблица %4, начата %5, "
                                           "запросов в ней: %6): транзакция отменена, соединение закрыто")
                                .arg(QDateTime::currentDateTime().toString(format), owner->Peer())
                                .arg(m_idle.interval() / 1000.0)
                                .arg(m_transaction.table, m_transaction.began.toString(format))
                                .arg(m_transaction.requests);
    Forget(owner);
    owner->Close();
}

void ServerEngine::finish(bool commit)
{
    if (!m_owner)
        return;
    const auto released = qScopeGuard([this] { release(); });
    if (!commit) {
        m_database.RollBack();
        return;
    }
    try {
        m_database.Commit();
    } catch (...) {
        m_database.RollBack(); // a failed commit leaves nothing behind for the next session
        throw;
    }
}

void ServerEngine::release()
{
    m_owner = nullptr;
    m_idle.stop();
    for (ServerSession *session : std::exchange(m_held, {}))
        QMetaObject::invokeMethod(session, &ServerSession::Resume, Qt::QueuedConnection);
}

void ServerEngine::Hold(ServerSession *session)
{
    if (!m_held.contains(session))
        m_held.append(session);
}

void ServerEngine::Forget(ServerSession *session)
{
    m_held.removeAll(session);
    if (m_owner != session)
        return;
    try {
        finish(false);
    } catch (const std::exception &) {
        // The connection is gone and nobody is waiting for the answer.
    }
}
