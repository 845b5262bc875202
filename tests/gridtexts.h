#pragma once
// Whether a grid shows a cell's text or a column's heading whole, asked of the style that draws them.
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>

// Whether the cell shows its text whole: the room the style leaves for the text in the cell (whose
// visual rectangle leaves out the grid line) holds the text as the font lays it out.
inline bool shownWhole(const QTableView &grid, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(grid.viewport());
    option.font = grid.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.rect = grid.visualRect(index);
    const QRect room = grid.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &grid);
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return QFontMetricsF(option.font).horizontalAdvance(option.text) <= room.width() - 2 * margin;
}

// Whether a heading, bold as the header draws it while a row is selected, stands whole in its
// label's room and clear of the sort indicator.
inline bool headingWhole(const QHeaderView &header, int section)
{
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.state |= QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.rect = QRect(0, 0, header.sectionSize(section), header.height());
    option.text = header.model()->headerData(section, Qt::Horizontal).toString();
    QFont bold = header.font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    option.sortIndicator = QStyleOptionHeader::SortUp;
    option.textAlignment = header.defaultAlignment();
    const QRect label = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header);
    const QRect arrow = header.style()->subElementRect(QStyle::SE_HeaderArrow, &option, &header);
    const QRect text =
        QStyle::alignedRect(Qt::LeftToRight, option.textAlignment, option.fontMetrics.size(0, option.text), label);
    return label.contains(text) && !text.intersects(arrow);
}
