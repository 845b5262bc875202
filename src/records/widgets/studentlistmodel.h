#pragma once
// The student list table shown in the grid: row 0 of the table is the header, each grid row one
// student; an empty list still shows one blank row. Rows carry the tints of the display options
// as their background, and a sort shows them in another order without touching the table.
// The user's sort outlives a reload: a new table is shown in the order chosen for the old one.
#include "storage/resulttable.h"

#include <QAbstractTableModel>
#include <vector>

class StudentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows the table in the order of the last sort, or in query order before any sort.
    void SetTable(ResultTable table);
    const ResultTable &Table() const { return m_table; }
    void SetTints(bool zebra, bool vtPom, bool noSchet);

    // Rows here are the model's rows (from 0) in the shown order.
    qint64 IdAt(int row) const; // 0 for the blank row
    int RowOfId(qint64 id) const; // the last row when the ID is not in the table
    int FindId(qint64 id) const; // -1 when the ID is not in the table
    int SortColumn() const { return m_sortColumn; } // -1 while the query order is shown
    // A cell's text as the grid shows it, by the table's row (from 1).
    QString CellText(int tableRow, int column) const;
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QVariant tint(int row) const;
    void movePersistentRows(const std::vector<int> &oldOrder);

    ResultTable m_table;
    std::vector<int> m_order; // table row (from 1) shown in each model row
    int m_idField = -1;
    int m_schetField = -1;
    int m_vtPomField = -1;
    int m_dateOfBirthField = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_zebra = false;
    bool m_vtPom = false;
    bool m_noSchet = false;
};
