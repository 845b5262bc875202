/*
 * Runs one request as the matching database call and frames its result, or the text of a
 * std::exception thrown on the way, so that a failed statement still yields an answer.
 */
#include "storage/remote/requestrunner.h"

#include "storage/storageclient.h"

#include <QCborArray>

namespace {

const TableInfo &modelTable(const QString &name)
{
    // The result refers to a table, not to this list, so the tables must outlive the call.
    for (const TableInfo *table : CreateModel())
        if (table->name == name)
            return *table;
    throw StorageError(QStringLiteral("Неизвестная таблица %1").arg(name).toStdString());
}

QCborValue executed(StorageClient &database, const RemoteRequest &request)
{
    switch (request.operation) {
    case RemoteOperation::ExecuteList: // RunRequest frames a result table itself
        break;
    case RemoteOperation::Execute:
        return database.Execute(request.text, request.params);
    case RemoteOperation::ExecuteBatch: {
        QCborArray ids;
        for (qint64 id : database.ExecuteBatch(request.batch))
            ids.append(id);
        return ids;
    }
    case RemoteOperation::TransactionBegin:
        // False travels as a plain result; the client turns it into its busy message.
        return database.TransactionBegin(modelTable(request.text));
    case RemoteOperation::Commit:
        database.Commit();
        break;
    case RemoteOperation::RollBack:
        database.RollBack();
        break;
    case RemoteOperation::DataVersion:
        // The client accepts only an integer, so a missing version goes as 0.
        return database.DataVersion().value_or(0);
    }
    // Commit and RollBack end here; the client checks for this null.
    return QCborValue(nullptr);
}

} // namespace

AnswerFrames RunRequest(StorageClient &database, const RemoteRequest &request)
{
    try {
        // A result table goes as its byte block, framed straight from it.
        if (request.operation == RemoteOperation::ExecuteList)
            return AnswerFrames(database.ExecuteList(request.text, request.params).Serialize());
        return AnswerFrames(ResultAnswer(executed(database, request)));
    } catch (const WriteConflict &e) {
        // Caught ahead of the general handler, so a conflict is not sent as a plain error.
        return AnswerFrames(ConflictAnswer(QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        return AnswerFrames(ErrorAnswer(QString::fromUtf8(e.what())));
    }
}
