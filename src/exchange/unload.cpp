#include "exchange/unload.h"

#include "common/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using ExchangeNotice::Error;
using ExchangeNotice::Information;

const QString UnloadedText = QStringLiteral("База успешно выгружена на рабочий стол в файл ");
const QString PackingFailedText =
    QStringLiteral("Ошибка выгрузки, возможно открыто несколько копий программы или база открыта другой "
                   "программой! Закройте программы и повторите выгрузку");
const QString NetworkRefusedText = QStringLiteral(
    "Запакованную базу можно выгрузить только на компьютере, где хранится база данных (одиночном или сервере)");

// The target of an unload with the given extension, its folder created when missing.
QString unloadTarget(const QString &folder, const QString &moName, const QString &extension)
{
    QDir().mkpath(folder);
    QString target = UnloadFileName(folder, moName);
    target.chop(QStringLiteral(".db3").size());
    return target + extension;
}

void reportUnloaded(const QString &target, const ExchangeNotify &notify)
{
    notify(UnloadedText + QFileInfo(target).fileName(), Information, ExchangeNotice::ShortMs);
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

void UnloadDatabase(const QString &databaseFile, const QString &folder, const QString &moName,
                    const ExchangeNotify &notify)
{
    const QString target = unloadTarget(folder, moName, QStringLiteral(".db3"));
    QFile::remove(target);
    if (!QFile::copy(databaseFile, target))
        throw UnloadError(QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(target)).toStdString());
    reportUnloaded(target, notify);
}

void UnloadPackedDatabase(const LocalDatabase &database, const QString &folder, const QString &moName,
                          const ExchangeNotify &notify)
{
    if (!database.hasLocalDatabase) {
        notify(NetworkRefusedText, Error, ExchangeNotice::LongMs);
        return;
    }
    const QString target = unloadTarget(folder, moName, QStringLiteral(".zip"));
    database.closeConnection();
    // ZipSingleFile answers for the database file, not the archive: one that could not be read, or
    // is too small to hold an examination, makes the unload fail although an archive may be written.
    if (ZipSingleFile(target, database.file))
        reportUnloaded(target, notify);
    else
        notify(PackingFailedText, Error, ExchangeNotice::LongMs);
    database.reopenConnection();
}
