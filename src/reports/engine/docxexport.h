#pragma once
// The prepared pages as a Word document (DOCX), for those who edit a form before sending it: its
// lines as paragraphs and its tables with their merged cells, each page from a new sheet, on the
// report's paper and margins. Debian offers no C or C++ library that writes WordprocessingML, so
// the few parts the format needs are written here with QXmlStreamWriter and packed with libzip.
#include "reports/engine/documentcontent.h"

#include <QPageLayout>

// Throws ReportError when the file cannot be written; an older file of that name stays as it was.
void WriteDocx(const QString &path, const QList<QList<ContentItem>> &pages, const QPageLayout &layout);
