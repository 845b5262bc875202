#include "exchange/merge.h"

#include "common/files.h"
#include "exchange/mergeplan.h"
#include "exchange/unloadcheck.h"
#include "storage/collations.h"
#include "storage/records.h"
#include "storage/sqliteerrors.h"
#include "storage/storageclient.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringEncoder>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <exception>

namespace {

using ExchangeNotice::Error;
using ExchangeNotice::Information;
// The installations of the region read log.txt with their 8-bit code page.
constexpr char LogEncoding[] = "windows-1251";
constexpr int SummaryMs = 10000; // a summary with its list of files takes a while to read

const QString Caption = QStringLiteral("Внимание");
const QString NothingToMergeSummary = NothingToMergeText + QStringLiteral(": принято файлов — 0, не принято — %1");
const QString MergedSummary = QStringLiteral(
    "Объединение баз выполнено: принято файлов — %1, не принято — %2; объединено студентов — %3, диагнозов — %4; "
    "копия базы до объединения — %5");
const QString MergeFailedText =
    QStringLiteral("Ошибка при обновлении: объединение баз не выполнено, рабочая база осталась прежней. "
                   "Данные до объединения сохранены в архиве %1. Причина: %2");
const QString NetworkRefusedText = QStringLiteral(
    "Объединение баз выполняется только на компьютере, где хранится база данных (одиночном или сервере)");
const QString LogNotWrittenText =
    QStringLiteral("Журнал объединения не записан в файл %1: нет места на диске или нет доступа к папке");
const QString BackupFailedText =
    QStringLiteral("Не удалось сохранить копию базы в папку backup, объединение баз не выполнено");

QString logFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("log.txt"));
}

// Replaces log.txt whole, or answers false and leaves the log of the merge before.
bool writeLog(const QString &programFolder, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    QStringEncoder encode(LogEncoding);
    ReplacementFile log(logFile(programFolder));
    if (!log.Device().isOpen())
        return false;
    log.Device().write(encode(text));
    return log.Commit();
}

// --- backup ---

// The name carries the time, so that it overwrites neither the start-up's backup of the day nor
// the backup of an earlier merge.
QString backupArchivePath(const QString &backupFolder)
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDir(backupFolder)
        .filePath(QLocale().toString(now.date(), QLocale::ShortFormat) + now.toString(QStringLiteral("_HH-mm-ss"))
                  + QStringLiteral("_zoriva14_merge.zip"));
}

// Zips the closed database file; the local examination data are about to be replaced by the
// unloads. Answers the archive, empty when it could not be written.
QString backupDatabase(const QString &databaseFile, const QString &backupFolder)
{
    QDir().mkpath(backupFolder);
    const QString archive = backupArchivePath(backupFolder);
    ZipSingleFile(archive, databaseFile);
    return QFileInfo::exists(archive) ? archive : QString();
}

// Why the backup could not be written, for the message that the merge did not happen.
QString backupFailure(const QString &backupFolder)
{
    const QString folder = QDir::toNativeSeparators(backupFolder);
    return QFileInfo(backupFolder).isDir() ? QStringLiteral("архив не записан в папку %1").arg(folder)
                                           : QStringLiteral("не удалось создать папку %1").arg(folder);
}

// --- copying ---

// The rows of every unload are gathered in temporary tables first, one unload at a time, while the
// working database is only read. Then one transaction replaces its examination data with them: a
// failure, a full disk or a killed process leaves either the data from before or the whole merge.
const QList<const TableInfo *> &mergedTables()
{
    static const QList<const TableInfo *> tables{&TSQLPatients::tableInfo(), &TSQLPersonDiagnoses::tableInfo(),
                                                 &TSQLStatistic::tableInfo()};
    return tables;
}

QString gatheredTable(const TableInfo &table)
{
    return QStringLiteral("temp.Merged") + table.name;
}

SQLite::Database openLocal(const QString &databaseFile)
{
    // URI file names let ATTACH open the unloads read-only.
    SQLite::Database db(QFileInfo(databaseFile).absoluteFilePath().toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_URI);
    PrepareConnection(db.getHandle());
    DistrustSchemas(db);
    // Untyped columns keep each value as the unload's SQL gave it; the working tables convert it
    // when the rows reach them, as a direct copy would.
    for (const TableInfo *table : mergedTables()) {
        QStringList columns{QStringLiteral("ID INTEGER PRIMARY KEY")};
        for (const ColumnInfo &c : table->columns)
            columns << c.name;
        db.exec(QStringLiteral("CREATE TABLE %1(%2)")
                    .arg(gatheredTable(*table), columns.join(QStringLiteral(", ")))
                    .toStdString());
    }
    db.exec("CREATE TEMP TABLE StudentIds(OldID INTEGER PRIMARY KEY, NewID INTEGER)");
    return db;
}

// Lower-case names of the unload's columns of a table; empty when the unload has no such table.
QSet<QString> unloadColumns(SQLite::Database &db, const QString &table)
{
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?, 'unload')");
    query.bind(1, table.toStdString());
    QSet<QString> names;
    while (query.executeStep())
        names << QString::fromUtf8(query.getColumn(0).getText()).toLower();
    return names;
}

// A column of the unload read as this program reads an older file: NULL, or a column the file
// lacks, gives the empty text or 0, so the merge writes no NULL.
QString readColumn(const TableInfo &table, const QString &column, const QSet<QString> &present)
{
    const ColumnType type = table.columns[table.indexOf(column)].type;
    const QString empty =
        (type == ColumnType::Text || type == ColumnType::DateTime) ? QStringLiteral("''") : QStringLiteral("0");
    return present.contains(column.toLower())
               ? QStringLiteral("coalesce(unload.%1.%2, %3)").arg(table.name, column, empty)
               : empty;
}

// One INSERT … SELECT: every model column of the table, in the source's ID order; `values` gives
// what each column is filled with where it is not the source's column of that name. The SQL names
// only the model's tables and columns.
QString copySql(const TableInfo &table, const QString &target, const QString &source,
                const QHash<QString, QString> &values, const QString &joinAndFilter = {})
{
    QStringList names, selected;
    for (const ColumnInfo &c : table.columns) {
        names << c.name;
        selected << values.value(c.name, source + QLatin1Char('.') + c.name);
    }
    return QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM %4 %5 ORDER BY %4.ID")
        .arg(target, names.join(QLatin1Char(',')), selected.join(QStringLiteral(", ")), source, joinAndFilter);
}

// The copy of an unload's table into its gathering table, or nothing when the unload lacks it.
std::string gatherSql(SQLite::Database &db, const TableInfo &table, const QHash<QString, QString> &replaced,
                      const QString &joinAndFilter = {})
{
    const QSet<QString> present = unloadColumns(db, table.name);
    if (present.isEmpty())
        return {};
    QHash<QString, QString> values = replaced;
    for (const ColumnInfo &c : table.columns)
        if (!values.contains(c.name))
            values.insert(c.name, readColumn(table, c.name, present));
    return copySql(table, gatheredTable(table), QStringLiteral("unload.") + table.name, values, joinAndFilter)
        .toStdString();
}

void gatherStudents(SQLite::Database &db)
{
    db.exec("DELETE FROM temp.StudentIds");
    // No form of the program writes the urologist's date, so an unload's value is not taken over.
    const std::string copy =
        gatherSql(db, TSQLPatients::tableInfo(), {{QStringLiteral("DateUrolog"), QStringLiteral("''")}});
    if (copy.empty())
        return;
    const int added = db.exec(copy);
    // The gathered IDs follow one another in the unload's order: a student's ID there is the
    // offset plus its position in the unload.
    SQLite::Statement map(db, "INSERT INTO temp.StudentIds(OldID, NewID) "
                              "SELECT ID, ? + row_number() OVER (ORDER BY ID) FROM unload.Patients");
    map.bind(1, static_cast<int64_t>(db.getLastInsertRowid() - added));
    map.exec();
}

void gatherDiagnoses(SQLite::Database &db)
{
    const TableInfo &table = TSQLPersonDiagnoses::tableInfo();
    const QSet<QString> present = unloadColumns(db, table.name);
    // Every installation seeds the dictionary from the same file, so an ID names the same code
    // everywhere; a Dest the local dictionary lacks would name no code here. A diagnosis whose
    // student is not in its file gets Source 0 and goes with the clean-up.
    const QString join = QStringLiteral("LEFT JOIN temp.StudentIds ON OldID = %1 "
                                        "WHERE %2 IN (SELECT ID FROM main.PersonDiagnose)")
                             .arg(readColumn(table, QStringLiteral("Source"), present),
                                  readColumn(table, QStringLiteral("Dest"), present));
    const std::string copy =
        gatherSql(db, table, {{QStringLiteral("Source"), QStringLiteral("coalesce(NewID, 0)")}}, join);
    if (!copy.empty())
        db.exec(copy);
}

void gatherStatistics(SQLite::Database &db)
{
    const std::string copy = gatherSql(db, TSQLStatistic::tableInfo(), {});
    if (!copy.empty())
        db.exec(copy);
}

// The unload attached read-only as "unload" for the length of this object.
class AttachedUnload {
public:
    AttachedUnload(SQLite::Database &db, const QString &file) : m_db(db)
    {
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS unload");
        attach.bind(1, ReadOnlyUri(file));
        attach.exec();
    }
    ~AttachedUnload() { sqlite3_exec(m_db.getHandle(), "DETACH DATABASE unload", nullptr, nullptr, nullptr); }
    AttachedUnload(const AttachedUnload &) = delete;
    AttachedUnload &operator=(const AttachedUnload &) = delete;

private:
    SQLite::Database &m_db;
};

void gatherUnload(SQLite::Database &db, const QString &file)
{
    const AttachedUnload unload(db, file);
    SQLite::Transaction transaction(db);
    gatherStudents(db);
    gatherDiagnoses(db);
    gatherStatistics(db);
    transaction.commit();
}

// Copies the gathered rows into the emptied working tables: the students get consecutive new
// IDs in the order gathered, and each diagnosis follows its student.
void copyGathered(SQLite::Database &db)
{
    const TableInfo &students = TSQLPatients::tableInfo();
    const int added = db.exec(copySql(students, students.name, gatheredTable(students), {}).toStdString());
    // Gathered IDs run from 1 without gaps, so a student's new ID is the offset plus its gathered ID.
    const int64_t offset = db.getLastInsertRowid() - added;
    const TableInfo &diagnoses = TSQLPersonDiagnoses::tableInfo();
    SQLite::Statement copyDiagnoses(
        db, copySql(diagnoses, diagnoses.name, gatheredTable(diagnoses),
                    {{QStringLiteral("Source"), QStringLiteral("CASE Source WHEN 0 THEN 0 ELSE Source + ? END")}})
                .toStdString());
    copyDiagnoses.bind(1, offset);
    copyDiagnoses.exec();
    const TableInfo &statistics = TSQLStatistic::tableInfo();
    db.exec(copySql(statistics, statistics.name, gatheredTable(statistics), {}).toStdString());
}

struct MergedCounts {
    qint64 students = 0, diagnoses = 0;
};

MergedCounts replaceExaminationData(SQLite::Database &db)
{
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    db.exec("delete from main.Patients");
    db.exec("delete from main.PersonDiagnoses");
    db.exec("delete from main.Statistic");
    // The students come back under new IDs: a roster's link would name another student.
    db.exec("update main.Rosters set Patient = 0");
    copyGathered(db);
    // The clean-up commits with the copy.
    db.exec("delete from main.Patients where Sex is null");
    db.exec("delete from main.PersonDiagnoses where Source = 0");
    const MergedCounts counts{db.execAndGet("SELECT count(*) FROM main.Patients").getInt64(),
                              db.execAndGet("SELECT count(*) FROM main.PersonDiagnoses").getInt64()};
    transaction.commit();
    return counts;
}

// Why the merge did not happen; nothing of the working database has changed.
struct MergeFailure {
    QString reason;
};

MergedCounts replaceLocalData(const QString &databaseFile, const QStringList &unloads, const MergeCallbacks &callbacks)
{
    SQLite::Database db = [&] {
        try {
            return openLocal(databaseFile);
        } catch (const SQLite::Exception &e) {
            throw MergeFailure{SqliteErrorText(e)};
        }
    }();
    for (int i = 0; i < unloads.size(); ++i) {
        try {
            gatherUnload(db, unloads[i]);
        } catch (const SQLite::Exception &e) {
            throw MergeFailure{
                QStringLiteral("выгрузка %1: %2").arg(QDir::toNativeSeparators(unloads[i]), SqliteErrorText(e))};
        }
        if (callbacks.progress)
            callbacks.progress(i + 1, int(unloads.size()));
    }
    try {
        return replaceExaminationData(db);
    } catch (const SQLite::Exception &e) {
        throw MergeFailure{SqliteErrorText(e)};
    }
}

// What the merge did, as its summary tells it.
struct MergeOutcome {
    bool replaced = false;
    bool failed = false;
    QString summary;
};

// Runs with the storage connection closed: the backup zips the file, the copy needs the engine.
MergeOutcome backUpAndReplace(const QString &databaseFile, const QString &backupFolder, const MergePlan &plan,
                              const MergeCallbacks &callbacks)
{
    const QString archive = backupDatabase(databaseFile, backupFolder);
    if (archive.isEmpty())
        return {false, true, BackupFailedText + QStringLiteral(": ") + backupFailure(backupFolder)};
    try {
        const MergedCounts counts = replaceLocalData(databaseFile, plan.MergedFiles(), callbacks);
        return {true, false,
                MergedSummary.arg(plan.MergedCount())
                    .arg(plan.LeftOutCount())
                    .arg(counts.students)
                    .arg(counts.diagnoses)
                    .arg(QDir::toNativeSeparators(archive))};
    } catch (const MergeFailure &failure) {
        return {false, true, MergeFailedText.arg(QDir::toNativeSeparators(archive), failure.reason)};
    }
}

// The one message the merge ends with, the files left out listed after the summary, and a log.txt
// that could not be written named last; log.txt ends with the summary.
void report(const MergeOutcome &outcome, const MergePlan &plan, const MergeFolders &folders,
            const MergeCallbacks &callbacks)
{
    const bool logged = writeLog(folders.program, plan.LogLines() << outcome.summary);
    QString text = outcome.summary;
    const QStringList leftOut = plan.LeftOutLines(callbacks.listedFiles);
    if (!leftOut.isEmpty())
        text += QStringLiteral("\nНе приняты:\n") + leftOut.join(QLatin1Char('\n'));
    if (!logged)
        text += QLatin1Char('\n') + LogNotWrittenText.arg(QDir::toNativeSeparators(logFile(folders.program)));
    callbacks.notify(text, outcome.failed || !leftOut.isEmpty() || !logged ? Error : Information, SummaryMs);
}

} // namespace

bool MergeDatabases(const LocalDatabase &database, const MergeFolders &folders, const MergeCallbacks &callbacks)
{
    if (!database.hasLocalDatabase) {
        callbacks.notify(NetworkRefusedText, Error, ExchangeNotice::LongMs);
        return false;
    }
    MergePlan plan(folders.import, database.file);
    if (!callbacks.ask(Caption, plan.Question(callbacks.listedFiles)))
        return false;
    plan.PlaceExtractions();
    if (plan.MergedCount() == 0) {
        report({false, false, NothingToMergeSummary.arg(plan.LeftOutCount())}, plan, folders, callbacks);
        return false;
    }
    database.closeConnection();
    MergeOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = backUpAndReplace(database.file, folders.backup, plan, callbacks);
    } catch (...) {
        failure = std::current_exception();
    }
    database.reopenConnection();
    if (failure) {
        writeLog(folders.program, plan.LogLines());
        std::rethrow_exception(failure);
    }
    report(outcome, plan, folders, callbacks);
    return outcome.replaced;
}
