/*
 * Turns requests and answers between a storage client and its server into frames, a 4-byte
 * big-endian length followed by one CBOR value, and back. A request is built by EncodeRequest and
 * Frame and read back by TakeMessage and DecodeRequest. An answer is a plain map or a block of
 * bytes: AnswerFrames cuts a block into frames of limited size, and AnswerReader joins them until
 * the closing one arrives, then gives out the value or the block, or throws the error the answer
 * carries. A message of the wrong shape ends in ProtocolError.
 */
#include "storage/remote/protocol.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QtEndian>
#include <algorithm>

namespace {

constexpr qsizetype LengthBytes = 4;

// The encoding and decoding halves share these names, so renaming one breaks the exchange with a
// program that still uses the old name.
const QString OperationKey = QStringLiteral("op");
const QString TextKey = QStringLiteral("text");
const QString ParamsKey = QStringLiteral("params");
const QString BatchKey = QStringLiteral("batch");
const QString ResultKey = QStringLiteral("result");
const QString ErrorKey = QStringLiteral("error");
const QString ConflictKey = QStringLiteral("conflict");
const QString PartKey = QStringLiteral("part");

// Room in a frame for the map around a request's batch or an answer's bytes.
constexpr qsizetype EnvelopeBytes = 1024;

// The same kinds of value the local client binds, so a statement means the same on both sides.
QCborValue encodeValue(const QVariant &value)
{
    // Only an invalid QVariant becomes null; a null QString keeps its type and arrives as empty
    // text. Booleans travel as 0 or 1, and kinds not listed, such as dates, as their text.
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
    // Integers and reals stay apart on the way, so 2.0 arrives as a real and not as the integer 2.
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
        // A statement that must change a row carries a third element, true.
        const QCborArray fields = item.toArray();
        // toArray gives an empty array for anything else, so the kind is tested as well as the
        // size. A third element of false is refused: a statement without the demand has two
        // elements.
        if (!item.isArray() || fields.size() < 2 || fields.size() > 3 || (fields.size() == 3 && !fields[2].isTrue()))
            throw ProtocolError("batch statement is not a pair");
        statements.append({decodeText(fields[0]), decodeValues(fields[1]), fields.size() == 3});
    }
    return statements;
}

RemoteOperation decodeOperation(const QCborValue &operation)
{
    // A missing or non-numeric code reads as 0 and goes through the same range check. An operation
    // numbered outside these two ends is refused here.
    const qint64 code = operation.toInteger(0);
    if (code < qint64(RemoteOperation::ExecuteList) || code > qint64(RemoteOperation::DataVersion))
        throw ProtocolError("unknown operation");
    return RemoteOperation(code);
}

QCborArray encodeStatement(const SqlStatement &statement)
{
    QCborArray fields{statement.sql, encodeValues(statement.params)};
    if (statement.mustChange)
        fields.append(true);
    return fields;
}

// A frame written in place: room for the length, then the body straight after it, so that a
// result table's bytes are copied once into their frame and no more.
template <typename Write>
QByteArray writtenFrame(qsizetype bodyBytes, Write write)
{
    QByteArray frame(LengthBytes, Qt::Uninitialized);
    frame.reserve(LengthBytes + bodyBytes);
    {
        // The writer and the buffer work on the frame itself, so both are gone before the length
        // is filled in. The bytes asked for are only a reservation; a longer body makes the frame
        // grow.
        QBuffer device(&frame);
        device.open(QIODevice::Append);
        QCborStreamWriter writer(&device);
        write(writer);
    }
    // The length counts the body alone: a frame of 304 bytes begins with 00 00 01 2C, which is
    // 300.
    qToBigEndian(quint32(frame.size() - LengthBytes), frame.data());
    return frame;
}

// The frame of the one-entry map {key: bytes}, the same as the frame of that map as a CBOR value.
QByteArray blockFrame(const QString &key, QByteArrayView bytes)
{
    return writtenFrame(EnvelopeBytes + bytes.size(), [&](QCborStreamWriter &writer) {
        writer.startMap(1);
        writer.append(key);
        writer.appendByteString(bytes.data(), bytes.size());
        writer.endMap();
    });
}

QCborValue oneValue(QByteArrayView body)
{
    // The reader looks at the caller's bytes without copying them, so they must stay unchanged
    // until the value is built.
    QCborStreamReader reader(QByteArray::fromRawData(body.data(), body.size()));
    const QCborValue message = QCborValue::fromCbor(reader);
    // The offset must reach the end of the body, or bytes left over after a valid value would pass
    // unnoticed.
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != body.size())
        throw ProtocolError("message is not one CBOR value");
    return message;
}

std::optional<QString> readText(QCborStreamReader &reader)
{
    if (!reader.isString())
        return std::nullopt;
    QString text;
    // A CBOR string may come in several chunks. Reading on to EndOfString also moves the reader to
    // the value behind the key.
    for (auto chunk = reader.readString(); chunk.status != QCborStreamReader::EndOfString;
         chunk = reader.readString()) {
        if (chunk.status == QCborStreamReader::Error)
            return std::nullopt;
        text += chunk.data;
    }
    return text;
}

// Appends the byte string under the reader to the block, read straight from the frame. Its
// length comes from the other side: it is checked against the frame before anything is allocated.
bool appendBytes(QCborStreamReader &reader, QByteArray &block, qsizetype frameBytes)
{
    for (;;) {
        const qsizetype chunk = reader.currentStringChunkSize();
        if (chunk < 0 || chunk > frameBytes)
            return false;
        const qsizetype before = block.size();
        block.resize(before + chunk);
        const auto read = reader.readStringChunk(block.data() + before, chunk);
        // Only the bytes really read are kept. The round that meets the end of the string
        // therefore adds nothing; after an error the earlier chunks remain, and readBlockPart cuts
        // them off.
        block.resize(before + (read.status == QCborStreamReader::Ok ? read.data : 0));
        if (read.status != QCborStreamReader::Ok)
            return read.status == QCborStreamReader::EndOfString;
    }
}

// The key of a frame that is the one-entry map {"part" or "result": bytes}, its bytes appended to
// the block; none for any other frame, with the block as it was.
std::optional<QString> readBlockPart(QByteArrayView body, QByteArray &block)
{
    QCborStreamReader reader(QByteArray::fromRawData(body.data(), body.size()));
    // Up to the check for a byte string a mismatch is no error: {"result": 5} is left for Take to
    // decode as a plain value. From there on the frame can only be a block part, and damage
    // throws.
    if (!reader.isMap() || !reader.isLengthKnown() || reader.length() != 1 || !reader.enterContainer())
        return std::nullopt;
    const std::optional<QString> key = readText(reader);
    if (!key || (*key != PartKey && *key != ResultKey) || !reader.isByteArray())
        return std::nullopt;
    const qsizetype before = block.size();
    if (!appendBytes(reader, block, body.size()) || !reader.leaveContainer()
        || reader.lastError() != QCborError::NoError || reader.currentOffset() != body.size()) {
        block.truncate(before);
        throw ProtocolError("a part of an answer is not whole");
    }
    return key;
}

// The result of an answer; throws StorageError with the server's text for an error answer and
// ProtocolError for anything else that is not an answer.
QCborValue answerResult(const QCborValue &answer)
{
    const QCborMap map = answer.toMap();
    if (!answer.isMap() || map.size() != 1)
        throw ProtocolError("answer is not a one-entry map");
    if (map.contains(ErrorKey))
        throw StorageError(map.value(ErrorKey).toString().toStdString());
    // A conflict has its own key so that the caller can tell WriteConflict from other storage
    // errors.
    if (map.contains(ConflictKey))
        throw WriteConflict(map.value(ConflictKey).toString().toStdString());
    if (!map.contains(ResultKey))
        throw ProtocolError("answer holds neither a result nor an error");
    return map.value(ResultKey);
}

} // namespace

QByteArray Frame(const QCborValue &message)
{
    return writtenFrame(0, [&message](QCborStreamWriter &writer) { message.toCbor(writer); });
}

std::optional<QByteArrayView> FirstFrame(const QByteArray &buffer, qsizetype limit)
{
    if (buffer.size() < LengthBytes)
        return std::nullopt;
    // The length is checked as soon as its four bytes are in, so an oversized message is refused
    // before its body is collected. The limit does not count these four bytes.
    const qsizetype length = qFromBigEndian<quint32>(buffer.constData());
    if (length > limit)
        throw ProtocolError("message too long");
    if (buffer.size() < LengthBytes + length)
        return std::nullopt;
    // The view points into the buffer and is good only until the buffer changes.
    return QByteArrayView(buffer.constData() + LengthBytes, length);
}

// Call only after FirstFrame has found a whole frame, since the length is read here without a
// check.
void DropFirstFrame(QByteArray &buffer)
{
    buffer.remove(0, LengthBytes + qFromBigEndian<quint32>(buffer.constData()));
}

std::optional<QCborValue> TakeMessage(QByteArray &buffer, qsizetype limit)
{
    const std::optional<QByteArrayView> body = FirstFrame(buffer, limit);
    if (!body)
        return std::nullopt;
    // Decoded before the frame is dropped, because the body lies in the buffer. If decoding
    // throws, the frame stays at the front.
    const QCborValue message = oneValue(*body);
    DropFirstFrame(buffer);
    return message;
}

QCborMap EncodeRequest(const RemoteRequest &request)
{
    // Text and parameters are sent even when empty, as DecodeRequest refuses a request without
    // them.
    QCborMap map{
        {OperationKey, qint64(request.operation)}, {TextKey, request.text}, {ParamsKey, encodeValues(request.params)}};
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
    // Starting with one empty part means that an empty batch still gives one part.
    QList<QList<SqlStatement>> parts(1);
    qsizetype partBytes = 0;
    for (const SqlStatement &statement : statements) {
        const qsizetype bytes = QCborValue(encodeStatement(statement)).toCbor().size();
        // If the room were 100 bytes, statements of 60, 30 and 20 would give parts of 90 and 20. A
        // statement larger than the room gets a part to itself, still over the size; the first
        // test keeps an empty part from going before it.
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

// A byte string passed as the result looks like a block to AnswerReader, whose Value then refuses
// it.
QCborMap ResultAnswer(const QCborValue &result)
{
    return QCborMap{{ResultKey, result}};
}

AnswerFrames::AnswerFrames(const QCborMap &answer) : m_answer(answer) {}

AnswerFrames::AnswerFrames(const QByteArray &result) : m_result(result), m_isBlock(true) {}

QByteArray AnswerFrames::Next()
{
    if (!m_isBlock) {
        m_done = true;
        return Frame(m_answer);
    }
    // With room for N bytes a frame, a block of 2N + 10 goes as two parts and a result of 10, and
    // one of exactly 2N as one part and a result of N. An empty block is a single empty result.
    const qsizetype length = std::min(MaxAnswerBytes - EnvelopeBytes, m_result.size() - m_sent);
    const QByteArrayView part(m_result.constData() + m_sent, length);
    m_sent += length;
    m_done = m_sent == m_result.size();
    QByteArray frame = blockFrame(m_done ? ResultKey : PartKey, part);
    // The frame already holds its own copy, so the block can be released. Next must not be called
    // again for it, as m_sent still stands at the old end.
    if (m_done)
        m_result = QByteArray();
    return frame;
}

// Answers true once the answer is complete and false while more parts are due.
bool AnswerReader::Take(QByteArrayView body)
{
    if (const std::optional<QString> key = readBlockPart(body, m_block)) {
        m_inParts = true;
        m_isBlock = *key == ResultKey;
        return m_isBlock;
    }
    // Once a part has come, only parts and the closing result may follow; even an error answer is
    // refused here.
    if (m_inParts)
        throw ProtocolError("parts of an answer end without a result");
    m_answer = oneValue(body);
    return true;
}

QCborValue AnswerReader::Value() const
{
    if (m_isBlock)
        throw ProtocolError("a byte block where a value was due");
    return answerResult(m_answer);
}

// Moves the bytes out, so a second call gives an empty block.
QByteArray AnswerReader::TakeBlock()
{
    if (!m_isBlock) {
        answerResult(m_answer); // the server's error, if it is one
        throw ProtocolError("a value where a byte block was due");
    }
    return std::exchange(m_block, QByteArray());
}

QCborMap ErrorAnswer(const QString &message)
{
    return QCborMap{{ErrorKey, message}};
}

QCborMap ConflictAnswer(const QString &message)
{
    return QCborMap{{ConflictKey, message}};
}
