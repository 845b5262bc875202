#pragma once
// What a storage client and the server say to each other: each request and each answer is one
// CBOR value behind a four-byte big-endian length. A peer that breaks these rules loses its
// connection; nothing it sends can reach the database half-read.
#include "storage/storageclient.h"

#include <QCborMap>
#include <QCborValue>
#include <chrono>
#include <optional>
#include <stdexcept>

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one peer can make the server hold for a request it reads: a statement with its values is
// a few kilobytes, and a long batch (the seeding of the diagnoses, a merge) goes as several
// requests of at most this size inside its transaction.
constexpr qsizetype MaxRequestBytes = 1024 * 1024;
// The longest frame of an answer either side accepts. A longer result (the list of every student
// of a region) goes as several frames that the client joins.
constexpr qsizetype MaxAnswerBytes = 16 * 1024 * 1024;

// How long the server holds a transaction begin while another client's transaction is open, before
// it answers false: a save of the program takes milliseconds, and one held longer than this is
// told to the user as a database busy elsewhere.
constexpr std::chrono::seconds TransactionBeginWait{5};

enum class RemoteOperation { ExecuteList = 1, Execute, ExecuteBatch, TransactionBegin, Commit, RollBack, DataVersion };

struct RemoteRequest {
    RemoteOperation operation = RemoteOperation::ExecuteList;
    QString text; // the SQL, or the table name of a TransactionBegin
    QVariantList params;
    QList<SqlStatement> batch;
};

QByteArray Frame(const QCborValue &message);
// The body of the first whole frame in the buffer, read in place; none while it is incomplete.
// Throws ProtocolError when its length passes the limit.
std::optional<QByteArrayView> FirstFrame(const QByteArray &buffer, qsizetype limit);
// Removes the first frame, whose body FirstFrame gave, from the buffer.
void DropFirstFrame(QByteArray &buffer);
// Takes the first whole message out of the buffer; none while it is still incomplete. Throws
// ProtocolError when its length passes the limit or its bytes are not exactly one CBOR value.
std::optional<QCborValue> TakeMessage(QByteArray &buffer, qsizetype limit);

QCborMap EncodeRequest(const RemoteRequest &request);
// The batch cut, in order, into parts whose requests stay within MaxRequestBytes; a statement too
// long for any request is a part of its own, which the client then refuses to send.
QList<QList<SqlStatement>> BatchParts(const QList<SqlStatement> &statements);
RemoteRequest DecodeRequest(const QCborValue &message); // throws ProtocolError

QCborMap ResultAnswer(const QCborValue &result);

// The frames of one answer, each within MaxAnswerBytes. A result table's bytes go straight from
// their block into frames, as parts when they are too long for one, the last of them as the
// result. Cut one frame at a time, so that a server sending to a slow reader holds the result once
// and not its frames besides.
class AnswerFrames {
public:
    explicit AnswerFrames(const QCborMap &answer);
    explicit AnswerFrames(const QByteArray &result);
    bool AtEnd() const { return m_done; }
    QByteArray Next();

private:
    QCborMap m_answer; // an answer that is not a byte block
    QByteArray m_result; // the block being cut, when it is
    bool m_isBlock = false;
    qsizetype m_sent = 0;
    bool m_done = false;
};

// Reads one answer from its frames as they arrive. A byte block's parts go straight into one
// buffer: a result table of a region is tens of megabytes, and every copy of it costs.
class AnswerReader {
public:
    // Takes the body of the next frame; true once the answer is whole. Throws ProtocolError for a
    // frame that is not part of an answer.
    bool Take(QByteArrayView body);
    // The result that is not a byte block; throws StorageError with the server's text for an error
    // answer and ProtocolError for anything else that is not such a result.
    QCborValue Value() const;
    // The result that is a byte block, taken out; throws as Value() does.
    QByteArray TakeBlock();

private:
    QCborValue m_answer;
    QByteArray m_block;
    bool m_inParts = false;
    bool m_isBlock = false;
};
QCborMap ErrorAnswer(const QString &message);
// The answer to a batch refused as a write conflict, which the client throws as WriteConflict.
QCborMap ConflictAnswer(const QString &message);
