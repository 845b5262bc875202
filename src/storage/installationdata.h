#pragma once
// Lists an installation keeps beside the program as plain files it may replace: the educational
// institutions, the contracted hospitals and the region's name in the cases report titles need.
#include <QHash>
#include <QStringList>

// Non-empty trimmed lines of a UTF-8 text file in the program folder; empty when it is missing.
QStringList ReadInstallationList(const QString &programFolder, const QString &fileName);

QStringList Institutions(const QString &programFolder);
QStringList ContractedHospitals(const QString &programFolder);
// "genitive", "prepositional", "dative" → the region's name in that case.
QHash<QString, QString> RegionNames(const QString &programFolder);
