#include "records/widgets/studentlistmodel.h"

#include "records/studentlist.h"

void StudentListModel::SetTable(ResultTable table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int StudentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(1, m_table.RowCount());
}

int StudentListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(StudentListHeaders().size());
}

QVariant StudentListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.row() >= m_table.RowCount())
        return {};
    return m_table.Get(index.row() + 1, index.column());
}

QVariant StudentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return StudentListHeaders().value(section);
}
