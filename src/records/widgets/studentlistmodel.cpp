#include "records/widgets/studentlistmodel.h"

#include "records/studentlist.h"
#include "records/studentlistorder.h"
#include "storage/values.h"

#include <QBrush>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <utility>

namespace {

const QColor ZebraTint(0xF0, 0xF0, 0xF0);
const QColor HighTechTint(0xFF, 0xF0, 0xCD);
const QColor NoInvoiceTint(0xFA, 0x96, 0x96);

} // namespace

void StudentListModel::SetTable(ResultTable table)
{
    beginResetModel();
    m_table = std::move(table);
    // Found by name, so that the columns may come in any order the list query gives them.
    m_idField = m_table.FieldIndex(QStringLiteral("ID"));
    m_schetField = m_table.FieldIndex(QStringLiteral("SchetCMO"));
    m_vtPomField = m_table.FieldIndex(QStringLiteral("VTPom"));
    m_dateOfBirthField = m_table.FieldIndex(QStringLiteral("Dr"));
    if (m_sortColumn >= 0) {
        m_order = SortedRows(m_table, m_sortColumn, m_sortOrder);
    } else {
        m_order.resize(size_t(m_table.RowCount()));
        std::iota(m_order.begin(), m_order.end(), 1);
    }
    endResetModel();
}

void StudentListModel::SetTints(bool zebra, bool vtPom, bool noSchet)
{
    m_zebra = zebra;
    m_vtPom = vtPom;
    m_noSchet = noSchet;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

qint64 StudentListModel::IdAt(int row) const
{
    return row >= 0 && row < m_table.RowCount() ? m_table.GetInt(m_order[size_t(row)], m_idField) : 0;
}

int StudentListModel::RowOfId(qint64 id) const
{
    const int row = FindId(id);
    return row >= 0 ? row : m_table.RowCount() - 1;
}

int StudentListModel::FindId(qint64 id) const
{
    // The IDs are compared as the table keeps them, as text, so that a search that finds the last
    // of a hundred thousand students reads no number on its way there.
    const QByteArray idText = QByteArray::number(id);
    for (int tableRow = 1; tableRow <= m_table.RowCount(); ++tableRow)
        if (m_table.GetUtf8(tableRow, m_idField) == idText)
            return int(std::find(m_order.begin(), m_order.end(), tableRow) - m_order.begin());
    return -1;
}

int StudentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(1, m_table.RowCount());
}

int StudentListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(StudentListHeaders().size());
}

// The date of birth shows as the user writes dates; every other cell as stored.
QString StudentListModel::CellText(int tableRow, int column) const
{
    const QString text = m_table.Get(tableRow, column);
    if (column != m_dateOfBirthField || text.isEmpty())
        return text;
    return QLocale().toString(IsoToDateTime(text).date(), QLocale::ShortFormat);
}

QVariant StudentListModel::data(const QModelIndex &index, int role) const
{
    if (index.row() >= m_table.RowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(m_order[size_t(index.row())], index.column());
    case Qt::BackgroundRole:
        return tint(index.row());
    default:
        return {};
    }
}

QVariant StudentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return StudentListHeaders().value(section);
}

void StudentListModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    const std::vector<int> oldOrder = std::exchange(m_order, SortedRows(m_table, column, order));
    m_sortColumn = column;
    m_sortOrder = order;
    movePersistentRows(oldOrder);
    emit layoutChanged({}, VerticalSortHint);
}

QVariant StudentListModel::tint(int row) const
{
    // The zebra counts grid rows from 1, so the even ones are the odd model rows.
    if (m_zebra)
        return row % 2 == 1 ? QVariant(QBrush(ZebraTint)) : QVariant();
    const int tableRow = m_order[size_t(row)];
    if (m_vtPom && m_table.Get(tableRow, m_vtPomField) == QStringLiteral("ДА"))
        return QBrush(HighTechTint);
    const QString schet = m_table.Get(tableRow, m_schetField);
    if (m_noSchet && (schet.isEmpty() || schet == QStringLiteral("НЕТ")))
        return QBrush(NoInvoiceTint);
    return {};
}

// The selection and the current cell follow their students to the rows the sort gave them.
void StudentListModel::movePersistentRows(const std::vector<int> &oldOrder)
{
    std::vector<int> newRowOfTableRow(oldOrder.size() + 1);
    for (size_t row = 0; row < m_order.size(); ++row)
        newRowOfTableRow[size_t(m_order[row])] = int(row);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex &index : from)
        to << (size_t(index.row()) < oldOrder.size()
                   ? this->index(newRowOfTableRow[size_t(oldOrder[size_t(index.row())])], index.column())
                   : index);
    changePersistentIndexList(from, to);
}
