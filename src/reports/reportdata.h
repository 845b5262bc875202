#pragma once
// What a report template asks for while it is prepared: datasets of named values. A template
// writes [dataset."Name"]; the engine finds the dataset by name (case-insensitive) and asks its
// provider for the variable.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

struct ReportDataset {
    // The provider sets value for a variable it knows and leaves it invalid otherwise (the cell then
    // prints empty). recordNo is the current row (from 0) of an iterated dataset, 0 otherwise.
    using Provider = std::function<void(const QString &variable, int recordNo, QVariant &value)>;

    QString name;
    Provider provider;
    int rowCount = 1; // rows of the master band bound to an iterated dataset
};

using ReportDatasets = QList<ReportDataset>;

// A dataset iterated over rows: the master band repeats once per row, and the provider picks the
// row by its record number.
template <class Row, class Provide>
ReportDataset IteratedDataset(const QString &name, QList<Row> rows, Provide provide)
{
    const int rowCount = int(rows.size());
    return {name,
            [rows = std::move(rows), provide](const QString &variable, int recordNo, QVariant &value) {
                provide(rows, variable, recordNo, value);
            },
            rowCount};
}
