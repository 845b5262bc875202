/*
 * Turns the installation's region names into the cells a template fills by name: the key
 * "Genitive" becomes the cell "RegionGenitive".
 */
#include "reports/printedform.h"

#include "storage/installationdata.h"

QHash<QString, QString> RegionCells(const QString &programFolder)
{
    const QHash<QString, QString> names = RegionNames(programFolder);
    QHash<QString, QString> cells;
    for (auto it = names.begin(); it != names.end(); ++it)
        cells.insert(QStringLiteral("Region") + it.key(), it.value()); // cell names match without regard to case
    return cells;
}
