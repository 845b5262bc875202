#include "storage/schema.h"

#include "storage/storageclient.h"

#include <QSet>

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

QSet<QString> existingColumns(StorageClient &client, const QString &table)
{
    QSet<QString> names;
    const ResultTable info = client.ExecuteList(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    for (int row = 1; row <= info.RowCount(); ++row)
        names << info.Get(row, 0).toLower();
    return names;
}

QList<SqlStatement> missingSchema(StorageClient &client)
{
    QList<SqlStatement> statements;
    for (const TableInfo *table : CreateModel()) {
        const QSet<QString> present = existingColumns(client, table->name);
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
    client.ExecuteBatch(missingSchema(client));
}
