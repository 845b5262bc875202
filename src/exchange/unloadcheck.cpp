#include "exchange/unloadcheck.h"

#include "common/numbers.h"
#include "storage/collations.h"
#include "storage/records.h"

#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace {

constexpr double OldestAcceptedVersion = 3.3;

// A table of the program's name holds the program's columns only, ID among them, none computed.
bool hasProgramColumns(SQLite::Database &db, const TableInfo &table)
{
    SQLite::Statement columns(db, "SELECT name, hidden FROM pragma_table_xinfo(?, 'main')");
    columns.bind(1, table.name.toStdString());
    bool empty = true, hasId = false;
    while (columns.executeStep()) {
        const QString name = QString::fromUtf8(columns.getColumn(0).getText());
        const bool isId = name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
        if (columns.getColumn(1).getInt() != 0 || (!isId && table.indexOf(name) < 0))
            return false;
        empty = false;
        hasId = hasId || isId;
    }
    return empty || hasId; // a table the file lacks is read as empty
}

// Only plain tables are read: a view, a trigger or a virtual table would run the file's own code
// when the merge reads it (a recursive view never ends).
bool isGenuineUnload(SQLite::Database &db)
{
    const int foreignObjects =
        db.execAndGet("SELECT (SELECT count(*) FROM main.sqlite_schema WHERE type NOT IN ('table', 'index')) "
                      "+ (SELECT count(*) FROM pragma_table_list WHERE schema = 'main' AND type <> 'table')")
            .getInt();
    if (foreignObjects > 0)
        return false;
    for (const TableInfo *table : CreateModel())
        if (!hasProgramColumns(db, *table))
            return false;
    return true;
}

// An older file may lack a table or a column of the program's.
bool hasColumn(SQLite::Database &db, const TableInfo &table, const char *column)
{
    SQLite::Statement query(db, "SELECT count(*) FROM pragma_table_info(?, 'main') WHERE name = ? COLLATE NOCASE");
    query.bind(1, table.name.toStdString());
    query.bind(2, column);
    return query.executeStep() && query.getColumn(0).getInt() > 0;
}

// Reads every row of the students and the statistics, so that an unload whose rows are damaged is
// told here, before the question, rather than half-way through the merge.
void readMO(SQLite::Database &db, UnloadCheck &check)
{
    QStringList columns;
    for (const TableInfo *table : {&TSQLPatients::tableInfo(), &TSQLStatistic::tableInfo()})
        if (hasColumn(db, *table, "MO"))
            columns << QStringLiteral("SELECT MO FROM main.%1").arg(table->name);
    if (columns.isEmpty())
        return;
    SQLite::Statement ids(db, QStringLiteral("SELECT DISTINCT MO FROM (%1) WHERE MO <> 0 ORDER BY MO")
                                  .arg(columns.join(QStringLiteral(" UNION ALL ")))
                                  .toStdString());
    while (ids.executeStep())
        check.mo << ids.getColumn(0).getInt();
    if (!hasColumn(db, TSQLMO::tableInfo(), "Name"))
        return;
    SQLite::Statement name(db, "SELECT Name FROM main.MO WHERE ID = ?");
    for (const int mo : std::as_const(check.mo)) {
        name.bind(1, mo);
        check.moNames << (name.executeStep() ? QString::fromUtf8(name.getColumn(0).getText()) : QString());
        name.reset();
    }
}

} // namespace

std::string ReadOnlyUri(const QString &file)
{
    return (QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded() + "?mode=ro").toStdString();
}

void DistrustSchemas(SQLite::Database &db)
{
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    db.exec("PRAGMA trusted_schema = OFF");
}

UnloadCheck CheckUnload(const QString &fileName)
{
    UnloadCheck check;
    QString version;
    try {
        SQLite::Database db(ReadOnlyUri(fileName), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        PrepareConnection(db.getHandle());
        DistrustSchemas(db);
        if (!isGenuineUnload(db))
            return {UnloadRefusal::NotProgramDatabase, {}, {}};
        SQLite::Statement query(db, "SELECT Value FROM Options WHERE Name = \"Version\"");
        if (!query.executeStep())
            return {UnloadRefusal::NoVersion, {}, {}};
        version = QString::fromUtf8(query.getColumn(0).getText());
        readMO(db, check);
    } catch (const SQLite::Exception &e) {
        const bool damaged = (e.getErrorCode() & 0xff) == SQLITE_CORRUPT;
        return {damaged ? UnloadRefusal::DamagedDatabase : UnloadRefusal::NotProgramDatabase, {}, {}};
    }
    if (CommaTextToFloat(version) < OldestAcceptedVersion)
        check.refusal = UnloadRefusal::OldVersion;
    return check;
}

bool CheckUnloadVersion(const QString &fileName)
{
    return CheckUnload(fileName).refusal == UnloadRefusal::None;
}
