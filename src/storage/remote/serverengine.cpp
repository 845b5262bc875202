#include "storage/remote/serverengine.h"

#include "storage/localclient.h"
#include "storage/remote/databasethread.h"
#include "storage/remote/peerauthorizer.h"
#include "storage/remote/readerpool.h"
#include "storage/remote/requestrunner.h"
#include "storage/remote/serversession.h"

#include <QDebug>
#include <QThread>
#include <algorithm>

namespace {

// Enough for the readers of every computer of a clinic at once; a machine with more cores than
// that gains nothing from more.
int readerCount()
{
    return std::clamp(QThread::idealThreadCount(), 4, 8);
}

const QString LostTransactionText =
    QStringLiteral("Сервер отменил транзакцию после ошибки в ней; изменения не сохранены");

QString tooLongText(std::chrono::milliseconds limit)
{
    return QStringLiteral("Сервер отменил транзакцию: она длилась дольше %1 с; изменения не сохранены")
        .arg(limit.count() / 1000.0);
}

} // namespace

ServerEngine::ServerEngine(const StorageServer::Settings &settings)
    : m_settings(settings), m_router(std::make_unique<LocalClient>(settings.databaseFile))
{
    // A file that cannot keep the log is still served, its readers then waiting for each commit.
    m_router->KeepWriteAheadLog(true);
    // Brought up to the model: what runs on the connections now is the clients' SQL.
    m_router->Restrict(PeerRefusal);
    const DatabaseThread::Open open = [this] {
        std::unique_ptr<LocalClient> connection = m_router->OpenAnother();
        connection->Restrict(PeerRefusal);
        connection->LimitRequests(m_settings.requestLimit);
        return connection;
    };
    m_writer = std::make_unique<DatabaseThread>(open);
    m_readers = std::make_unique<ReaderPool>(
        readerCount(), open, [this](quint64 session, const AnswerFrames &frames) { answer(session, frames); });
    m_idle.setSingleShot(true);
    m_idle.setInterval(settings.transactionIdleLimit);
    m_idle.callOnTimeout([this] { expireIdle(); });
    m_length.setSingleShot(true);
    m_length.callOnTimeout([this] { expireLength(); });
    m_beginExpiry.setSingleShot(true);
    m_beginExpiry.callOnTimeout([this] { expireBegins(); });
}

ServerEngine::~ServerEngine()
{
    m_readers.reset();
    m_writer.reset();
    // The last connection: a copy of the file made without the program is whole again.
    m_router->KeepWriteAheadLog(false);
}

quint64 ServerEngine::Adopt(ServerSession *session)
{
    m_sessions.insert(++m_lastSession, session);
    return m_lastSession;
}

void ServerEngine::Submit(ServerSession &session, const RemoteRequest &request)
{
    const quint64 id = session.Id();
    // The data version reads no table, so it need not wait for anyone's transaction.
    if (request.operation == RemoteOperation::DataVersion)
        return session.Answer(RunRequest(*m_router, request));
    if (m_ended.contains(id))
        return answerEnded(id, request);
    if (request.operation == RemoteOperation::TransactionBegin)
        return begin(id, request);
    if (m_transaction.owner == id)
        return runForOwner(request);
    switch (request.operation) {
    case RemoteOperation::Commit:
    case RemoteOperation::RollBack: // it has no transaction to end
        return session.Answer(AnswerFrames(ResultAnswer(QCborValue(nullptr))));
    case RemoteOperation::ExecuteList:
        return read(id, request);
    default:
        return write(id, request);
    }
}

void ServerEngine::Forget(ServerSession *session)
{
    const quint64 id = session->Id();
    m_sessions.remove(id);
    m_ended.remove(id);
    m_readers->Forget(id);
    std::erase_if(m_waiting, [id](const Waiting &waiting) { return waiting.session == id; });
    armBeginExpiry();
    if (m_transaction.owner != id)
        return;
    rollBack();
    release();
}

void ServerEngine::read(quint64 session, const RemoteRequest &request)
{
    bool onlyReads = false;
    try {
        onlyReads = m_router->OnlyReads(request.text);
    } catch (const std::exception &e) {
        return answer(session, AnswerFrames(ErrorAnswer(QString::fromUtf8(e.what()))));
    }
    if (onlyReads)
        return m_readers->Read(session, request);
    write(session, request); // a list that writes, as INSERT … RETURNING does
}

void ServerEngine::write(quint64 session, const RemoteRequest &request)
{
    if (m_transaction.owner)
        return m_waiting.push_back({session, request, Clock::time_point::max()});
    writeAlone(session, request);
}

// Outside any transaction: the writer may commit it together with others beside it.
void ServerEngine::writeAlone(quint64 session, const RemoteRequest &request)
{
    m_writer->Run(DatabaseThread::Write{request, m_settings.requestLimit,
                                        [this, session](const AnswerFrames &frames) { answer(session, frames); }});
}

void ServerEngine::begin(quint64 session, const RemoteRequest &request)
{
    if (m_transaction.owner == session) // its own is open already
        return answer(session, AnswerFrames(ResultAnswer(false)));
    if (!m_transaction.owner)
        return take(session, request);
    m_waiting.push_back({session, request, Clock::now() + m_settings.transactionBeginWait});
    armBeginExpiry();
}

void ServerEngine::take(quint64 session, const RemoteRequest &request)
{
    m_transaction = {
        session, request.text, QDateTime::currentDateTime(), Clock::now() + m_settings.transactionLengthLimit, 0, true};
    onWriter(session, request, m_settings.requestLimit, &ServerEngine::begun);
}

void ServerEngine::begun(quint64 session, const AnswerFrames &frames, bool transactionOpen)
{
    if (m_transaction.owner != session) // gone meanwhile, and its begin undone
        return;
    if (!transactionOpen) { // refused: a connection outside the server holds the file's write lock
        release();
        return answer(session, frames);
    }
    m_transaction.busy = false;
    ++m_transaction.requests;
    m_length.start(std::chrono::duration_cast<std::chrono::milliseconds>(m_transaction.deadline - Clock::now()));
    m_idle.start();
    answer(session, frames);
}

void ServerEngine::runForOwner(const RemoteRequest &request)
{
    if (tooLong()) {
        const quint64 owner = m_transaction.owner;
        endTooLong();
        return answerEnded(owner, request);
    }
    m_idle.stop();
    if (request.operation == RemoteOperation::Commit || request.operation == RemoteOperation::RollBack) {
        // The writer ends it before it runs whatever waited for it.
        onWriter(m_transaction.owner, request, m_settings.requestLimit, &ServerEngine::answered);
        return release();
    }
    m_transaction.busy = true;
    // Stopped when the transaction's time is up, if its own limit has not stopped it before.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_transaction.deadline - Clock::now());
    onWriter(m_transaction.owner, request, std::clamp(left, std::chrono::milliseconds(1), m_settings.requestLimit),
             &ServerEngine::ownerAnswered);
}

void ServerEngine::ownerAnswered(quint64 session, const AnswerFrames &frames, bool transactionOpen)
{
    if (m_transaction.owner != session) // gone meanwhile, and its transaction rolled back
        return;
    m_transaction.busy = false;
    ++m_transaction.requests;
    if (tooLong()) {
        endTooLong();
        return answerEnded(session, {});
    }
    if (!transactionOpen) { // SQLite rolled it back after a failure (a write stopped, a full disk)
        rollBack();
        release();
        m_ended.insert(session, LostTransactionText);
        return answer(session, frames);
    }
    m_idle.start();
    answer(session, frames);
}

// Until it says it knows (its rollback, or the commit that fails), the session is told why, and
// nothing it sends runs outside the transaction it thinks it is in.
void ServerEngine::answerEnded(quint64 session, const RemoteRequest &request)
{
    const bool rolledBack = request.operation == RemoteOperation::RollBack;
    const QString reason = m_ended.value(session);
    if (rolledBack || request.operation == RemoteOperation::Commit)
        m_ended.remove(session);
    answer(session, rolledBack ? AnswerFrames(ResultAnswer(QCborValue(nullptr))) : AnswerFrames(ErrorAnswer(reason)));
}

void ServerEngine::answered(quint64 session, const AnswerFrames &frames, bool)
{
    answer(session, frames);
}

void ServerEngine::answer(quint64 session, const AnswerFrames &frames)
{
    if (ServerSession *receiver = m_sessions.value(session))
        receiver->Answer(frames);
}

void ServerEngine::onWriter(quint64 session, const RemoteRequest &request, std::chrono::milliseconds limit, Then then)
{
    m_writer->Run([this, session, request, limit, then](LocalClient &database) -> std::function<void()> {
        database.LimitRequests(limit);
        const AnswerFrames frames = RunRequest(database, request);
        const bool open = database.TransactionOpen();
        return [this, session, frames, open, then] { (this->*then)(session, frames, open); };
    });
}

void ServerEngine::rollBack()
{
    m_writer->Run([](LocalClient &database) -> std::function<void()> {
        try {
            database.RollBack();
        } catch (const std::exception &) {
            // Nobody waits for this answer; SQLite has ended the transaction if it could not roll back.
        }
        return [] {};
    });
}

// The writer runs what comes next after the end of the transaction, posted before it. The writes
// that waited go first, sharing one commit, rather than each behind every transaction begun before
// it came; then the begin that came first.
void ServerEngine::release()
{
    m_transaction = {};
    m_idle.stop();
    m_length.stop();
    std::deque<Waiting> begins;
    for (Waiting &next : std::exchange(m_waiting, {}))
        if (next.request.operation == RemoteOperation::TransactionBegin)
            begins.push_back(std::move(next));
        else
            writeAlone(next.session, next.request);
    m_waiting = std::move(begins);
    if (!m_waiting.empty()) {
        const Waiting first = std::move(m_waiting.front());
        m_waiting.pop_front();
        take(first.session, first.request);
    }
    armBeginExpiry();
}

void ServerEngine::expireIdle()
{
    ServerSession *owner = m_sessions.value(m_transaction.owner);
    if (!owner || m_transaction.busy)
        return;
    note(QStringLiteral("молчал %1 с внутри транзакции").arg(m_idle.interval() / 1000.0),
         QStringLiteral("транзакция отменена, соединение закрыто"));
    rollBack();
    release();
    owner->Close();
}

void ServerEngine::expireLength()
{
    // A request under way is stopped at the same time; its answer ends the transaction.
    if (m_transaction.owner && !m_transaction.busy)
        endTooLong();
}

void ServerEngine::endTooLong()
{
    note(QStringLiteral("держал транзакцию открытой дольше %1 с")
             .arg(m_settings.transactionLengthLimit.count() / 1000.0),
         QStringLiteral("транзакция отменена"));
    const quint64 owner = m_transaction.owner;
    rollBack();
    release();
    m_ended.insert(owner, tooLongText(m_settings.transactionLengthLimit));
}

void ServerEngine::expireBegins()
{
    const Clock::time_point now = Clock::now();
    std::erase_if(m_waiting, [this, now](const Waiting &waiting) {
        if (waiting.until > now)
            return false;
        answer(waiting.session, AnswerFrames(ResultAnswer(false)));
        return true;
    });
    armBeginExpiry();
}

void ServerEngine::armBeginExpiry()
{
    const auto first = std::min_element(m_waiting.begin(), m_waiting.end(),
                                        [](const Waiting &a, const Waiting &b) { return a.until < b.until; });
    if (first == m_waiting.end() || first->until == Clock::time_point::max())
        return m_beginExpiry.stop();
    m_beginExpiry.start(std::max(std::chrono::milliseconds(0),
                                 std::chrono::ceil<std::chrono::milliseconds>(first->until - Clock::now())));
}

// The server's log is its error output, one dated line per event.
void ServerEngine::note(const QString &what, const QString &outcome) const
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const ServerSession *owner = m_sessions.value(m_transaction.owner);
    qWarning().noquote() << QStringLiteral("%1 Клиент %2 %3 (таблица %4, начата %5, запросов в ней: %6): %7")
                                .arg(QDateTime::currentDateTime().toString(format), owner ? owner->Peer() : QString(),
                                     what, m_transaction.table, m_transaction.began.toString(format))
                                .arg(m_transaction.requests)
                                .arg(outcome);
}
