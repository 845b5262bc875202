#include "storage/remote/protocol.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QtEndian>
#include <algorithm>

namespace {

constexpr qsizetype LengthBytes = 4;

const QString OperationKey = QStringLiteral("op");
const QString TextKey = QStringLiteral("text");
const QString ParamsKey = QStringLiteral("params");
const QString BatchKey = QStringLiteral("batch");
const QString ResultKey = QStringLiteral("result");
const QString ErrorKey = QStringLiteral("error");
const QString PartKey = QStringLiteral("part");

// Room in a frame for the map around a request's batch or an answer's bytes.
constexpr qsizetype EnvelopeBytes = 1024;

// The same kinds of value the local client binds, so a statement means the same on both sides.
QCborValue encodeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QCborValue(nullptr);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    default:
        return QCborValue(value.toString());
    }
}

QVariant decodeValue(const QCborValue &value)
{
    if (value.isNull())
        return QVariant();
    if (value.isInteger())
        return value.toInteger();
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return value.toString();
    throw ProtocolError("unexpected parameter type");
}

QCborArray encodeValues(const QVariantList &values)
{
    QCborArray array;
    for (const QVariant &value : values)
        array.append(encodeValue(value));
    return array;
}

QVariantList decodeValues(const QCborValue &values)
{
    if (!values.isArray())
        throw ProtocolError("parameters are not an array");
    QVariantList list;
    for (const QCborValue &value : values.toArray())
        list << decodeValue(value);
    return list;
}

QString decodeText(const QCborValue &text)
{
    if (!text.isString())
        throw ProtocolError("text expected");
    return text.toString();
}

QList<SqlStatement> decodeBatch(const QCborValue &batch)
{
    if (!batch.isArray())
        throw ProtocolError("batch is not an array");
    QList<SqlStatement> statements;
    for (const QCborValue &item : batch.toArray()) {
        const QCborArray pair = item.toArray();
        if (!item.isArray() || pair.size() != 2)
            throw ProtocolError("batch statement is not a pair");
        statements.append({decodeText(pair[0]), decodeValues(pair[1])});
    }
    return statements;
}

RemoteOperation decodeOperation(const QCborValue &operation)
{
    const qint64 code = operation.toInteger(0);
    if (code < qint64(RemoteOperation::ExecuteList) || code > qint64(RemoteOperation::RollBack))
        throw ProtocolError("unknown operation");
    return RemoteOperation(code);
}

QCborArray encodeStatement(const SqlStatement &statement)
{
    return QCborArray{statement.sql, encodeValues(statement.params)};
}

} // namespace

QByteArray Frame(const QCborValue &message)
{
    const QByteArray body = message.toCbor();
    QByteArray frame(LengthBytes, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), frame.data());
    return frame + body;
}

std::optional<QCborValue> TakeMessage(QByteArray &buffer, qsizetype limit)
{
    if (buffer.size() < LengthBytes)
        return std::nullopt;
    const qsizetype length = qFromBigEndian<quint32>(buffer.constData());
    if (length > limit)
        throw ProtocolError("message too long");
    if (buffer.size() < LengthBytes + length)
        return std::nullopt;
    const QByteArray body = buffer.mid(LengthBytes, length);
    buffer.remove(0, LengthBytes + length);
    QCborStreamReader reader(body);
    const QCborValue message = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != body.size())
        throw ProtocolError("message is not one CBOR value");
    return message;
}

QCborMap EncodeRequest(const RemoteRequest &request)
{
    QCborMap map{{OperationKey, qint64(request.operation)}, {TextKey, request.text},
                 {ParamsKey, encodeValues(request.params)}};
    if (request.operation == RemoteOperation::ExecuteBatch) {
        QCborArray batch;
        for (const SqlStatement &statement : request.batch)
            batch.append(encodeStatement(statement));
        map.insert(BatchKey, batch);
    }
    return map;
}

QList<QList<SqlStatement>> BatchParts(const QList<SqlStatement> &statements)
{
    QList<QList<SqlStatement>> parts(1);
    qsizetype partBytes = 0;
    for (const SqlStatement &statement : statements) {
        const qsizetype bytes = QCborValue(encodeStatement(statement)).toCbor().size();
        if (!parts.last().isEmpty() && partBytes + bytes > MaxRequestBytes - EnvelopeBytes) {
            parts.append(QList<SqlStatement>());
            partBytes = 0;
        }
        parts.last().append(statement);
        partBytes += bytes;
    }
    return parts;
}

RemoteRequest DecodeRequest(const QCborValue &message)
{
    if (!message.isMap())
        throw ProtocolError("request is not a map");
    const QCborMap map = message.toMap();
    RemoteRequest request;
    request.operation = decodeOperation(map.value(OperationKey));
    request.text = decodeText(map.value(TextKey));
    request.params = decodeValues(map.value(ParamsKey));
    if (request.operation == RemoteOperation::ExecuteBatch)
        request.batch = decodeBatch(map.value(BatchKey));
    return request;
}

QCborMap ResultAnswer(const QCborValue &result)
{
    return QCborMap{{ResultKey, result}};
}

AnswerFrames::AnswerFrames(const QCborMap &answer)
{
    const QCborValue result = answer.value(ResultKey);
    if (result.isByteArray() && result.toByteArray().size() > MaxAnswerBytes - EnvelopeBytes)
        m_result = result.toByteArray();
    else
        m_answer = answer;
}

QByteArray AnswerFrames::Next()
{
    if (m_result.isEmpty()) {
        m_done = true;
        return Frame(m_answer);
    }
    const qsizetype length = std::min(MaxAnswerBytes - EnvelopeBytes, m_result.size() - m_sent);
    const QByteArray part = m_result.mid(m_sent, length);
    m_sent += length;
    m_done = m_sent == m_result.size();
    return Frame(m_done ? ResultAnswer(part) : QCborMap{{PartKey, part}});
}

std::optional<QCborValue> AnswerJoiner::Take(const QCborValue &message)
{
    const QCborMap map = message.toMap();
    if (map.size() == 1 && map.value(PartKey).isByteArray()) {
        m_parts += map.value(PartKey).toByteArray();
        return std::nullopt;
    }
    if (m_parts.isEmpty())
        return message;
    const QCborValue last = map.value(ResultKey);
    if (map.size() != 1 || !last.isByteArray())
        throw ProtocolError("parts of an answer end without a result");
    return ResultAnswer(std::exchange(m_parts, {}) + last.toByteArray());
}

QCborMap ErrorAnswer(const QString &message)
{
    return QCborMap{{ErrorKey, message}};
}

QCborValue AnswerResult(const QCborValue &answer)
{
    const QCborMap map = answer.toMap();
    if (!answer.isMap() || map.size() != 1)
        throw ProtocolError("answer is not a one-entry map");
    if (map.contains(ErrorKey))
        throw StorageError(map.value(ErrorKey).toString().toStdString());
    if (!map.contains(ResultKey))
        throw ProtocolError("answer holds neither a result nor an error");
    return map.value(ResultKey);
}
