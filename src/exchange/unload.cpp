#include "exchange/unload.h"

#include "common/files.h"
#include "storage/sqliteerrors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <stdexcept>

namespace {

using ExchangeNotice::Error;
using ExchangeNotice::Information;

const QString UnloadedText = QStringLiteral("База успешно выгружена на рабочий стол в файл ");
const QString PackingFailedText =
    QStringLiteral("Ошибка выгрузки, возможно открыто несколько копий программы или база открыта другой "
                   "программой! Закройте программы и повторите выгрузку");
const QString NetworkRefusedText =
    QStringLiteral("Базу можно выгрузить только на компьютере, где она хранится (одиночном или сервере): "
                   "сетевой компьютер работает с базой сервера");

const QString DamagedDatabaseText =
    QStringLiteral("база данных повреждена, выгрузка не сделана: поврежденная база в ЦОД не отправляется "
                   "(проверка SQLite: %1); копии базы программа хранит в папке backup");
// The names UnloadFileName gives, for the temporary files an unload killed half-way left.
const QStringList UnloadNames{QStringLiteral("zoriva_*.db3"), QStringLiteral("zoriva_*.zip")};

constexpr qint64 LargestFailedUnloadSize = 250000; // a database this small holds no examination
constexpr int WriterWaitMs = 10000; // how long the copy waits for another connection's commit

// Why an unload could not be written, in the user's words.
class UnloadFailure : public std::runtime_error {
public:
    explicit UnloadFailure(const QString &reason) : std::runtime_error(reason.toStdString()) {}
};

// The target of an unload with the given extension, its folder created when missing.
QString unloadTarget(const QString &folder, const QString &moName, const QString &extension)
{
    QDir().mkpath(folder);
    QString target = UnloadFileName(folder, moName);
    target.chop(QStringLiteral(".db3").size());
    return target + extension;
}

// The backup copies pages as they are: a damaged page would reach the centre unnoticed.
void requireWholeDatabase(SQLite::Database &source)
{
    SQLite::Statement check(source, "PRAGMA quick_check(1)");
    const QString result = check.executeStep() ? QString::fromUtf8(check.getColumn(0).getText()) : QString();
    if (result != QLatin1String("ok"))
        throw UnloadFailure(
            DamagedDatabaseText.arg(QString(result).remove(QStringLiteral("*** in database main ***")).simplified()));
}

// The pages bring the source's journal mode along, WAL where the working database has it; the
// installations that read unloads expect a file of the rollback journal.
void leaveInRollbackJournal(SQLite::Database &copy)
{
    const std::string mode = copy.execAndGet("PRAGMA journal_mode = DELETE").getString();
    if (mode != "delete")
        throw UnloadFailure(
            QStringLiteral("копия базы осталась в режиме журнала %1").arg(QString::fromStdString(mode)));
}

bool isDamage(const SQLite::Exception &e)
{
    const int primary = e.getErrorCode() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Copies one committed state of the database into the file `copy`, once SQLite finds its pages
// whole. The copy's read transaction begins where the wait for a writer applies and holds the
// pages still while they are checked and copied: a byte copy made while another connection or
// process commits catches the file half written.
void copyCommittedState(const QString &databaseFile, const QString &copy)
{
    try {
        SQLite::Database source(databaseFile.toUtf8().constData(), SQLite::OPEN_READWRITE, WriterWaitMs);
        source.exec("BEGIN");
        source.exec("SELECT count(*) FROM sqlite_schema");
        requireWholeDatabase(source);
        SQLite::Database target(copy.toUtf8().constData(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        target.exec("PRAGMA journal_mode = OFF"); // a copy that fails is thrown away whole
        SQLite::Backup backup(target, source);
        backup.executeStep(); // every page in one step, within the read transaction
        leaveInRollbackJournal(target);
        source.exec("COMMIT");
    } catch (const SQLite::Exception &e) {
        throw UnloadFailure(isDamage(e) ? DamagedDatabaseText.arg(QString::fromUtf8(e.getErrorStr()))
                                        : SqliteErrorText(e));
    }
}

void putInPlace(FileReplacement &file)
{
    if (!file.Commit())
        throw UnloadFailure(QStringLiteral("не удалось заменить прежний файл"));
}

// A file to write beside the target, or the failure to make one.
const QString &temporaryBeside(const FileReplacement &file, const QString &target)
{
    if (file.TemporaryPath().isEmpty())
        throw UnloadFailure(QStringLiteral("не удалось создать файл в папке %1")
                                .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
    return file.TemporaryPath();
}

void writeDatabase(const QString &databaseFile, const QString &target)
{
    FileReplacement file(target);
    copyCommittedState(databaseFile, temporaryBeside(file, target));
    putInPlace(file);
}

// Answers false, writing nothing, for a database too small to be worth sending.
bool writeArchive(const QString &databaseFile, const QString &target)
{
    // The copy keeps the database's file name, which names the archive's entry.
    const QTemporaryDir work;
    if (!work.isValid())
        throw UnloadFailure(QStringLiteral("не удалось создать временную папку"));
    const QString copy = work.filePath(QFileInfo(databaseFile).fileName());
    copyCommittedState(databaseFile, copy);
    if (FileSizeOf(copy) <= LargestFailedUnloadSize)
        return false;
    if (!ZipSingleFile(target, copy))
        throw UnloadFailure(QStringLiteral("архив не записан целиком (возможно, на диске недостаточно места)"));
    return true;
}

QString failureText(const QString &target, const std::exception &e)
{
    return QStringLiteral("Ошибка выгрузки! Файл %1 не записан: %2. Прежний файл с этим именем, если он был, "
                          "не изменен; база данных программы не изменена")
        .arg(QDir::toNativeSeparators(target), QString::fromUtf8(e.what()));
}

// Runs the unload's write unless this computer has no database of its own, and reports the outcome.
template <class Write>
void unload(const LocalDatabase &database, const QString &folder, const QString &moName, const QString &extension,
            const ExchangeNotify &notify, Write write)
{
    if (!database.hasLocalDatabase) {
        notify(NetworkRefusedText, Error, ExchangeNotice::LongMs);
        return;
    }
    const QString target = unloadTarget(folder, moName, extension);
    RemoveStaleReplacements(folder, UnloadNames);
    try {
        if (write(database.file, target))
            notify(UnloadedText + QFileInfo(target).fileName(), Information, ExchangeNotice::ShortMs);
        else
            notify(PackingFailedText, Error, ExchangeNotice::LongMs);
    } catch (const UnloadFailure &e) {
        notify(failureText(target, e), Error, ExchangeNotice::LongMs);
    }
}

} // namespace

QString UnloadFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absolutePath() + QLatin1Char('/');
}

QString UnloadFileName(const QString &folder, const QString &moName)
{
    QString name = moName;
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return QDir(folder).filePath(QStringLiteral("zoriva_") + name + QStringLiteral(".db3"));
}

void UnloadDatabase(const LocalDatabase &database, const QString &folder, const QString &moName,
                    const ExchangeNotify &notify)
{
    unload(database, folder, moName, QStringLiteral(".db3"), notify,
           [](const QString &databaseFile, const QString &target) {
               writeDatabase(databaseFile, target);
               return true;
           });
}

void UnloadPackedDatabase(const LocalDatabase &database, const QString &folder, const QString &moName,
                          const ExchangeNotify &notify)
{
    unload(database, folder, moName, QStringLiteral(".zip"), notify, writeArchive);
}
