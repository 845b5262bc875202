#include "records/widgets/studentgrid.h"

#include "records/columnwidths.h"
#include "records/widgets/studentlistmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

constexpr int FullTextMs = 4000;

// The selected row is silver over any tint, with the normal text colour, and looks the same
// whether the grid has the focus or not.
class SelectedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) {
            option->state &= ~QStyle::State_Selected;
            option->backgroundBrush = QColor(0xC0, 0xC0, 0xC0);
        }
    }
};

bool asksForFullText(const QMouseEvent *event)
{
    return event->button() == Qt::RightButton
           || (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier));
}

} // namespace

StudentGrid::StudentGrid(StudentListModel *model, QWidget *parent) : QTableView(parent), m_model(model)
{
    setModel(model);
    setItemDelegate(new SelectedRowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    // The width the columns share stays the same whether the list is long or short.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The columns share the width exactly, so even a narrow one may not claim more than its part.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &StudentGrid::onTitleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { m_userWidths |= !m_fitting; });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &StudentGrid::rememberBeforeReload);
    connect(model, &QAbstractItemModel::modelReset, this, &StudentGrid::takeNewTable);
    takeNewTable();
}

qint64 StudentGrid::SelectedId() const
{
    return m_model->IdAt(SelectedRow() - 1);
}

int StudentGrid::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    return row < m_model->Table().RowCount() ? row + 1 : 0;
}

void StudentGrid::SelectRow(int row)
{
    const int count = m_model->Table().RowCount();
    if (count > 0)
        selectRow(std::clamp(row, 1, count) - 1);
}

void StudentGrid::SelectId(qint64 id)
{
    SelectRow(m_model->RowOfId(id) + 1);
}

void StudentGrid::FitColumns()
{
    if (viewport()->width() != m_fittedWidth)
        applyWidths();
}

void StudentGrid::applyWidths()
{
    m_fittedWidth = viewport()->width();
    setWidths(FitColumnWidths(m_needs, m_fittedWidth));
    m_userWidths = false;
}

void StudentGrid::setWidths(const QList<int> &widths)
{
    m_fitting = true;
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths[column]);
    m_fitting = false;
}

// Each column's caption and texts measured in the grid's own fonts: the bold caption with the
// header's padding and the sort indicator's room (as the header sizes a section for its
// contents), the cells' texts with the margins the style leaves around a cell's text.
void StudentGrid::measureColumns()
{
    const ResultTable &table = m_model->Table();
    const int columns = m_model->columnCount();
    const TextWidths texts =
        MeasureTexts(table, columns, font(), [this](int row, int column) { return m_model->CellText(row, column); });
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int cellPadding = 2 * textMargin + (showGrid() ? 1 : 0);
    QList<int> first;
    for (const char *name : {"SPNum", "Fam", "Im", "Ot"}) // a policy or a name cut short is no use
        first << table.FieldIndex(QLatin1String(name));
    m_needs.clear();
    for (int column = 0; column < columns; ++column) {
        ColumnNeed need;
        need.caption = horizontalHeader()->sectionSizeHint(column);
        need.widest = texts.widest[column] > 0 ? texts.widest[column] + cellPadding : 0;
        need.mean = texts.mean[column];
        need.first = first.contains(column);
        m_needs << need;
    }
}

void StudentGrid::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right))
        sortByNeighbour(event->key() == Qt::Key_Right ? 1 : -1);
    else if (event->key() == Qt::Key_Space)
        emit spacePressed();
    else
        QTableView::keyPressEvent(event);
}

void StudentGrid::mousePressEvent(QMouseEvent *event)
{
    if (asksForFullText(event))
        showFullText(event, indexAt(event->position().toPoint()).data().toString());
    else
        QTableView::mousePressEvent(event);
}

void StudentGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    FitColumns();
}

bool StudentGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (asksForFullText(press)) {
            const int column = horizontalHeader()->logicalIndexAt(press->position().toPoint());
            showFullText(press, m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void StudentGrid::onTitleClicked(int column)
{
    const bool again = column == m_model->SortColumn() && m_model->SortOrder() == Qt::AscendingOrder;
    sortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Before any sort there is no column to step from: Left starts at the last, Right at the first.
void StudentGrid::sortByNeighbour(int step)
{
    const int count = m_model->columnCount();
    const int current = m_model->SortColumn();
    const int column = current < 0 ? (step > 0 ? 0 : count - 1) : (current + step + count) % count;
    sortBy(column, Qt::AscendingOrder);
}

void StudentGrid::sortBy(int column, Qt::SortOrder order)
{
    m_model->sort(column, order);
    horizontalHeader()->setSortIndicator(column, order);
    scrollTo(currentIndex());
}

void StudentGrid::showFullText(const QMouseEvent *event, const QString &text)
{
    QToolTip::showText(event->globalPosition().toPoint(), text, this, {}, FullTextMs);
}

void StudentGrid::rememberBeforeReload()
{
    m_idBeforeReload = SelectedId();
    m_rowBeforeReload = SelectedRow();
    m_scrollBeforeReload = verticalScrollBar()->value();
    m_widthsBeforeReload.clear();
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_widthsBeforeReload << columnWidth(column);
}

// A reload keeps the user's order, his scroll position and the selected student wherever the order
// puts him, so that Space pressed twice switches the same student twice. A student no longer listed leaves the
// selection on the row he had (the first row at the start). The columns fit the new texts,
// unless the user has set widths of his own since the window last changed its size.
void StudentGrid::takeNewTable()
{
    horizontalHeader()->setSortIndicator(m_model->SortColumn(), m_model->SortOrder());
    const int row = m_model->FindId(m_idBeforeReload);
    SelectRow(row >= 0 ? row + 1 : std::max(1, m_rowBeforeReload));
    // The rows the user was looking at stay in view, whatever the selection's scrolling did.
    verticalScrollBar()->setValue(m_scrollBeforeReload);
    measureColumns();
    if (m_userWidths)
        setWidths(m_widthsBeforeReload);
    else
        applyWidths();
}
