#pragma once
// The student list table shown in the grid: row 0 of the table is the header, each grid row one
// student; an empty list still shows one blank row.
#include "storage/resulttable.h"

#include <QAbstractTableModel>

class StudentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetTable(ResultTable table);
    const ResultTable &Table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ResultTable m_table;
};
