#include "storage/remote/serverengine.h"

#include "storage/remote/protocol.h"
#include "storage/remote/serversession.h"

#include <QCborArray>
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

ServerEngine::ServerEngine(const QString &databaseFile) : m_database(databaseFile) {}

bool ServerEngine::MayRun(const ServerSession &session, const RemoteRequest &request) const
{
    return !m_owner || m_owner == &session || request.operation == RemoteOperation::TransactionBegin;
}

QCborMap ServerEngine::Run(const ServerSession &session, const RemoteRequest &request)
{
    try {
        return ResultAnswer(execute(session, request));
    } catch (const std::exception &e) {
        return ErrorAnswer(QString::fromUtf8(e.what()));
    }
}

QCborValue ServerEngine::execute(const ServerSession &session, const RemoteRequest &request)
{
    switch (request.operation) {
    case RemoteOperation::ExecuteList:
        return m_database.ExecuteList(request.text, request.params).Serialize();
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
    }
    return QCborValue(nullptr);
}

bool ServerEngine::begin(const ServerSession &session, const QString &tableName)
{
    if (m_owner)
        return false;
    if (!m_database.TransactionBegin(modelTable(tableName)))
        return false;
    m_owner = &session;
    return true;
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
