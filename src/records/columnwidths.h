#pragma once
// Column widths of a list grid in pixels, from what its headings and texts need in the grid's fonts.
#include "storage/resulttable.h"

#include <QFont>
#include <QList>
#include <functional>

// What one column needs, in pixels.
struct ColumnNeed {
    int caption = 0; // the heading whole, with the header's padding and the room of a sort indicator
    int widest = 0; // the column's longest text whole, with the cell's margins
    double mean = 0; // the texts' mean width: the column's share of the room to spare
    bool first = false; // gets the room for its texts before the others
};

// The text a grid shows for a cell of the table (row from 1).
using ShownText = std::function<QString(int row, int field)>;

// Widths of the texts of the table's first `fields` columns in the font, margins not included.
struct TextWidths {
    QList<double> mean; // 0 for an empty table
    QList<int> widest;
};
TextWidths MeasureTexts(const ResultTable &table, int fields, const QFont &font, const ShownText &shown);

// Widths of the columns of a grid `total` pixels wide. Every heading is whole first (when even the
// headings do not fit, the widths add up to more than the total and the grid scrolls sideways);
// then the columns marked first get the room their longest text needs, then the others; room
// still left is shared in proportion to the texts' mean widths (the captions' for an empty list).
QList<int> FitColumnWidths(const QList<ColumnNeed> &columns, int total);

// Splits the total among the columns in proportion to the weights; the parts add up to the total.
QList<int> ProportionalWidths(const QList<double> &weights, int total);
