#pragma once
// The values a template asks for while it is prepared. Datasets are found by name without regard
// to case; each answer is kept for the rest of the preparation, so a name printed twice or summed
// over again costs its provider one request.
#include "reports/reportdata.h"

#include <QHash>

class DatasetValues {
public:
    explicit DatasetValues(const ReportDatasets &datasets);

    // Invalid for an unknown dataset or a variable its provider does not know.
    QVariant Value(const QString &dataset, const QString &variable);

    // A block is shown unless the first dataset that answers the block's name answers false.
    bool BlockVisible(const QString &block);

    // Rows of the master band bound to the dataset; 0 for an unknown dataset.
    int RowCount(const QString &dataset) const;
    // The record number the dataset's provider is asked with (0 until a master band moves it).
    void SetRecord(const QString &dataset, int recordNo);
    int Record(const QString &dataset) const;

private:
    const ReportDataset *Find(const QString &dataset) const;
    QVariant Ask(const ReportDataset &dataset, const QString &variable);

    const ReportDatasets &m_datasets;
    QHash<QString, int> m_records; // by dataset name in lower case
    QHash<QString, QVariant> m_answers; // by dataset, variable and record number
};
