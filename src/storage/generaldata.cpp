/*
 * Reads and writes the Statistic rows that hold one МО's values by name, and also moves students
 * between МО and looks up a plan. A value lives in Comments when its name is "Comment" and in the
 * integer Value otherwise, but callers see text either way. SaveGeneralData and UpdateStudentsMO
 * write inside inTransaction, which undoes everything when the callback throws, while
 * WriteStatistic opens no transaction of its own.
 */
#include "storage/generaldata.h"

#include "storage/storageclient.h"

#include <QHash>

namespace {

const QString Comment = QStringLiteral("Comment");

bool findStatistic(StorageClient &client, qint64 moId, const QString &name, TSQLStatistic &row)
{
    return client.Retrieve(QStringLiteral("MO = ? and Name = ?"), row, {moId, name});
}

int integerValue(const QString &name, const QString &text)
{
    // Spaces around the number are accepted, so " 12 " gives 12; an empty text, "12.5" or a number
    // beyond int throws.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw StorageError(QStringLiteral("Значение «%1» (%2) не является целым числом").arg(text, name).toStdString());
    return value;
}

// Runs the write inside one transaction of the table; false when one was already open.
template <class Write>
bool inTransaction(StorageClient &client, const TableInfo &table, Write write)
{
    // LocalClient also answers false when another connection still holds the write lock after the
    // wait, so false means the callback never ran.
    if (!client.TransactionBegin(table))
        return false;
    try {
        write();
        client.Commit();
    } catch (...) {
        // After a failed Commit, LocalClient has already ended its transaction and this call does
        // nothing there.
        client.RollBack();
        throw;
    }
    return true;
}

} // namespace

QString StatisticValue(StorageClient &client, const QString &name, qint64 moId)
{
    TSQLStatistic row;
    if (!findStatistic(client, moId, name, row))
        return QStringLiteral("0");
    if (name == Comment)
        return row.Comments;
    return row.Value == -1 ? QStringLiteral("0") : QString::number(row.Value);
}

void WriteStatistic(StorageClient &client, qint64 moId, const QString &name, const QString &text)
{
    // A found row keeps its other columns, so the update changes just the one field set below.
    TSQLStatistic row;
    const bool found = findStatistic(client, moId, name, row);
    row.MO = int(moId);
    row.Name = name;
    if (name == Comment)
        row.Comments = text;
    else
        row.Value = integerValue(name, text);
    if (found)
        client.Update(row);
    else
        client.Add(row);
}

GeneralData StoredGeneralData(StorageClient &client, qint64 moId, const QStringList &names)
{
    const ResultTable rows =
        client.ExecuteList(QStringLiteral("select Name, Value, Comments from Statistic where MO = ?"), {moId});
    // Going backwards lets an earlier row overwrite a later one: with 5 then 7 under one name, 7
    // goes in first and 5 replaces it.
    QHash<QString, QString> stored;
    for (int row = rows.RowCount(); row >= 1; --row) { // the first row of a name wins, as in StatisticValue
        const QString name = rows.Get(row, 0);
        const qint64 value = rows.GetInt(row, 1);
        stored.insert(name, name == Comment ? rows.Get(row, 2)
                                            : (value == -1 ? QStringLiteral("0") : QString::number(value)));
    }
    GeneralData values;
    for (const QString &name : names)
        values.append({name, stored.value(name, QStringLiteral("0"))});
    return values;
}

bool SaveGeneralData(StorageClient &client, qint64 moId, const GeneralData &values, bool replaceAll,
                     const GeneralData &seen)
{
    // The comparison below depends on order and exact text, so the stored values are asked for in
    // the order of seen.
    QStringList seenNames;
    for (const auto &value : seen)
        seenNames << value.first;
    return inTransaction(client, TSQLStatistic::tableInfo(), [&] {
        // Read inside the transaction, so that no other computer writes between the look and the save.
        if (!seen.isEmpty() && StoredGeneralData(client, moId, seenNames) != seen)
            throw WriteConflict("Общие данные изменены на другом компьютере");
        // With the rows gone, WriteStatistic adds each name afresh; a name repeated in values
        // updates the row just added.
        if (replaceAll)
            client.Execute(QStringLiteral("delete from Statistic"));
        for (const auto &[name, text] : values)
            WriteStatistic(client, moId, name, text);
    });
}

bool UpdateStudentsMO(StorageClient &client, const QList<qint64> &studentIds, qint64 moId)
{
    // An empty list succeeds without a transaction, even while another is open.
    if (studentIds.isEmpty())
        return true;
    // Only the МО column changes, so each listed row gets one small update instead of a rewrite.
    QList<SqlStatement> updates;
    updates.reserve(studentIds.size());
    for (qint64 id : studentIds)
        updates.append({QStringLiteral("UPDATE Patients SET MO=? WHERE ID=?"), {moId, id}});
    return inTransaction(client, TSQLPatients::tableInfo(), [&] { client.ExecuteBatch(updates); });
}

QPair<int, int> PlanOfMO(StorageClient &client, const QString &moName)
{
    TSQLPlan plan;
    if (!client.Retrieve(QStringLiteral("MO = ?"), plan, {moName}))
        return {0, 0};
    return {plan.M, plan.W};
}
