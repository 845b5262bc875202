/*
 * Runs the start-up steps of an installation and the upkeep of its database. The paths come first,
 * because the settings, the database file, the seed folder and the backup folder are all found
 * through them; then the settings are loaded, the connection opened and the content version
 * checked. The check leaves the version text in m_displayedVersion, which the caption and the info
 * lines read later. Backup closes the shared connection and opens it again, so it must not run in
 * the middle of other database work.
 */
#include "app/installation.h"

#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"
#include "storage/installationdata.h"
#include "storage/options.h"
#include "storage/seeding.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString VersionCondition = QStringLiteral("Name = \"Version\"");

// Swaps the first comma for a point, so "3,32" is shown as "3.32"; text without a comma comes back
// as it was. It does not parse, so an unreadable version can still be displayed.
QString displayed(const QString &stored)
{
    QString text = stored;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text;
}

} // namespace

void Installation::InitializePaths(const QString &overrideFolder)
{
    // Seed files come from the current folder; an installed program brings its own.
    m_seedFolder = FolderHolding(QDir::currentPath(), QStringLiteral("MO.csv"));
    m_paths.InitializePaths(ProgramPaths::ChooseProgramFolder(overrideFolder),
                            {TPathDir::pdData, TPathDir::pdImport, TPathDir::pdExport, TPathDir::pdBackUp});
}

void Installation::LoadConfig()
{
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no argument.
    m_settings = ::LoadConfig(m_paths.ConfigFile());
}

void Installation::OpenConnection(const Notify &notify)
{
    // Asked once, before the connection is opened: the answer goes into OpenConnection and also
    // decides whether the pass over empty dictionaries below is needed.
    const bool firstStart = !QFileInfo::exists(m_paths.DatabaseFile());
    // The seeding callback captures this copy by value and so does not depend on the Installation
    // object.
    const QString seeds = m_seedFolder;
    m_storage.OpenConnection(m_settings, m_paths.DatabaseFile(), firstStart,
                             [seeds](StorageClient &client) { SeedDictionaries(client, seeds); });
    if (firstStart)
        return;
    for (const QString &warning : SeedEmptyDictionaries(Client(), m_seedFolder))
        notify(warning, NotificationKind::Error);
}

void Installation::CheckUpdates(bool fromMenu, const Notify &notify)
{
    TSQLOptions version;
    // A database without a version row is given the current version, so it passes the comparison
    // below as up to date, with neither a backup nor an upgrade.
    if (!Client().Retrieve(VersionCondition, version)) {
        version.Name = QStringLiteral("Version");
        version.Value = FloatToCommaText(ContentVersion);
        Client().Add(version);
    }
    m_displayedVersion = displayed(version.Value);
    double stored = 0;
    bool readable = true;
    try {
        stored = CommaTextToFloat(version.Value);
    } catch (const ConversionError &) {
        readable = false; // an unreadable version is treated as an old one: backed up and upgraded
    }
    // This is an exact comparison of doubles, so it relies on CommaTextToFloat reading back the
    // very number that FloatToCommaText wrote.
    if (readable && stored == ContentVersion) {
        if (fromMenu)
            UpdatePlan(notify);
        return;
    }
    // The backup comes before the plan and the version row are touched, so the archive holds the
    // database as it was before the upgrade.
    BackupDatabase();
    bool upgraded = true;
    if (!readable || stored < ContentVersion) {
        upgraded = UpdatePlan(notify);
        Client().Retrieve(VersionCondition, version);
        version.Value = FloatToCommaText(ContentVersion);
        Client().Update(version);
    }
    Client().Retrieve(VersionCondition, version);
    m_displayedVersion = displayed(version.Value);
    if (upgraded)
        notify(QStringLiteral("Программа успешно обновлена до версии ") + m_displayedVersion,
               NotificationKind::Information);
    else
        notify(QStringLiteral("Ошибка при обновлении. Обратитесь к разработчику"), NotificationKind::Error);
}

QString Installation::BackupArchivePath() const
{
    // The date is the only part of the name that varies within one installation and locale, so
    // backups made on the same day share one path.
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    return m_paths.Folder(TPathDir::pdBackUp) + date + QStringLiteral("_zoriva14.zip");
}

void Installation::ReopenConnection()
{
    m_storage.OpenConnection(m_settings, m_paths.DatabaseFile(), false);
}

void Installation::BackupDatabase()
{
    if (!m_storage.HasLocalDatabase())
        return; // the server computer backs up its own database
    const QString archive = BackupArchivePath();
    // The file is zipped while this connection is closed, and the connection is back before the
    // caller goes on with its queries.
    m_storage.CloseConnection();
    ZipSingleFile(archive, m_paths.DatabaseFile());
    m_storage.ReopenConnection();
}

bool Installation::UpdatePlan(const Notify &notify)
{
    // A failure derived from std::exception becomes a message and a false result, which lets
    // CheckUpdates finish and report; anything else thrown passes on to the caller.
    try {
        SetPlan(Client(), true, m_seedFolder);
        return true;
    } catch (const std::exception &) {
        notify(QStringLiteral("Ошибка обновления базы"), NotificationKind::Information);
        return false;
    }
}

QStringList Installation::InfoLines() const
{
    StorageClient &client = Client();
    // A network computer's database is the server's; the program folder holds none.
    const QString database = m_settings.type == ConnectionType::NetworkComputer
                                 ? QStringLiteral("server ") + m_settings.server
                                 : m_paths.DatabaseFile();
    QStringList lines{QStringLiteral("program folder: ") + m_paths.ProgramFolder(),
                      QStringLiteral("database: ") + database,
                      QStringLiteral("content version: ") + m_displayedVersion};
    for (const TableInfo *table : CreateModel()) {
        // The table names are joined into the SQL as they stand, which works because they come
        // from the program's own model and not from input. Data rows of a result count from 1 and
        // columns from 0, hence Get(1, 0) for the single count.
        const ResultTable count = client.ExecuteList(QStringLiteral("SELECT count(*) FROM ") + table->name);
        lines << table->name + QStringLiteral(": ") + count.Get(1, 0);
    }
    return lines;
}

// Both callbacks capture this, so the returned access must not outlive the Installation.
LocalDatabase Installation::LocalDatabaseAccess()
{
    return {m_paths.DatabaseFile(), m_storage.HasLocalDatabase(), [this] { m_storage.CloseConnection(); },
            [this] { m_storage.ReopenConnection(); }};
}

QString Installation::SelectedMOName() const
{
    // The stored number is a position in the sorted names, not a row ID, so it has meaning only
    // under the same case-insensitive order. With Б, а, в in the table the order is а, Б, в, and
    // position 1 gives Б. QStringList::value returns an empty string for a position outside the
    // list, negative ones included.
    const int position = LoadSelectedMO(Client());
    const ResultTable names = Client().ExecuteList(QStringLiteral("SELECT Name FROM MO"));
    QStringList all;
    for (int row = 1; row <= names.RowCount(); ++row)
        all << names.Get(row, 0);
    return SortedCaseInsensitive(all).value(position);
}
