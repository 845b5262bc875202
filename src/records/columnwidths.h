#pragma once
// Column widths of a list grid that follow the texts the columns hold.
#include "storage/resulttable.h"

#include <QList>
#include <QStringList>

// Mean length in characters of each column's texts, but at least the caption's length, so that
// headings stay readable and an empty list still gets widths.
QList<double> MeanTextLengths(const ResultTable &table, const QStringList &captions);

// Splits the total among the columns in proportion to the weights; the parts add up to the total.
QList<int> ProportionalWidths(const QList<double> &weights, int total);
