#include "exchange/merge.h"

#include "common/files.h"
#include "common/numbers.h"
#include "storage/collations.h"
#include "storage/records.h"
#include "storage/storageclient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringEncoder>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <exception>

namespace {

using ExchangeNotice::Error;
using ExchangeNotice::Information;
constexpr double OldestAcceptedVersion = 3.3;
// Dictionary rows up to this ID are the shipped ICD-10 list, the same on every installation; a
// diagnosis pointing past it would name another disease here.
constexpr qint64 LastSharedDiagnosis = 10112;
// The installations of the region read log.txt with their 8-bit code page.
constexpr char LogEncoding[] = "windows-1251";

const QString Caption = QStringLiteral("Внимание");
const QString Question = QStringLiteral("Объеденить базы?");
const QString NothingToMergeText = QStringLiteral("Файлов для объединения не найдено");
const QString StepFailedText = QStringLiteral("Ошибка при обновлении");
const QString CleanUpFailedText = QStringLiteral("Ошибка обновления базы");
const QString NetworkRefusedText = QStringLiteral(
    "Объединение баз выполняется только на компьютере, где хранится база данных (одиночном или сервере)");
const QString BackupFailedText = QStringLiteral(
    "Не удалось сохранить копию базы в папку backup, объединение баз не выполнено");

// --- examination ---

struct Examination {
    QStringList accepted; // full paths, in the order of acceptance
    QStringList log;
};

constexpr QDir::SortFlags ListingOrder = QDir::Name | QDir::IgnoreCase;

void judge(const QFileInfo &file, bool accepted, Examination &examination, const ExchangeNotify &notify)
{
    const QString text = QStringLiteral("Выгрузка от ") + file.completeBaseName()
                         + (accepted ? QStringLiteral(" принята.") : QStringLiteral(" не принята."));
    notify(text, accepted ? Information : Error, ExchangeNotice::ShortMs);
    examination.log << text;
    if (accepted)
        examination.accepted << file.absoluteFilePath();
}

// Extracts each archive's first entry beside it as "<archive name>.db3". Answers the names of the
// ".db3" files that stand for archives that could not be extracted: a copy left there by an
// earlier merge is not the unload that was sent now, so it is not examined either.
QStringList extractArchives(const QDir &import, Examination &examination, const ExchangeNotify &notify)
{
    QStringList damaged;
    for (const QFileInfo &archive : import.entryInfoList({QStringLiteral("*.zip")}, QDir::Files, ListingOrder)) {
        const QString target = archive.completeBaseName() + QStringLiteral(".db3");
        if (!UnzipFirstEntry(archive.absoluteFilePath(), import.filePath(target))) {
            judge(archive, false, examination, notify);
            damaged << target;
        }
    }
    return damaged;
}

Examination examineUnloads(const QString &importFolder, const ExchangeNotify &notify)
{
    Examination examination;
    const QDir import(importFolder);
    const QStringList damaged = extractArchives(import, examination, notify);
    for (const QFileInfo &file : import.entryInfoList({QStringLiteral("*.db3")}, QDir::Files, ListingOrder))
        if (!damaged.contains(file.fileName()))
            judge(file, CheckUnloadVersion(file.absoluteFilePath()), examination, notify);
    return examination;
}

void writeLog(const QString &programFolder, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    QStringEncoder encode(LogEncoding);
    QFile log(QDir(programFolder).filePath(QStringLiteral("log.txt")));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(encode(text));
}

// --- backup ---

// The name carries the time, so that it overwrites neither the start-up's backup of the day nor
// the backup of an earlier merge.
QString backupArchivePath(const QString &backupFolder)
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDir(backupFolder).filePath(QLocale().toString(now.date(), QLocale::ShortFormat)
                                       + now.toString(QStringLiteral("_HH-mm-ss")) + QStringLiteral("_zoriva14_merge.zip"));
}

// Zips the closed database file; the local examination data are about to be replaced by the unloads.
bool backupDatabase(const QString &databaseFile, const QString &backupFolder)
{
    QDir().mkpath(backupFolder);
    const QString archive = backupArchivePath(backupFolder);
    ZipSingleFile(archive, databaseFile); // its answer is about the database's size, not the archive
    return QFileInfo::exists(archive);
}

// --- copying ---

// A URI opens the file read-only, and percent-encoding keeps every character of its name a plain
// character of the path.
std::string readOnlyUri(const QString &file)
{
    return (QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded() + "?mode=ro").toStdString();
}

SQLite::Database openLocal(const QString &databaseFile)
{
    // URI file names let ATTACH open the unloads read-only.
    SQLite::Database db(QFileInfo(databaseFile).absoluteFilePath().toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_URI);
    PrepareConnection(db.getHandle());
    // The whole examination data are rewritten and a backup exists: no wait for the disk after each write.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("CREATE TEMP TABLE StudentIds(OldID INTEGER PRIMARY KEY, NewID INTEGER)");
    return db;
}

// The merge holds the only connection to the file (the storage connection is closed), so nothing
// else can use the engine while VACUUM runs.
void vacuumDatabase(SQLite::Database &db)
{
    db.exec("VACUUM");
}

void emptyExaminationTables(SQLite::Database &db)
{
    db.exec("delete from Patients");
    db.exec("delete from PersonDiagnoses");
    db.exec("delete from Statistic");
    vacuumDatabase(db);
}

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
    const QString empty = (type == ColumnType::Text || type == ColumnType::DateTime) ? QStringLiteral("''")
                                                                                     : QStringLiteral("0");
    return present.contains(column.toLower()) ? QStringLiteral("coalesce(unload.%1.%2, %3)").arg(table.name, column, empty)
                                              : empty;
}

// One INSERT … SELECT per table and unload: every column of the model, in the unload's ID order,
// except those given another value. The SQL names only the model's tables and columns.
QString copySql(const TableInfo &table, const QHash<QString, QString> &replaced, const QString &joinAndFilter,
                const QSet<QString> &present)
{
    QStringList names, values;
    for (const ColumnInfo &c : table.columns) {
        names << c.name;
        values << replaced.value(c.name, readColumn(table, c.name, present));
    }
    return QStringLiteral("INSERT INTO main.%1(%2) SELECT %3 FROM unload.%1 %4 ORDER BY unload.%1.ID")
        .arg(table.name, names.join(QLatin1Char(',')), values.join(QStringLiteral(", ")), joinAndFilter);
}

void copyStudents(SQLite::Database &db)
{
    const TableInfo &table = TSQLPatients::tableInfo();
    db.exec("DELETE FROM temp.StudentIds");
    // No form of the program writes the urologist's date, so an unload's value is not taken over.
    const QString copy = copySql(table, {{QStringLiteral("DateUrolog"), QStringLiteral("''")}}, {},
                                 unloadColumns(db, table.name));
    const int added = db.exec(copy.toStdString());
    // The new IDs follow one another in the unload's order: a student's new ID is the offset plus
    // its position there.
    SQLite::Statement map(db, "INSERT INTO temp.StudentIds(OldID, NewID) "
                              "SELECT ID, ? + row_number() OVER (ORDER BY ID) FROM unload.Patients");
    map.bind(1, static_cast<int64_t>(db.getLastInsertRowid() - added));
    map.exec();
}

void copyDiagnoses(SQLite::Database &db)
{
    const TableInfo &table = TSQLPersonDiagnoses::tableInfo();
    const QSet<QString> present = unloadColumns(db, table.name);
    const QString join = QStringLiteral("LEFT JOIN temp.StudentIds ON OldID = %1 WHERE %2 <= ?")
                             .arg(readColumn(table, QStringLiteral("Source"), present),
                                  readColumn(table, QStringLiteral("Dest"), present));
    // A diagnosis whose student is not in its file gets 0 and goes with the clean-up.
    SQLite::Statement copy(
        db, copySql(table, {{QStringLiteral("Source"), QStringLiteral("coalesce(NewID, 0)")}}, join, present).toStdString());
    copy.bind(1, static_cast<int64_t>(LastSharedDiagnosis));
    copy.exec();
}

void copyStatistics(SQLite::Database &db)
{
    const TableInfo &table = TSQLStatistic::tableInfo();
    db.exec(copySql(table, {}, {}, unloadColumns(db, table.name)).toStdString());
}

// Each table of an unload is committed or rolled back by itself.
bool inTransaction(SQLite::Database &db, const ExchangeNotify &notify, void (*copy)(SQLite::Database &))
{
    try {
        SQLite::Transaction transaction(db);
        copy(db);
        transaction.commit();
        return true;
    } catch (const SQLite::Exception &) {
        notify(StepFailedText, Information, ExchangeNotice::ShortMs);
        return false;
    }
}

void mergeUnload(SQLite::Database &db, const QString &file, const ExchangeNotify &notify)
{
    try {
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS unload");
        attach.bind(1, readOnlyUri(file));
        attach.exec();
    } catch (const SQLite::Exception &) {
        notify(StepFailedText, Information, ExchangeNotice::ShortMs);
        return;
    }
    // Diagnoses of students that were not stored would be attached to other students' new IDs.
    if (inTransaction(db, notify, copyStudents))
        inTransaction(db, notify, copyDiagnoses);
    if (inTransaction(db, notify, copyStatistics))
        notify(QStringLiteral("База ") + QDir::toNativeSeparators(file) + QStringLiteral(" успешно объеденена"),
               Information, ExchangeNotice::ShortMs);
    db.exec("DETACH DATABASE unload");
}

void cleanUp(SQLite::Database &db, const ExchangeNotify &notify)
{
    try {
        db.exec("delete from Patients where Sex is null");
        db.exec("delete from PersonDiagnoses where Source = 0");
    } catch (const SQLite::Exception &) {
        notify(CleanUpFailedText, Information, ExchangeNotice::ShortMs);
    }
}

void replaceLocalData(const QString &databaseFile, const QStringList &unloads, const MergeCallbacks &callbacks)
{
    try {
        SQLite::Database db = openLocal(databaseFile);
        emptyExaminationTables(db);
        for (int i = 0; i < unloads.size(); ++i) {
            mergeUnload(db, unloads[i], callbacks.notify);
            if (callbacks.progress)
                callbacks.progress(i + 1, int(unloads.size()));
        }
        cleanUp(db, callbacks.notify);
    } catch (const SQLite::Exception &e) {
        throw StorageError(e.what());
    }
}

// Runs with the storage connection closed: the backup zips the file, the copy needs the engine.
bool backUpAndReplace(const QString &databaseFile, const QString &backupFolder, const QStringList &unloads,
                      const MergeCallbacks &callbacks)
{
    if (!backupDatabase(databaseFile, backupFolder)) {
        callbacks.notify(BackupFailedText, Error, ExchangeNotice::LongMs);
        return false;
    }
    replaceLocalData(databaseFile, unloads, callbacks);
    return true;
}

} // namespace

bool CheckUnloadVersion(const QString &fileName)
{
    QString version;
    try {
        SQLite::Database db(readOnlyUri(fileName), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        PrepareConnection(db.getHandle());
        SQLite::Statement query(db, "SELECT Value FROM Options WHERE Name = \"Version\"");
        if (!query.executeStep())
            return false;
        version = QString::fromUtf8(query.getColumn(0).getText());
    } catch (const SQLite::Exception &) {
        return false; // not a database, or not one of this program
    }
    return CommaTextToFloat(version) >= OldestAcceptedVersion;
}

bool MergeDatabases(const LocalDatabase &database, const MergeFolders &folders, const MergeCallbacks &callbacks)
{
    if (!database.hasLocalDatabase) {
        callbacks.notify(NetworkRefusedText, Error, ExchangeNotice::LongMs);
        return false;
    }
    if (!callbacks.ask(Caption, Question))
        return false;
    const Examination examination = examineUnloads(folders.import, callbacks.notify);
    if (examination.accepted.isEmpty()) {
        callbacks.notify(NothingToMergeText, Information, ExchangeNotice::ShortMs);
        writeLog(folders.program, examination.log);
        return false;
    }
    database.closeConnection();
    bool replaced = false;
    std::exception_ptr failure;
    try {
        replaced = backUpAndReplace(database.file, folders.backup, examination.accepted, callbacks);
    } catch (...) {
        failure = std::current_exception();
    }
    database.reopenConnection();
    writeLog(folders.program, examination.log);
    if (failure)
        std::rethrow_exception(failure);
    return replaced;
}
