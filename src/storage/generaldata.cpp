/*
 * Keeps named values as Statistic rows, moves students between МО and looks up plans, all through
 * the client the caller passes. A row is identified by МО and name, which findStatistic looks up
 * for reading and writing alike. SaveGeneralData and UpdateStudentsMO put their writes inside
 * inTransaction; WriteStatistic opens no transaction itself and can therefore run within theirs.
 */
#include "storage/generaldata.h"

#include "storage/storageclient.h"

namespace {

const QString Comment = QStringLiteral("Comment");

bool findStatistic(StorageClient &client, qint64 moId, const QString &name, TSQLStatistic &row)
{
    return client.Retrieve(QStringLiteral("MO = ? and Name = ?"), row, {moId, name});
}

int integerValue(const QString &name, const QString &text)
{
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
    // Someone else's open transaction is left as it is: write is not run, and nothing is committed
    // or rolled back.
    if (!client.TransactionBegin(table))
        return false;
    try {
        write();
        // Inside the try, so a failing commit is rolled back too before the exception goes on to
        // the caller.
        client.Commit();
    } catch (...) {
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
    // A stored -1 reads the same as a missing row; callers cannot tell the two apart.
    return row.Value == -1 ? QStringLiteral("0") : QString::number(row.Value);
}

void WriteStatistic(StorageClient &client, qint64 moId, const QString &name, const QString &text)
{
    TSQLStatistic row;
    // Finding the row also loads it, so Update writes back the columns not set below with their
    // old contents.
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

bool SaveGeneralData(StorageClient &client, qint64 moId, const GeneralData &values, bool replaceAll)
{
    return inTransaction(client, TSQLStatistic::tableInfo(), [&] {
        // Has no МО condition on purpose of replaceAll: it empties the table for every МО. Lookups
        // afterwards find nothing, so the values are added as new rows.
        if (replaceAll)
            client.Execute(QStringLiteral("delete from Statistic"));
        for (const auto &[name, text] : values)
            WriteStatistic(client, moId, name, text);
    });
}

bool UpdateStudentsMO(StorageClient &client, const QList<qint64> &studentIds, qint64 moId)
{
    // Answers true even while a transaction is open, since none is needed for an empty list.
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
    // Plan rows are matched by the МО's name, unlike Statistic rows, which use its number.
    if (!client.Retrieve(QStringLiteral("MO = ?"), plan, {moName}))
        return {0, 0};
    return {plan.M, plan.W};
}
