#include "exchange/unloadcheck.h"

#include "common/numbers.h"
#include "storage/collations.h"
#include "storage/records.h"

#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <limits>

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

UnloadCheck refused(UnloadRefusal refusal, const QString &wrongValue = {})
{
    return {refusal, {}, {}, wrongValue};
}

// A column whose values the merge decides by or maps with: each must be an integer of the range.
struct ValueRule {
    const TableInfo *table;
    const char *column;
    qint64 lowest, highest;
    bool nullAllowed; // an older file's NULL, which the merge reads as 0
};

const QList<ValueRule> &valueRules()
{
    constexpr qint64 LargestId = std::numeric_limits<qint64>::max();
    constexpr qint64 LargestInt = std::numeric_limits<int>::max(); // МО and dictionary IDs are read as int
    static const QList<ValueRule> rules{
        {&TSQLPatients::tableInfo(), "ID", 1, LargestId, false},
        {&TSQLPatients::tableInfo(), "MO", 0, LargestInt, true},
        {&TSQLStatistic::tableInfo(), "MO", 0, LargestInt, true},
        {&TSQLPersonDiagnoses::tableInfo(), "Source", 0, LargestId, true},
        {&TSQLPersonDiagnoses::tableInfo(), "Dest", 0, LargestInt, true},
        {&TSQLMO::tableInfo(), "ID", 1, LargestInt, false},
    };
    return rules;
}

// "в таблице Patients столбец MO = 1.5: нужно целое число от 0 до 2147483647" for the first value
// that breaks the rule, empty when none does. SQLite's quote() shows the value as it is stored.
QString brokenRule(SQLite::Database &db, const ValueRule &rule)
{
    if (!hasColumn(db, *rule.table, rule.column))
        return {};
    SQLite::Statement wrong(db, QStringLiteral("SELECT quote(%2) FROM main.%1 WHERE typeof(%2) NOT IN ('integer'%3) "
                                               "OR %2 NOT BETWEEN ? AND ? LIMIT 1")
                                    .arg(rule.table->name, QLatin1String(rule.column),
                                         rule.nullAllowed ? QStringLiteral(", 'null'") : QString())
                                    .toStdString());
    wrong.bind(1, static_cast<int64_t>(rule.lowest));
    wrong.bind(2, static_cast<int64_t>(rule.highest));
    if (!wrong.executeStep())
        return {};
    return QStringLiteral("в таблице %1 столбец %2 = %3: нужно целое число от %4 до %5")
        .arg(rule.table->name, QLatin1String(rule.column), QString::fromUtf8(wrong.getColumn(0).getText()))
        .arg(rule.lowest)
        .arg(rule.highest);
}

// The version is kept as a text with a decimal comma; a number stored as such is no version this
// program wrote.
QString wrongVersion(SQLite::Statement &version)
{
    if (version.getColumn(0).getString() == "text")
        return {};
    return QStringLiteral("версия программы в таблице Options записана не текстом: %1")
        .arg(QString::fromUtf8(version.getColumn(1).getText()));
}

// The MO of the students and of the statistics, 0 being none, as one SELECT; empty when neither
// table has the column.
QString moValuesSql(SQLite::Database &db)
{
    QStringList columns;
    for (const TableInfo *table : {&TSQLPatients::tableInfo(), &TSQLStatistic::tableInfo()})
        if (hasColumn(db, *table, "MO"))
            columns << QStringLiteral("SELECT MO FROM main.%1").arg(table->name);
    return columns.join(QStringLiteral(" UNION ALL "));
}

// An MO that names no row of the unload's own MO table: the unload does not say which МО it is.
QString unnamedMO(SQLite::Database &db)
{
    const QString moValues = moValuesSql(db);
    if (moValues.isEmpty())
        return {};
    const QString named = hasColumn(db, TSQLMO::tableInfo(), "ID")
                              ? QStringLiteral(" AND MO NOT IN (SELECT ID FROM main.MO)")
                              : QString();
    SQLite::Statement unnamed(
        db, QStringLiteral("SELECT MO FROM (%1) WHERE MO <> 0%2 LIMIT 1").arg(moValues, named).toStdString());
    if (!unnamed.executeStep())
        return {};
    return QStringLiteral("МО №%1 нет в таблице MO выгрузки").arg(unnamed.getColumn(0).getInt64());
}

// The first value of the unload that is not what it claims, in Russian; empty when each is. The
// rules read every row of the students, the statistics and the diagnoses, so that an unload whose
// rows are damaged is told here, before the question, rather than half-way through the merge.
QString wrongValues(SQLite::Database &db, SQLite::Statement &version)
{
    QString wrong = wrongVersion(version);
    for (auto rule = valueRules().cbegin(); wrong.isEmpty() && rule != valueRules().cend(); ++rule)
        wrong = brokenRule(db, *rule);
    return wrong.isEmpty() ? unnamedMO(db) : wrong;
}

void readMO(SQLite::Database &db, UnloadCheck &check)
{
    const QString moValues = moValuesSql(db);
    if (moValues.isEmpty())
        return;
    SQLite::Statement ids(
        db, QStringLiteral("SELECT DISTINCT MO FROM (%1) WHERE MO <> 0 ORDER BY MO").arg(moValues).toStdString());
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
            return refused(UnloadRefusal::NotProgramDatabase);
        SQLite::Statement query(db, "SELECT typeof(Value), quote(Value), Value FROM Options WHERE Name = \"Version\"");
        if (!query.executeStep())
            return refused(UnloadRefusal::NoVersion);
        version = QString::fromUtf8(query.getColumn(2).getText());
        if (const QString wrong = wrongValues(db, query); !wrong.isEmpty())
            return refused(UnloadRefusal::WrongValue, wrong);
        readMO(db, check);
    } catch (const SQLite::Exception &e) {
        const bool damaged = (e.getErrorCode() & 0xff) == SQLITE_CORRUPT;
        return refused(damaged ? UnloadRefusal::DamagedDatabase : UnloadRefusal::NotProgramDatabase);
    }
    if (CommaTextToFloat(version) < OldestAcceptedVersion)
        check.refusal = UnloadRefusal::OldVersion;
    return check;
}

bool CheckUnloadVersion(const QString &fileName)
{
    return CheckUnload(fileName).refusal == UnloadRefusal::None;
}
