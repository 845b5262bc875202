#pragma once
// The season's charts drawn with Qt Charts: Russian titles, axes and legends, colours of distinct
// lightness and hatching that stay apart when printed in grey, the text of a hovered value as a
// tooltip; and the charts written to PNG, SVG or PDF or painted on a printer's pages.
#include "reports/campaign.h"

#include <QList>
#include <QString>

class QChartView;
class QPagedPaintDevice;
class QWidget;

// A view of the chart; hovering a bar or a point shows its text.
QChartView *CreateCampaignChartView(const CampaignChart &chart, QWidget *parent = nullptr);

// The extensions WriteCampaignCharts writes: "png", "svg", "pdf".
const QStringList &CampaignFileExtensions();

// Writes the charts to the file, the format by its extension: PNG and SVG hold them in a grid of
// two columns (one chart alone fills the picture), a PDF holds one chart per landscape page. An
// older file of that name stays whole until the new one is. Throws std::runtime_error with the
// reason in Russian.
void WriteCampaignCharts(const QList<CampaignChart> &charts, const QString &path);

// Paints the charts one per page of the device (a PDF writer or a printer), which the caller has
// set up; throws std::runtime_error when the device cannot be painted on.
void PaintCampaignPages(const QList<CampaignChart> &charts, QPagedPaintDevice &device);
