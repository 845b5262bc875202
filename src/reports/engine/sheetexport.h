#pragma once
// The prepared pages as a workbook, one sheet per page, set up to print on the report's paper. Each
// table of a page keeps its rows, columns and merged cells, each line of the paragraphs around it
// takes a row, and a cell that holds a number is written as a number so that the sheet can compute
// with it. Excel's XLSX is written with libxlsxwriter, OpenDocument's ODS with libodfgen.
#include "reports/engine/documentcontent.h"

#include <QHash>
#include <QList>
#include <QPageLayout>

struct PageCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    QString text;
    bool bordered = false;
};

struct SheetPage {
    QList<PageCell> cells; // by row, then by column
    QHash<int, double> widths; // columns' widths in characters, where a table gave them
};

SheetPage LayOutSheet(const QList<ContentItem> &items);

// Each writer throws ReportError when the file cannot be written; an older file of that name then
// stays as it was.
void WriteWorkbook(const QString &path, const QList<QList<ContentItem>> &pages, const QPageLayout &layout);
void WriteOdsWorkbook(const QString &path, const QList<QList<ContentItem>> &pages, const QPageLayout &layout);
