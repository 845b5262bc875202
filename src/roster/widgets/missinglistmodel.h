#pragma once
// The students an institution's list expects and who have not come, as a table: a search that
// keeps the rows whose name holds the typed text, and a sort by any column in the Russian order
// of the student list. Neither touches the table read; the shown rows can be written out as read.
#include "storage/resulttable.h"

#include <QAbstractTableModel>
#include <vector>

class MissingListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows a new table in the order of the last sort, filtered by the last search.
    void SetTable(ResultTable table);
    // Keeps the rows whose surname, name and patronymic hold the text (case and Ё ignored).
    void SetSearch(const QString &text);
    // The shown rows in the shown order, as a table of the same columns.
    ResultTable ShownTable() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A negative column restores the query's order.
    void sort(int column, Qt::SortOrder order) override;

private:
    void order(); // the table's rows in the sort's order
    void filter(); // the ordered rows the search keeps
    QString cellText(int tableRow, int column) const;
    bool matches(int tableRow, const QString &folded) const;

    ResultTable m_table;
    std::vector<int> m_fields; // the table's field of each shown column
    std::vector<int> m_ordered; // every table row (from 1), in the sort's order
    std::vector<int> m_shown; // of them the ones the search keeps
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_search; // folded
};
