/*
 * Presents a result table through two lists of row numbers: m_ordered has every row in sort order,
 * and m_shown those of them that match the search. A view row is an index into m_shown, whose
 * value is the row of the table, counted from 1. A new table or a sort rebuilds both lists and a
 * new search only the second, so order() has to run before filter().
 */
#include "roster/widgets/missinglistmodel.h"

#include "records/studentlistorder.h"
#include "storage/values.h"

#include <QLocale>
#include <numeric>

namespace {

struct Column {
    const char *field;
    const char *caption;
};

// The order here is the order on screen. The two constants below depend on it: the name parts must
// stay the first three and the date of birth at index 3.
const Column Columns[] = {
    {"Fam", "Фамилия"},
    {"Im", "Имя"},
    {"Ot", "Отчество"},
    {"Dr", "Дата рождения"},
    {"Sex", "Пол"},
    {"UZ", "Учебное заведение"},
    {"Kurs", "Курс"},
    {"SPSer", "Серия полиса"},
    {"SPNum", "Номер полиса"},
    {"SPComp", "СМО"},
    {"SourceFile", "Файл списка"},
};
constexpr int DateOfBirthColumn = 3;
constexpr int NameColumns = 3;

// The text a search compares: capitals, Ё as Е.
QString folded(const QString &text)
{
    // Capitals come first, so that one replacement covers the small ё too: "Семёнов" becomes
    // "СЕМЕНОВ".
    return text.toUpper().replace(QChar(0x0401), QChar(0x0415));
}

} // namespace

void MissingListModel::SetTable(ResultTable table)
{
    beginResetModel();
    m_table = std::move(table);
    m_fields.clear();
    // A field the table lacks gets a negative index, which cellText shows as blank and order()
    // does not sort by.
    for (const Column &column : Columns)
        m_fields.push_back(m_table.FieldIndex(QString::fromLatin1(column.field)));
    // The sort column and the search outlive the change of table, so both are applied again to the
    // new rows.
    order();
    filter();
    endResetModel();
}

void MissingListModel::SetSearch(const QString &text)
{
    beginResetModel();
    // Brought to the form matches() compares: trimmed, with single spaces, folded. " иванов  пётр"
    // becomes "ИВАНОВ ПЕТР".
    m_search = folded(text.simplified());
    filter();
    endResetModel();
}

void MissingListModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    m_sortColumn = column;
    m_sortOrder = order;
    // The parameter hides the method of the same name, hence this->.
    this->order();
    filter();
    emit layoutChanged({}, VerticalSortHint);
}

void MissingListModel::order()
{
    if (m_sortColumn >= 0 && m_sortColumn < int(m_fields.size()) && m_fields[size_t(m_sortColumn)] >= 0) {
        m_ordered = SortedRows(m_table, m_fields[size_t(m_sortColumn)], m_sortOrder);
        return;
    }
    // No usable sort column, such as -1 from the header: rows 1 to RowCount in the order the query
    // gave them.
    m_ordered.resize(size_t(m_table.RowCount()));
    std::iota(m_ordered.begin(), m_ordered.end(), 1);
}

void MissingListModel::filter()
{
    m_shown.clear();
    for (int row : m_ordered)
        if (m_search.isEmpty() || matches(row, m_search))
            m_shown.push_back(row);
}

bool MissingListModel::matches(int tableRow, const QString &search) const
{
    QStringList names;
    // The name parts are joined before the comparison, so a search may run across them: "ванов
    // пет" finds "Иванов Пётр".
    for (int column = 0; column < NameColumns; ++column)
        names << m_table.Get(tableRow, m_fields[size_t(column)]);
    return folded(names.join(QLatin1Char(' '))).contains(search);
}

ResultTable MissingListModel::ShownTable() const
{
    QList<QByteArray> names;
    // Row 0 of a result table holds the field names. The copy takes every field of the table, not
    // only the columns shown.
    for (int field = 0; field < m_table.FieldCount(); ++field)
        names << m_table.Get(0, field).toUtf8();
    ResultTable::Builder builder(names);
    for (int row : m_shown)
        for (int field = 0; field < m_table.FieldCount(); ++field) {
            const QByteArrayView cell = m_table.GetUtf8(row, field);
            // Cells go in field by field, row after row, in the order of the names above. The null
            // flag is passed along so that a null does not turn into an empty text.
            builder.addCell(cell.data(), int(cell.size()), m_table.IsNull(row, field));
        }
    return builder.take();
}

int MissingListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and a cell has no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int MissingListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(Columns));
}

QString MissingListModel::cellText(int tableRow, int column) const
{
    const int field = m_fields[size_t(column)];
    if (field < 0)
        return {};
    const QString text = m_table.Get(tableRow, field);
    // Only the date of birth is reformatted; an empty one is returned as it is and not parsed.
    if (column != DateOfBirthColumn || text.isEmpty())
        return text;
    return QLocale().toString(IsoToDateTime(text).date(), QLocale::ShortFormat);
}

QVariant MissingListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_shown.size())
        return {};
    return cellText(m_shown[size_t(index.row())], index.column());
}

QVariant MissingListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers, other roles and sections out of range go to the base class, so the index into
    // Columns below stays within the array.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(Columns[section].caption);
}
