/*
 * Checks the chart's name, the output file's extension and whether this installation may draw the
 * chart before it queries the database, answering 2 with a message on stderr when one of them
 * fails. Then it loads the chosen MO, reads the campaign figures through a FormContext and writes
 * one chart. Exceptions from these steps pass to the caller.
 */
#include "app/chartcommand.h"

#include "app/commandoptions.h"
#include "app/installation.h"
#include "reports/campaign.h"
#include "reports/widgets/campaigncharts.h"
#include "storage/installationdata.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

namespace {

int usage(const QString &problem)
{
    QTextStream(stderr) << problem << "\nИспользование: zoriva chart {"
                        << CampaignChartNames(true).join(QLatin1Char('|')) << "} --out ФАЙЛ.{"
                        << CampaignFileExtensions().join(QLatin1Char('|')) << "}\n";
    return 2;
}

} // namespace

int ChartCommand(Installation &installation, const QCommandLineParser &parser, const QStringList &arguments)
{
    const QString name = arguments.value(0);
    if (!CampaignChartNames(true).contains(name))
        return usage(QStringLiteral("Нет графика «%1»").arg(name));
    const QString out = parser.value(OutOption);
    if (out.isEmpty() || !CampaignFileExtensions().contains(QFileInfo(out).suffix().toLower()))
        return usage(QStringLiteral("Укажите файл графика PNG, SVG или PDF в --out"));
    const QString folder = installation.Paths().ProgramFolder();
    const std::optional<CentreOrganisation> centre = CentreOrganisationOf(folder);
    // The `true` list of names includes the charts of a centre and the `false` list leaves them
    // out, so a name found only in the first needs a centre.
    if (!centre && !CampaignChartNames(false).contains(name))
        return usage(QStringLiteral("График «%1» строится только в ЦОД (centre=1 в installation.txt)").arg(name));
    TSQLMO mo;
    installation.Client().Retrieve(QStringLiteral("Name = ?"), mo, {installation.SelectedMOName()});
    const FormContext form{installation.Client(), mo, folder, 0, centre};
    const QDate today = QDate::currentDate();
    WriteCampaignCharts({MakeCampaignChart(ReadCampaignFigures(form), name, {today, DefaultCampaignDeadline(today)})},
                        out);
    return 0;
}
