#pragma once
// A statistical form as the menu and the command line print it: its template and how one
// preparation gets its datasets and named cells.
#include "reports/reportdata.h"
#include "storage/installationdata.h"
#include "storage/records.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class StorageClient;

// What a form's preparation may read: the database, the chosen МО and the installation's lists.
struct FormContext {
    StorageClient &client;
    TSQLMO mo; // the chosen МО (ID 0 when none)
    QString programFolder; // for the installation lists (hospitals, region names)
    int studentListRows = 0; // rows of the student list the window shows
    // At a data-processing centre: the organisation its forms name, the merged database holding
    // every МО's students and general data. Nothing at an МО's installation.
    std::optional<CentreOrganisation> centre{};
};

struct FormPreparation {
    ReportDatasets datasets;
    QHash<QString, QString> cells; // named cells the template fills directly
};

struct PrintedForm {
    QString name; // the command line's name: "pril4", "stud", …
    QString menuItem; // objectName of the menu item that prints it
    QString templateResource; // ":/…/x.html"
    std::function<FormPreparation(FormContext &)> prepare;
};

// The region's name in the cases report titles need, as the named cells "RegionGenitive",
// "RegionPrepositional" and "RegionDative" (from the installation's region.txt).
QHash<QString, QString> RegionCells(const QString &programFolder);
