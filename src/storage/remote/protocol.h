#pragma once
// What a storage client and the server say to each other: each request and each answer is one
// CBOR value behind a four-byte big-endian length. A peer that breaks these rules loses its
// connection; nothing it sends can reach the database half-read.
#include "storage/storageclient.h"

#include <QCborMap>
#include <QCborValue>
#include <optional>
#include <stdexcept>

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A merge sends thousands of students in one batch; nothing the program sends comes near this.
constexpr qsizetype MaxRequestBytes = 64 * 1024 * 1024;
// The list of every student of a region, as one result table.
constexpr qsizetype MaxAnswerBytes = 512 * 1024 * 1024;

enum class RemoteOperation { ExecuteList = 1, Execute, ExecuteBatch, TransactionBegin, Commit, RollBack };

struct RemoteRequest {
    RemoteOperation operation = RemoteOperation::ExecuteList;
    QString text; // the SQL, or the table name of a TransactionBegin
    QVariantList params;
    QList<SqlStatement> batch;
};

QByteArray Frame(const QCborValue &message);
// Takes the first whole message out of the buffer; none while it is still incomplete. Throws
// ProtocolError when its length passes the limit or its bytes are not exactly one CBOR value.
std::optional<QCborValue> TakeMessage(QByteArray &buffer, qsizetype limit);

QCborMap EncodeRequest(const RemoteRequest &request);
RemoteRequest DecodeRequest(const QCborValue &message); // throws ProtocolError

QCborMap ResultAnswer(const QCborValue &result);
QCborMap ErrorAnswer(const QString &message);
// The result of an answer; throws StorageError with the server's text for an error answer and
// ProtocolError for anything else that is not an answer.
QCborValue AnswerResult(const QCborValue &answer);
