#include "storage/localclient.h"

#include "storage/collations.h"
#include "storage/schema.h"
#include "storage/sqliteerrors.h"

#include <QDir>
#include <QScopeGuard>
#include <charconv>
#include <limits>
#include <sqlite3.h>

namespace {

void bindValue(SQLite::Statement &statement, int index, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        statement.bind(index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        statement.bind(index, value.toDouble());
        break;
    default: {
        statement.bind(index, value.toString().toStdString()); // UTF-8 text, copied by SQLite
    }
    }
}

// An integer is written as SQLite would write its text, without SQLite making that text first:
// counts and IDs are most of the cells of the large results.
void addCell(ResultTable::Builder &builder, const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_NULL:
        builder.addCell("", 0, true);
        return;
    case SQLITE_INTEGER: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, column.getInt64()).ptr;
        builder.addCell(digits, int(end - digits), false);
        return;
    }
    default: {
        const char *text = column.getText(nullptr); // text first: the byte count refers to it
        builder.addCell(text ? text : "", text ? column.getBytes() : 0, text == nullptr);
    }
    }
}

// What a restricted client's one result may hold: several times the largest list the program
// reads (200 000 students), so that no statement of a peer, a cross join say, makes the server
// hold more than this for one answer.
constexpr qint64 RestrictedResultBytes = 256 * 1024 * 1024;
constexpr qint64 CellOverheadBytes = 5; // its offset and its NULL mark

ResultTable readAll(SQLite::Statement &statement, qint64 maxBytes = std::numeric_limits<qint64>::max())
{
    const int fields = statement.getColumnCount();
    QList<QByteArray> names;
    for (int f = 0; f < fields; ++f)
        names << QByteArray(statement.getColumnName(f));
    ResultTable::Builder builder(names);
    // A column reads its field of the current row, so one per field serves every row: a list of a
    // hundred thousand students makes twelve of them instead of a million.
    std::vector<SQLite::Column> columns;
    qint64 bytes = 0;
    while (statement.executeStep()) {
        if (columns.empty())
            for (int f = 0; f < fields; ++f)
                columns.push_back(statement.getColumn(f));
        for (const SQLite::Column &column : columns) {
            addCell(builder, column);
            bytes += column.getBytes() + CellOverheadBytes;
        }
        if (bytes > maxBytes)
            throw StorageError(QStringLiteral("Сервер отклонил запрос: ответ больше %1 МиБ")
                                   .arg(maxBytes / (1024 * 1024))
                                   .toStdString());
    }
    return builder.take();
}

// A failure to open names the file: the user may have several.
StorageError inFile(const QString &message, const QString &databaseFile)
{
    return StorageError(
        QStringLiteral("%1\nФайл базы данных: %2").arg(message, QDir::toNativeSeparators(databaseFile)).toStdString());
}

constexpr int OtherConnectionWaitMs = 5000;

// How many of SQLite's virtual machine steps go between two looks at a request's clock: a few
// microseconds of work, so that a request stops within a hair of its limit at no cost worth
// measuring.
constexpr int StepsBetweenClockLooks = 1000;

} // namespace

// Starts the limit of a request as it comes from the caller; the statements of a batch run under
// the clock of their batch.
class LocalClient::RequestClock {
public:
    explicit RequestClock(LocalClient &client) : m_client(client), m_outer(!client.m_requestDeadline)
    {
        if (!m_outer || m_client.m_requestLimit.count() == 0)
            return;
        m_client.m_requestDeadline = std::chrono::steady_clock::now() + m_client.m_requestLimit;
        m_client.m_overLimit = false;
    }
    ~RequestClock()
    {
        if (m_outer)
            m_client.m_requestDeadline.reset();
    }
    RequestClock(const RequestClock &) = delete;
    RequestClock &operator=(const RequestClock &) = delete;

private:
    LocalClient &m_client;
    bool m_outer;
};

// One thread at a time uses a client (the window's, or the server's on its own thread), so the
// connection goes without SQLite's lock on every call.
LocalClient::LocalClient(const QString &databaseFile) : LocalClient(databaseFile, AlreadyModelled{})
{
    try {
        CreateMissingTables(*this);
        removeEmptyStudents();
    } catch (const StorageError &e) {
        throw inFile(QString::fromUtf8(e.what()), databaseFile);
    }
}

// Only tidiness: a file that cannot be written now keeps its empty rows until an opening that can.
void LocalClient::removeEmptyStudents() noexcept
{
    try {
        RemoveEmptyStudents(*this);
    } catch (const StorageError &) {
    }
}

LocalClient::LocalClient(const QString &databaseFile, AlreadyModelled)
try : m_file(databaseFile),
    m_db(databaseFile.toUtf8().constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX) {
    PrepareConnection(m_db.getHandle());
    // A save waits for another connection's read to end (an unload copying the database, another
    // program's query) rather than failing at once.
    m_db.setBusyTimeout(OtherConnectionWaitMs);
    // Reading a region's file through a memory map spares copying every page the counts scan.
    sqlite3_exec(m_db.getHandle(), "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
} catch (const SQLite::Exception &e) {
    throw inFile(SqliteErrorText(e), databaseFile);
}

LocalClient::~LocalClient()
{
    m_statements.clear(); // statements must be finalised before the database closes
    if (m_inTransaction)
        execOwn("ROLLBACK");
}

void LocalClient::Restrict(ActionRefusal refusal)
{
    sqlite3_db_config(m_db.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    m_refusal = refusal;
    // Statements prepared before are prepared again, and put to the restriction, at their next run.
    sqlite3_set_authorizer(m_db.getHandle(), &LocalClient::authorize, this);
}

int LocalClient::authorize(void *client, int action, const char *first, const char *second, const char *, const char *)
{
    LocalClient &self = *static_cast<LocalClient *>(client);
    if (self.m_ownStatement)
        return SQLITE_OK;
    const QString refused = self.m_refusal(action, first, second);
    if (refused.isEmpty())
        return SQLITE_OK;
    if (self.m_refused.isEmpty())
        self.m_refused = refused;
    return SQLITE_DENY;
}

// A statement with a refused action fails with the reason for it rather than SQLite's bare words.
StorageError LocalClient::failure(const SQLite::Exception &e)
{
    if (std::exchange(m_overLimit, false))
        return StorageError(QStringLiteral("Сервер прервал запрос: он выполнялся дольше %1 с")
                                .arg(m_requestLimit.count() / 1000.0)
                                .toStdString());
    if (m_refused.isEmpty())
        return SqliteStorageError(e);
    return StorageError(std::exchange(m_refused, {}).toStdString());
}

// Runs the statement and turns an SQLite failure into a StorageError, leaving it reusable.
template <class Action>
auto LocalClient::guarded(SQLite::Statement &statement, Action action)
{
    try {
        auto result = action();
        statement.reset();
        return result;
    } catch (const SQLite::Exception &e) {
        statement.tryReset(); // answers the failure once more, already being told
        throw failure(e);
    } catch (...) {
        statement.tryReset(); // a statement stopped mid-way would keep its read of the file
        throw;
    }
}

std::unique_ptr<StorageClient> LocalClient::OpenReader()
{
    return OpenAnother();
}

std::unique_ptr<LocalClient> LocalClient::OpenAnother() const
{
    return std::unique_ptr<LocalClient>(new LocalClient(m_file, AlreadyModelled{}));
}

void LocalClient::LimitRequests(std::chrono::milliseconds limit)
{
    m_requestLimit = limit;
    sqlite3_progress_handler(m_db.getHandle(), StepsBetweenClockLooks, &LocalClient::progress, this);
}

int LocalClient::progress(void *client)
{
    LocalClient &self = *static_cast<LocalClient *>(client);
    if (self.m_ownStatement || !self.m_requestDeadline || std::chrono::steady_clock::now() < *self.m_requestDeadline)
        return 0;
    self.m_overLimit = true;
    return 1;
}

void LocalClient::Interrupt()
{
    sqlite3_interrupt(m_db.getHandle());
}

bool LocalClient::OnlyReads(const QString &sql)
{
    // The program's statements are few texts asked again and again.
    constexpr qsizetype MaxKnownStatements = 256;
    if (const auto known = m_onlyReads.constFind(sql); known != m_onlyReads.constEnd())
        return *known;
    sqlite3_stmt *statement = nullptr;
    m_refused.clear();
    const QByteArray text = sql.toUtf8();
    const int result = sqlite3_prepare_v2(m_db.getHandle(), text.constData(), int(text.size()), &statement, nullptr);
    const bool onlyReads = sqlite3_stmt_readonly(statement) != 0;
    sqlite3_finalize(statement);
    if (result != SQLITE_OK) {
        if (!m_refused.isEmpty())
            throw StorageError(std::exchange(m_refused, {}).toStdString());
        throw SqliteStorageError(sqlite3_extended_errcode(m_db.getHandle()),
                                 QString::fromUtf8(sqlite3_errmsg(m_db.getHandle())));
    }
    if (m_onlyReads.size() >= MaxKnownStatements)
        m_onlyReads.clear();
    m_onlyReads.insert(sql, onlyReads);
    return onlyReads;
}

bool LocalClient::KeepWriteAheadLog(bool on)
{
    QByteArray mode;
    const auto keep = [](void *kept, int, char **values, char **) {
        *static_cast<QByteArray *>(kept) = QByteArray(values[0] ? values[0] : "").toLower();
        return 0;
    };
    m_ownStatement = true;
    sqlite3_exec(m_db.getHandle(), on ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", keep, &mode, nullptr);
    m_ownStatement = false;
    return mode == (on ? "wal" : "delete");
}

// SQLite's data version tells the commits of other connections, its count of changes those of this
// one; together they change with every write, whoever made it.
std::optional<qint64> LocalClient::DataVersion()
{
    sqlite3_stmt *statement = nullptr;
    m_ownStatement = true;
    const auto own = qScopeGuard([&] {
        sqlite3_finalize(statement);
        m_ownStatement = false;
    });
    if (sqlite3_prepare_v2(m_db.getHandle(), "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK
        || sqlite3_step(statement) != SQLITE_ROW)
        throw SqliteStorageError(sqlite3_extended_errcode(m_db.getHandle()),
                                 QString::fromUtf8(sqlite3_errmsg(m_db.getHandle())));
    return (sqlite3_column_int64(statement, 0) << 32) ^ sqlite3_total_changes64(m_db.getHandle());
}

SQLite::Statement &LocalClient::prepared(const QString &sql, const QVariantList &params)
{
    // Texts with literals differ from call to call; keep the cache from growing without end.
    constexpr size_t MaxCachedStatements = 256;
    if (m_statements.size() >= MaxCachedStatements && !m_statements.count(sql))
        m_statements.clear();
    auto &slot = m_statements[sql];
    m_refused.clear();
    try {
        if (!slot)
            slot = std::make_unique<SQLite::Statement>(m_db, sql.toUtf8().toStdString());
        slot->clearBindings();
        for (int i = 0; i < params.size(); ++i)
            bindValue(*slot, i + 1, params[i]);
    } catch (const SQLite::Exception &e) {
        m_statements.erase(sql);
        throw failure(e);
    }
    return *slot;
}

ResultTable LocalClient::ExecuteList(const QString &sql, const QVariantList &params)
{
    const RequestClock clock(*this);
    SQLite::Statement &statement = prepared(sql, params);
    return guarded(statement,
                   [&] { return m_refusal ? readAll(statement, RestrictedResultBytes) : readAll(statement); });
}

qint64 LocalClient::Execute(const QString &sql, const QVariantList &params)
{
    const RequestClock clock(*this);
    SQLite::Statement &statement = prepared(sql, params);
    return guarded(statement, [&] {
        while (statement.executeStep()) {}
        return qint64(m_db.getLastInsertRowid());
    });
}

void LocalClient::execRaw(const char *sql)
{
    char *message = nullptr;
    if (execOwn(sql, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        throw SqliteStorageError(sqlite3_extended_errcode(m_db.getHandle()), text);
    }
}

QList<qint64> LocalClient::ExecuteBatch(const QList<SqlStatement> &statements)
{
    // A savepoint makes the batch all-or-nothing inside or outside a caller's transaction. Outside
    // one, its release is the commit, which a full disk can refuse.
    const RequestClock clock(*this);
    const bool ownTransaction = !TransactionOpen();
    execRaw("SAVEPOINT batch");
    try {
        QList<qint64> ids;
        for (const SqlStatement &s : statements) {
            const qint64 before = sqlite3_total_changes64(m_db.getHandle());
            const qint64 rowId = Execute(s.sql, s.params);
            const bool changed = sqlite3_total_changes64(m_db.getHandle()) > before;
            if (s.mustChange && !changed)
                throw WriteConflict("Запись изменена или удалена на другом компьютере");
            if (s.sql.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) && changed)
                ids << rowId;
        }
        execRaw("RELEASE batch");
        return ids;
    } catch (...) {
        undoAfterFailure(ownTransaction ? "ROLLBACK" : "ROLLBACK TO batch; RELEASE batch");
        throw;
    }
}

// The write lock is taken at the start, so that a transaction another connection holds is known
// here, after the wait for it to end, rather than half-way through the caller's write.
bool LocalClient::TransactionBegin(const TableInfo &)
{
    if (m_inTransaction)
        return false;
    try {
        execRaw("BEGIN IMMEDIATE");
    } catch (const StorageError &) {
        if (sqlite3_errcode(m_db.getHandle()) == SQLITE_BUSY)
            return false;
        throw;
    }
    m_inTransaction = true;
    return true;
}

void LocalClient::Commit()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    try {
        execRaw("COMMIT");
    } catch (...) {
        undoAfterFailure("ROLLBACK"); // a commit the disk refused leaves the old state, no transaction
        throw;
    }
}

void LocalClient::RollBack()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (TransactionOpen())
        execRaw("ROLLBACK");
}

// The failure being reported is the first one: when the undo fails as well (the disk gone), the
// caller is still told why the write failed. SQLite ends a transaction by itself after some
// failures (a full disk, say); nothing is left to undo then, and trying would hide the failure
// behind one of its own.
void LocalClient::undoAfterFailure(const char *sql) noexcept
{
    if (TransactionOpen())
        execOwn(sql);
}

int LocalClient::execOwn(const char *sql, char **message) noexcept
{
    m_ownStatement = true;
    const int result = sqlite3_exec(m_db.getHandle(), sql, nullptr, nullptr, message);
    m_ownStatement = false;
    return result;
}

bool LocalClient::TransactionOpen()
{
    return sqlite3_get_autocommit(m_db.getHandle()) == 0;
}
