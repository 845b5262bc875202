/*
 * Answers a template's questions by asking the provider of the matching dataset. Value and
 * BlockVisible both go through Ask, which takes the record number from m_records, so SetRecord has
 * to run before the values of a row are asked for. The datasets are held by reference and must
 * outlive this object.
 */
#include "reports/engine/datasetvalues.h"

DatasetValues::DatasetValues(const ReportDatasets &datasets) : m_datasets(datasets) {}

QVariant DatasetValues::Value(const QString &dataset, const QString &variable)
{
    const ReportDataset *found = Find(dataset);
    return found ? Ask(*found, variable) : QVariant();
}

bool DatasetValues::BlockVisible(const QString &block)
{
    for (const ReportDataset &dataset : m_datasets) {
        const QVariant answer = Ask(dataset, block);
        if (answer.isValid())
            return answer.toBool();
    }
    return true;
}

int DatasetValues::RowCount(const QString &dataset) const
{
    const ReportDataset *found = Find(dataset);
    return found ? found->rowCount : 0;
}

void DatasetValues::SetRecord(const QString &dataset, int recordNo)
{
    m_records[dataset.toLower()] = recordNo;
}

int DatasetValues::Record(const QString &dataset) const
{
    return m_records.value(dataset.toLower());
}

const ReportDataset *DatasetValues::Find(const QString &dataset) const
{
    for (const ReportDataset &candidate : m_datasets) {
        if (candidate.name.compare(dataset, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

QVariant DatasetValues::Ask(const ReportDataset &dataset, const QString &variable)
{
    const QString name = dataset.name.toLower();
    const int recordNo = Record(name);
    // The separator keeps the parts apart: without it, in dataset "a", "b1" at record 0 and "b" at
    // record 10 would share the key "ab10".
    const QString key = name + QChar(u'\x1f') + variable.toLower() + QChar(u'\x1f') + QString::number(recordNo);
    const auto known = m_answers.constFind(key);
    if (known != m_answers.constEnd())
        return *known;
    QVariant value;
    if (dataset.provider)
        dataset.provider(variable, recordNo, value);
    // An invalid answer is kept too, so an unknown variable is not asked again for that record.
    m_answers.insert(key, value);
    return value;
}
