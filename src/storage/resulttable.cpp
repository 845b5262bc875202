#include "storage/resulttable.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cstring>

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

QByteArray ResultTable::Serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(m_rows) << qint32(m_fields) << m_text;
    for (quint32 offset : m_offsets)
        out << offset;
    for (bool isNull : m_null)
        out << isNull;
    return bytes;
}

ResultTable ResultTable::Deserialize(const QByteArray &bytes)
{
    ResultTable t;
    QDataStream in(bytes);
    qint32 rows = 0, fields = 0;
    in >> rows >> fields >> t.m_text;
    t.m_rows = rows;
    t.m_fields = fields;
    const size_t cells = size_t(rows + 1) * size_t(fields);
    t.m_offsets.resize(cells + 1);
    for (quint32 &offset : t.m_offsets)
        in >> offset;
    t.m_null.resize(cells);
    for (size_t i = 0; i < cells; ++i) {
        bool isNull = false;
        in >> isNull;
        t.m_null[i] = isNull;
    }
    if (in.status() != QDataStream::Ok || t.m_offsets.back() != quint32(t.m_text.size()))
        return ResultTable();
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
