#include "storage/remote/peerauthorizer.h"

#include "storage/records.h"

#include <QSet>
#include <sqlite3.h>

namespace {

bool isProgramTable(const QString &name)
{
    // SQLite matches table names without regard to case, so an exact comparison would refuse valid
    // statements.
    for (const TableInfo *table : CreateModel())
        if (table->name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The schema itself is read whenever a statement is prepared; pragma functions are allowed or not
// by their pragma, which SQLite puts to the authorizer as well.
bool isReadable(const QString &table)
{
    static const QSet<QString> schemaTables{QStringLiteral("sqlite_master"), QStringLiteral("sqlite_schema"),
                                            QStringLiteral("sqlite_temp_master"), QStringLiteral("sqlite_temp_schema")};
    return isProgramTable(table) || schemaTables.contains(table.toLower())
           || table.startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive);
}

// Pragmas that only tell about the tables.
bool isQueryPragma(const QString &pragma)
{
    static const QSet<QString> queries{QStringLiteral("table_info"),  QStringLiteral("table_xinfo"),
                                       QStringLiteral("index_list"),  QStringLiteral("index_info"),
                                       QStringLiteral("index_xinfo"), QStringLiteral("foreign_key_list")};
    return queries.contains(pragma.toLower());
}

QString refused(const QString &what)
{
    return QStringLiteral("Сервер отклонил запрос: %1").arg(what);
}

} // namespace

QString PeerRefusal(int action, const char *first, const char *second)
{
    // SQLite passes null for an argument the action lacks; fromUtf8 makes it an empty string.
    const QString one = QString::fromUtf8(first);
    const QString two = QString::fromUtf8(second);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return {};
    case SQLITE_READ:
        return isReadable(one) ? QString() : refused(QStringLiteral("таблица %1 не принадлежит программе").arg(one));
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // Stricter than the read case: sqlite_master can be read but not written.
        return isProgramTable(one) ? QString()
                                   : refused(QStringLiteral("таблица %1 не принадлежит программе").arg(one));
    case SQLITE_FUNCTION:
        // For a function SQLite gives the name in the second argument.
        return two.compare(QLatin1String("load_extension"), Qt::CaseInsensitive) == 0
                   ? refused(QStringLiteral("загрузка расширений SQLite запрещена"))
                   : QString();
    case SQLITE_PRAGMA:
        return isQueryPragma(one)
                   ? QString()
                   : refused(QStringLiteral("PRAGMA %1: настройки базы данных меняет только сервер").arg(one));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        // For a savepoint the first argument is BEGIN, RELEASE or ROLLBACK, which would mislead in
        // the message.
        return refused(QStringLiteral("%1: транзакции начинаются и завершаются только командами программы, "
                                      "не текстом SQL")
                           .arg(action == SQLITE_SAVEPOINT ? QStringLiteral("SAVEPOINT") : one));
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return refused(QStringLiteral("работа с другими файлами баз данных (ATTACH, DETACH, VACUUM) запрещена"));
    // CREATE, DROP and ALTER end here, as does any action code not listed above.
    default:
        return refused(QStringLiteral("схему базы данных ведет только сервер"));
    }
}
