/*
 * Holds diagnoses in memory and offers list, load, add, change and delete on them by ID, as the
 * database functions do for stored rows. An ID is the entry's place counted from 1, so after a
 * deletion the IDs of an earlier List no longer fit. From here the entries go either into INSERT
 * statements or into a CBOR array and back. All these forms take their attributes from
 * attributeColumns, so they agree on which columns there are and in what order.
 */
#include "records/diagnosisdraft.h"

#include "storage/values.h"

#include <QCborMap>

namespace {

const QString DestKey = QStringLiteral("dest");
const QString CodeKey = QStringLiteral("code");

// The attribute columns, the pivot's references left out: the dictionary entry is kept beside
// them and the student is the one the save adds.
QList<int> attributeColumns()
{
    QList<int> columns;
    const TableInfo &table = TSQLPersonDiagnoses::tableInfo();
    for (int column = 0; column < table.columns.size(); ++column)
        if (table.columns[column].type != ColumnType::Reference)
            columns << column;
    return columns;
}

void addText(ResultTable::Builder &row, const QString &text)
{
    // The cell's size is in UTF-8 bytes, not letters: a Cyrillic letter takes two.
    const QByteArray utf8 = text.toUtf8();
    row.addCell(utf8.constData(), int(utf8.size()), false);
}

} // namespace

ResultTable DiagnosisDraft::List() const
{
    QList<QByteArray> names{"ID", "Code"};
    const TableInfo &table = TSQLPersonDiagnoses::tableInfo();
    for (int column : attributeColumns())
        names << table.columns[column].name.toUtf8();
    ResultTable::Builder builder(names);
    for (int i = 0; i < m_entries.size(); ++i) {
        // Counting from 1 keeps 0 free to mean "no row", as in DiagnosisIdAt. The third entry has
        // ID 3 and lies at index 2.
        addText(builder, QString::number(i + 1));
        addText(builder, m_entries[i].dictionary.Code);
        for (int column : attributeColumns())
            addText(builder, m_entries[i].attributes.GetFieldValue(table.columns[column].name));
    }
    return builder.take();
}

bool DiagnosisDraft::Load(qint64 id, TSQLPersonDiagnoses &diagnosis) const
{
    if (!holds(id))
        return false;
    diagnosis = m_entries[id - 1].attributes;
    // The ID held inside the attributes means nothing in a draft; the caller gets the place, which
    // Change and Delete accept.
    diagnosis.ID = id;
    return true;
}

bool DiagnosisDraft::Add(const TSQLPersonDiagnose &entry, const TSQLPersonDiagnoses &attributes)
{
    if (entry.ID == 0)
        return false;
    // Only the dictionary ID is compared, so the same diagnosis with other attributes is refused
    // too.
    for (const Entry &held : m_entries)
        if (held.dictionary.ID == entry.ID)
            return false;
    m_entries.append({entry, attributes});
    return true;
}

bool DiagnosisDraft::Change(qint64 id, const TSQLPersonDiagnose &entry, const TSQLPersonDiagnoses &attributes)
{
    if (!holds(id) || entry.ID == 0)
        return false;
    m_entries[id - 1] = {entry, attributes};
    return true;
}

void DiagnosisDraft::Delete(qint64 id)
{
    if (holds(id))
        m_entries.removeAt(id - 1);
}

QList<SqlStatement> DiagnosisDraft::Inserts(const QString &studentIdSql) const
{
    const TableInfo &table = TSQLPersonDiagnoses::tableInfo();
    QStringList names{QStringLiteral("Source"), QStringLiteral("Dest")};
    // The student's ID goes into the statement as SQL text, not as a value, because it may be a
    // subquery such as NewStudentIdSql, which is evaluated when the insert runs. The student's row
    // must therefore be added earlier in the same batch.
    QStringList marks{studentIdSql, QStringLiteral("?")};
    for (int column : attributeColumns()) {
        names << table.columns[column].name;
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QList<SqlStatement> inserts;
    for (const Entry &entry : m_entries) {
        // Dest has the first "?", so its value leads; Source has no mark and no value.
        QVariantList values{entry.dictionary.ID};
        for (int column : attributeColumns())
            values << ValueToSql(entry.attributes.value(column), table.columns[column].type);
        inserts.append({sql, values});
    }
    return inserts;
}

QCborArray DiagnosisDraft::ToCbor() const
{
    const TableInfo &table = TSQLPersonDiagnoses::tableInfo();
    QCborArray array;
    for (const Entry &entry : m_entries) {
        // Of the dictionary entry only the ID and the code are kept. The attributes are stored as
        // text under their column names, so FromCbor finds them by name and not by position.
        QCborMap map{{DestKey, entry.dictionary.ID}, {CodeKey, entry.dictionary.Code}};
        for (int column : attributeColumns())
            map.insert(table.columns[column].name, entry.attributes.GetFieldValue(table.columns[column].name));
        array.append(map);
    }
    return array;
}

DiagnosisDraft DiagnosisDraft::FromCbor(const QCborArray &array)
{
    const TableInfo &table = TSQLPersonDiagnoses::tableInfo();
    DiagnosisDraft draft;
    for (const QCborValue &item : array) {
        // An item that is not a map reads as an empty one; its ID is then 0 and the check below
        // drops it, while the other entries are still read.
        const QCborMap map = item.toMap();
        Entry entry;
        entry.dictionary.ID = map.value(DestKey).toInteger();
        entry.dictionary.Code = map.value(CodeKey).toString();
        for (int column : attributeColumns())
            entry.attributes.setValue(column, TextToValue(map.value(table.columns[column].name).toString().toUtf8(),
                                                          table.columns[column].type));
        if (entry.dictionary.ID > 0 && !entry.dictionary.Code.isEmpty())
            draft.m_entries.append(entry);
    }
    return draft;
}
