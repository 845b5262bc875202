#pragma once
// Working folders of the program, derived once at start-up and held for the life of the process.
#include <QList>
#include <QString>

enum class TPathDir { pdData, pdImport, pdExport, pdDesktop, pdBackUp, pdInstall };

class ProgramPaths {
public:
    // The program folder: the given override when not empty, else the executable's folder when it
    // is writable (a portable installation), else the per-user data folder. An installed program
    // (share/zoriva beside its bin/) always takes the per-user data folder.
    static QString ChooseProgramFolder(const QString &overrideFolder);

    // Sets the program folder and derives and creates the requested folders; a folder that cannot
    // be created is not reported (the operation that needs it reports its own failure).
    void InitializePaths(const QString &programFolder, const QList<TPathDir> &requested);

    QString ProgramFolder() const { return m_program; } // with a trailing separator
    QString Folder(TPathDir dir) const; // with a trailing separator
    QString DatabaseFile() const; // <executable name>.db3 in the program folder
    QString ConfigFile() const { return m_program + QStringLiteral("config.xml"); }

private:
    QString m_program;
    QString m_data, m_import, m_export, m_backup;
};
