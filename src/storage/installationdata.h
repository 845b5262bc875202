#pragma once
// Lists an installation keeps beside the program as plain files it may replace: the educational
// institutions, the contracted hospitals and the region's name in the cases report titles need.
#include <QHash>
#include <QStringList>
#include <optional>

// The data folder of an installed program (share/zoriva beside bin/), where the seed files and
// the lists are kept when the program folder has none of its own.
QString InstalledDataFolder();

// The folder holding the file: the given folder when it has it, else the installed data folder.
QString FolderHolding(const QString &folder, const QString &fileName);

// Non-empty trimmed lines of a UTF-8 text file in the program folder (or the installed data
// folder); empty when it is missing.
QStringList ReadInstallationList(const QString &programFolder, const QString &fileName);

QStringList Institutions(const QString &programFolder);
// The contracted hospitals as the general data number them: an empty choice first, then the list
// in alphabetical order; the general data keep the position in it.
QStringList ContractedHospitalChoices(const QString &programFolder);
// "genitive", "prepositional", "dative" → the region's name in that case.
QHash<QString, QString> RegionNames(const QString &programFolder);

// The organisation a data-processing centre's forms name in place of an МО's ("centre_name=" and
// "centre_address=" in installation.txt); empty texts when not filled in.
struct CentreOrganisation {
    QString name;
    QString address;
};
// The centre's organisation at a data-processing centre's installation ("centre=1" in
// installation.txt), which merges the МО databases and prints the regional forms; nothing at an
// МО's, nor when the file or line is absent.
std::optional<CentreOrganisation> CentreOrganisationOf(const QString &programFolder);
