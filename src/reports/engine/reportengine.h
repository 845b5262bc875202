#pragma once
// Prepares a report from its template and the datasets that answer its values.
//
// A template is an XHTML text that QTextDocument can render:
//   <html data-orientation="landscape">  A4 portrait unless "landscape"; margins are 10 mm
//   <head><title>…</title><style>…</style></head>
//   <body>
//     <div data-page="">…</div>       each page starts a new sheet (the whole body when none is marked)
//       <div data-footer="">…</div>   inside a page: printed at the foot of each of its sheets
//   </body></html>
// Texts hold bracket expressions ([card."FIO"], [Date], [SUM(&lt;StudSum."CA">)], [IIF(…)], see
// expression.h; XHTML wants "<" written "&lt;", or the angle brackets left out); elements may carry data-block,
// data-master, data-cell, data-html and data-format (see templateexpander.h). Dataset names match without regard to
// case; a name nobody answers prints empty.
#include "reports/engine/preparedreport.h"
#include "reports/engine/reporterror.h"
#include "reports/reportdata.h"

#include <QHash>

class ReportEngine {
public:
    // Every value is asked for now, once; `cells` fills the named cells (data-cell) by name,
    // without regard to case. Throws ReportError for a missing or malformed template.
    static PreparedReport Prepare(const QString &templateResource, const ReportDatasets &datasets,
                                  const QHash<QString, QString> &cells = {});
};
