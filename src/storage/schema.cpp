#include "storage/schema.h"

#include "storage/storageclient.h"

#include <QHash>

QString CreateTableSql(const TableInfo &table)
{
    QStringList columns{QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const ColumnInfo &c : table.columns)
        columns << c.name + QLatin1Char(' ') + ColumnDeclaration(c.type);
    return QStringLiteral("CREATE TABLE %1(%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

QStringList CreateIndexSql(const TableInfo &table)
{
    QStringList statements;
    for (const ColumnInfo &c : table.columns)
        if (c.type == ColumnType::Reference)
            statements << QStringLiteral("CREATE INDEX IF NOT EXISTS Index%1%2 ON %1(%2)").arg(table.name, c.name);
    return statements;
}

namespace {

// Declared types of a table's columns by lower-case name (SQLite names them without case), with
// the primary key marked; empty when the table does not exist.
struct PresentColumn {
    QString type;
    bool primaryKey = false;
};
using PresentColumns = QHash<QString, PresentColumn>;

PresentColumns existingColumns(StorageClient &client, const QString &table)
{
    PresentColumns columns;
    const ResultTable info =
        client.ExecuteList(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table});
    for (int row = 1; row <= info.RowCount(); ++row)
        columns.insert(info.Get(row, 0).toLower(), {info.Get(row, 1), info.GetInt(row, 2) > 0});
    return columns;
}

bool hasTables(StorageClient &client)
{
    return client
               .ExecuteList(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' LIMIT 1"))
               .RowCount()
           > 0;
}

// The type word of a declaration: "TEXT COLLATE SYSTEMNOCASE" is declared type TEXT.
QString declaredType(ColumnType type)
{
    return ColumnDeclaration(type).section(QLatin1Char(' '), 0, 0);
}

// Why a present table of the model's name is not the model's, empty when it is.
QString foreignTableReason(const TableInfo &table, const PresentColumns &present)
{
    const PresentColumn id = present.value(QStringLiteral("id"));
    if (!id.primaryKey || id.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("в таблице %1 нет столбца ID INTEGER PRIMARY KEY").arg(table.name);
    bool anyOwnColumn = false;
    for (const ColumnInfo &c : table.columns) {
        const auto found = present.constFind(c.name.toLower());
        if (found == present.constEnd())
            continue;
        anyOwnColumn = true;
        if (found->type.compare(declaredType(c.type), Qt::CaseInsensitive) != 0)
            return QStringLiteral("столбец %1.%2 имеет тип «%3» вместо %4")
                .arg(table.name, c.name, found->type, declaredType(c.type));
    }
    if (!anyOwnColumn)
        return QStringLiteral("в таблице %1 нет ни одного столбца программы").arg(table.name);
    return {};
}

StorageError foreignDatabase(const QString &reason)
{
    return StorageError(QStringLiteral("Файл базы данных принадлежит другой программе: %1. Файл оставлен без изменений")
                            .arg(reason)
                            .toStdString());
}

// Each model table with the columns the file has of it, read once for the check and the upkeep.
using ModelColumns = QList<std::pair<const TableInfo *, PresentColumns>>;

ModelColumns existingModel(StorageClient &client)
{
    ModelColumns model;
    for (const TableInfo *table : CreateModel())
        model.append({table, existingColumns(client, table->name)});
    return model;
}

// A database that has tables yet none of the model's, or a model table of other columns, belongs
// to another program: adding ours to it would change a file that is not ours.
void refuseForeignDatabase(StorageClient &client, const ModelColumns &model)
{
    bool anyModelTable = false;
    for (const auto &[table, present] : model) {
        if (present.isEmpty())
            continue;
        anyModelTable = true;
        const QString reason = foreignTableReason(*table, present);
        if (!reason.isEmpty())
            throw foreignDatabase(reason);
    }
    if (!anyModelTable && hasTables(client)) // a file without tables is ours to fill
        throw foreignDatabase(QStringLiteral("в нем нет ни одной таблицы программы"));
}

QList<SqlStatement> missingSchema(const ModelColumns &model)
{
    QList<SqlStatement> statements;
    for (const auto &[table, present] : model) {
        if (present.isEmpty()) {
            statements.append({CreateTableSql(*table), {}});
        } else {
            for (const ColumnInfo &c : table->columns)
                if (!present.contains(c.name.toLower()))
                    statements.append({QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                           .arg(table->name, c.name, ColumnDeclaration(c.type)),
                                       {}});
        }
        for (const QString &index : CreateIndexSql(*table))
            statements.append({index, {}});
    }
    return statements;
}

} // namespace

void CreateMissingTables(StorageClient &client)
{
    const ModelColumns model = existingModel(client);
    refuseForeignDatabase(client, model);
    client.ExecuteBatch(missingSchema(model));
}

void RemoveEmptyStudents(StorageClient &client)
{
    QStringList empty;
    for (const ColumnInfo &column : TSQLPatients::tableInfo().columns) {
        const bool text = column.type == ColumnType::Text || column.type == ColumnType::DateTime;
        empty << QStringLiteral("ifnull(%1, %2) = %2")
                     .arg(column.name, text ? QStringLiteral("''") : QStringLiteral("0"));
    }
    const QString emptyRows = QStringLiteral("SELECT ID FROM Patients WHERE ") + empty.join(QStringLiteral(" AND "));
    // Looked for first: a file that has none is not written to, and may be read-only.
    if (client.ExecuteList(emptyRows + QStringLiteral(" LIMIT 1")).RowCount() == 0)
        return;
    client.ExecuteBatch({{QStringLiteral("DELETE FROM PersonDiagnoses WHERE Source IN (%1)").arg(emptyRows), {}},
                         {QStringLiteral("DELETE FROM Patients WHERE ID IN (%1)").arg(emptyRows), {}}});
}
