/*
 * Picks the folder the program works in, then derives the working folders and the database file's
 * path from it. ChooseProgramFolder only answers a path; InitializePaths must store it before
 * Folder and DatabaseFile give useful results. Each stored path is absolute and ends in one slash,
 * so callers append a file name directly.
 */
#include "app/paths.h"

#include "storage/installationdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString withSeparator(const QString &folder)
{
    // A relative folder is resolved against the current directory. cleanPath drops a trailing
    // slash except on the root, so "/data/" becomes "/data" and gets its slash back, while "/"
    // stays as it is.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

// Installed under a prefix (share/zoriva beside bin/), the program never writes into the system's
// folders, even when run by root, who may write there.
bool isInstalled()
{
    return QFileInfo(InstalledDataFolder()).isDir();
}

bool isWritableFolder(const QString &folder)
{
    // Creates a real file, which also detects a read-only mount; the probe removes it when it goes
    // out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

// The folder name is the member's name without its "pd" prefix, in lower case.
QString folderName(TPathDir dir)
{
    switch (dir) {
    case TPathDir::pdImport:
        return QStringLiteral("import");
    case TPathDir::pdExport:
        return QStringLiteral("export");
    case TPathDir::pdBackUp:
        return QStringLiteral("backup");
    default:
        return QStringLiteral("data");
    }
}

QString executableBaseName()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString name = path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
    return name.isEmpty() ? QStringLiteral("zoriva") : name;
}

} // namespace

QString ProgramPaths::ChooseProgramFolder(const QString &overrideFolder)
{
    if (!overrideFolder.isEmpty())
        return withSeparator(overrideFolder);
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // The installed check comes before the probe, so no probe file is written into a system
    // folder.
    if (!executableFolder.isEmpty() && !isInstalled() && isWritableFolder(executableFolder))
        return withSeparator(executableFolder);
    return withSeparator(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void ProgramPaths::InitializePaths(const QString &programFolder, const QList<TPathDir> &requested)
{
    m_program = withSeparator(programFolder);
    QDir().mkpath(m_program);
    for (TPathDir dir : requested) {
        // The desktop takes the export slot and is not created here; if pdExport is requested too,
        // the later of the two wins.
        if (dir == TPathDir::pdDesktop) {
            m_export = withSeparator(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
            continue;
        }
        const QString folder = m_program + folderName(dir) + QLatin1Char('/');
        QDir().mkpath(folder);
        switch (dir) {
        case TPathDir::pdImport:
            m_import = folder;
            break;
        case TPathDir::pdExport:
            m_export = folder;
            break;
        case TPathDir::pdBackUp:
            m_backup = folder;
            break;
        default:
            m_data = folder;
        }
    }
}

// A folder that was never requested comes back empty.
QString ProgramPaths::Folder(TPathDir dir) const
{
    switch (dir) {
    case TPathDir::pdImport:
        return m_import;
    case TPathDir::pdExport:
    case TPathDir::pdDesktop:
        return m_export;
    case TPathDir::pdBackUp:
        return m_backup;
    default:
        return m_data;
    }
}

QString ProgramPaths::DatabaseFile() const
{
    // Worked out at the first call and then kept; completeBaseName cuts only the last suffix, so
    // "app.v2.exe" gives "app.v2.db3".
    static const QString fileName = executableBaseName() + QStringLiteral(".db3");
    return m_program + fileName;
}
