#include "storage/resulttable.h"

#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

int ResultTable::FieldIndex(const QString &name) const
{
    for (int f = 0; f < m_fields; ++f)
        if (Get(0, f).compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

QByteArrayView ResultTable::GetUtf8(int row, int field) const
{
    if (row < 0 || row > m_rows || field < 0 || field >= m_fields)
        return {};
    const int i = cell(row, field);
    return QByteArrayView(m_text.constData() + m_offsets[i], qsizetype(m_offsets[i + 1] - m_offsets[i]));
}

QString ResultTable::Get(int row, int field) const
{
    return QString::fromUtf8(GetUtf8(row, field));
}

bool ResultTable::IsNull(int row, int field) const
{
    return row >= 0 && row <= m_rows && field >= 0 && field < m_fields && m_null[size_t(cell(row, field))];
}

qint64 ResultTable::GetInt(int row, int field) const
{
    const QByteArrayView text = GetUtf8(row, field);
    return QByteArray::fromRawData(text.data(), text.size()).toLongLong();
}

int ResultTable::RowFromID(qint64 id) const
{
    const int idField = FieldIndex(QStringLiteral("ID"));
    if (idField >= 0)
        for (int row = 1; row <= m_rows; ++row)
            if (GetInt(row, idField) == id)
                return row;
    return m_rows;
}

namespace {

// The block: the text first, so that the table read back keeps the block's own buffer as its
// text; then the cells' end offsets (one more than cells, the first 0) as 32-bit little-endian
// numbers, one byte per cell, 1 for NULL, and last the rows, fields and the text's length as
// 32-bit little-endian numbers. Copied in bulk: a list of a region has millions of cells.
constexpr qsizetype TrailerBytes = 3 * sizeof(quint32);

void putNumber(char *&at, quint32 value)
{
    qToLittleEndian(value, at);
    at += sizeof(quint32);
}

quint32 takeNumber(const char *&at)
{
    const quint32 value = qFromLittleEndian<quint32>(at);
    at += sizeof(quint32);
    return value;
}

} // namespace

QByteArray ResultTable::Serialize() const
{
    const qsizetype offsetBytes = qsizetype(m_offsets.size() * sizeof(quint32));
    QByteArray bytes(m_text.size() + offsetBytes + qsizetype(m_null.size()) + TrailerBytes, Qt::Uninitialized);
    char *at = bytes.data();
    std::memcpy(at, m_text.constData(), size_t(m_text.size()));
    at += m_text.size();
    qToLittleEndian<quint32>(m_offsets.data(), qsizetype(m_offsets.size()), at);
    at += offsetBytes;
    for (bool isNull : m_null)
        *at++ = isNull ? 1 : 0;
    putNumber(at, quint32(m_rows));
    putNumber(at, quint32(m_fields));
    putNumber(at, quint32(m_text.size()));
    return bytes;
}

std::optional<ResultTable> ResultTable::Deserialize(QByteArray bytes)
{
    if (bytes.size() < TrailerBytes)
        return std::nullopt;
    const char *trailer = bytes.constData() + bytes.size() - TrailerBytes;
    const quint32 rows = takeNumber(trailer), fields = takeNumber(trailer), textBytes = takeNumber(trailer);
    // Counted in 64 bits: the sizes come from the other side.
    const quint64 cells = (quint64(rows) + 1) * fields;
    // Every cell takes at least five bytes of the block, so a count beyond its size is refused
    // before the sum below could wrap round.
    if (rows >= quint32(std::numeric_limits<int>::max()) || fields >= quint32(std::numeric_limits<int>::max())
        || cells > quint64(bytes.size())
        || quint64(bytes.size()) != textBytes + (cells + 1) * sizeof(quint32) + cells + TrailerBytes)
        return std::nullopt;
    ResultTable t;
    t.m_rows = int(rows);
    t.m_fields = int(fields);
    const char *at = bytes.constData() + textBytes;
    t.m_offsets.resize(size_t(cells) + 1);
    qFromLittleEndian<quint32>(at, qsizetype(cells) + 1, t.m_offsets.data());
    at += (cells + 1) * sizeof(quint32);
    t.m_null.resize(size_t(cells));
    for (size_t i = 0; i < cells; ++i)
        t.m_null[i] = at[i] != 0;
    // Every cell must lie inside the text, or reading it would leave the buffer.
    if (t.m_offsets.front() != 0 || t.m_offsets.back() != textBytes
        || !std::is_sorted(t.m_offsets.cbegin(), t.m_offsets.cend()))
        return std::nullopt;
    bytes.truncate(qsizetype(textBytes));
    bytes.squeeze();
    t.m_text = std::move(bytes);
    return t;
}

ResultTable::Builder::Builder(const QList<QByteArray> &names)
{
    m_table.m_fields = int(names.size());
    for (const QByteArray &name : names)
        addCell(name.constData(), int(name.size()), false);
}

void ResultTable::Builder::addCell(const char *utf8, int length, bool isNull)
{
    // Copied in place rather than appended: appending costs more than the copy of a short cell,
    // and a list of a hundred thousand students has more than a million of them.
    QByteArray &text = m_table.m_text;
    const qsizetype end = text.size();
    if (end + length > text.capacity())
        text.reserve(std::max(2 * text.capacity(), end + length + 4096));
    text.resize(end + length);
    if (length > 0)
        std::memcpy(text.data() + end, utf8, size_t(length));
    m_table.m_offsets.push_back(quint32(text.size()));
    m_table.m_null.push_back(isNull);
}

ResultTable ResultTable::Builder::take()
{
    if (m_table.m_text.capacity() - m_table.m_text.size() > 65536)
        m_table.m_text.squeeze(); // the room left by the doubling of a long list

    if (m_table.m_fields > 0)
        m_table.m_rows = int(m_table.m_null.size() / size_t(m_table.m_fields)) - 1;
    return std::move(m_table);
}
