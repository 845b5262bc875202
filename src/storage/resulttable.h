#pragma once
// The rows of a query, kept compactly: every cell's UTF-8 text in one buffer with offsets, so that
// a list of a hundred thousand students loads fast and in little memory. Row 0 holds the column
// names, rows 1..RowCount() the values.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class ResultTable {
public:
    class Builder;

    int RowCount() const { return m_rows; }
    int FieldCount() const { return m_fields; }
    int FieldIndex(const QString &name) const; // case-insensitive; -1 when absent
    QString Get(int row, int field) const;
    QByteArrayView GetUtf8(int row, int field) const;
    bool IsNull(int row, int field) const;
    qint64 GetInt(int row, int field) const;
    // Row (1..RowCount) holding the ID in the column "ID"; RowCount() when it is not there.
    int RowFromID(qint64 id) const;

    // The whole table as one byte block and back, for sending it over a connection; none for a
    // block that is not a whole table.
    QByteArray Serialize() const;
    static std::optional<ResultTable> Deserialize(QByteArray bytes);

private:
    int cell(int row, int field) const { return row * m_fields + field; }

    int m_rows = 0;
    int m_fields = 0;
    QByteArray m_text;
    std::vector<quint32> m_offsets{0}; // cell i spans m_offsets[i]..m_offsets[i+1]
    std::vector<bool> m_null;
};

class ResultTable::Builder {
public:
    explicit Builder(const QList<QByteArray> &names);
    void addCell(const char *utf8, int length, bool isNull);
    ResultTable take();

private:
    ResultTable m_table;
};
