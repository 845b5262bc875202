#include "app/installation.h"

#include <QFileInfo>

void Installation::InitializePaths(const QString &overrideFolder)
{
    m_paths.InitializePaths(ProgramPaths::ChooseProgramFolder(overrideFolder),
                            {TPathDir::pdData, TPathDir::pdImport, TPathDir::pdExport, TPathDir::pdBackUp});
}

void Installation::LoadConfig()
{
    m_settings = ::LoadConfig(m_paths.ConfigFile());
}

void Installation::OpenConnection()
{
    const bool firstStart = !QFileInfo::exists(m_paths.DatabaseFile());
    m_storage.OpenConnection(m_settings, m_paths.DatabaseFile(), firstStart);
}

QStringList Installation::InfoLines() const
{
    StorageClient &client = Client();
    TSQLOptions version;
    client.Retrieve(QStringLiteral("Name = \"Version\""), version);
    QStringList lines{QStringLiteral("program folder: ") + m_paths.ProgramFolder(),
                      QStringLiteral("database: ") + m_paths.DatabaseFile(),
                      QStringLiteral("content version: ") + version.Value};
    for (const TableInfo *table : CreateModel()) {
        const ResultTable count = client.ExecuteList(QStringLiteral("SELECT count(*) FROM ") + table->name);
        lines << table->name + QStringLiteral(": ") + count.Get(1, 0);
    }
    return lines;
}
