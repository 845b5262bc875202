#include "records/widgets/anketapage.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

enum Column { NameColumn, MarkColumn };

const QColor HeadingColor(245, 245, 245);
const QColor GridColor(208, 208, 208);
// Makes "Да" and the frequencies above "Никогда" stand out in a column of "Нет".
const QColor PositiveColor(255, 205, 150);

struct FrequencyItem {
    const char *name;
    AnketaAnswer answer;
};
constexpr FrequencyItem FrequencyItems[] = {
    {"Onemenuitem1", AnketaAnswer::Never},
    {"forrightclickselection1", AnketaAnswer::Rarely},
    {"withpopupmenu1", AnketaAnswer::Episodically},
    {"N8", AnketaAnswer::Regularly},
};

bool IsPositive(AnketaAnswer answer)
{
    return answer != AnketaAnswer::No && answer != AnketaAnswer::Never && answer != AnketaAnswer::None;
}

// A drop-down button where the other lines have their check box: the frequency has more answers
// than a box can hold.
QIcon FrequencyButtonIcon(const QStyle *style)
{
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.rect = pixmap.rect();
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter);
    option.rect.adjust(2, 2, -2, -2);
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter);
    return QIcon(pixmap);
}

// The tree view draws no grid of its own, and a style sheet border would hide the item colours.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect &cell = option.rect;
        painter->save();
        painter->setPen(GridColor);
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        painter->restore();
    }
};

} // namespace

AnketaPage::AnketaPage(QWidget *parent) : QWidget(parent), m_tree(new QTreeWidget(this)), m_menu(new QMenu(this))
{
    setObjectName("tsAnketa");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_tree);
    buildTree();
    buildMenu();
    showAnswers();
}

void AnketaPage::buildTree()
{
    m_tree->setObjectName("vstAnketa");
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({"Наименование", "Отметка"});
    m_tree->header()->setSectionsMovable(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setColumnWidth(NameColumn, 700);
    m_tree->setColumnWidth(MarkColumn, 200);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setItemDelegate(new GridDelegate(m_tree));

    QList<QTreeWidgetItem *> parents; // the latest line of each level above the current one
    for (const AnketaLine &line : AnketaLines()) {
        parents.resize(line.level);
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.last());
        item->setText(NameColumn, line.text.toString());
        item->setFlags(line.kind == AnketaLineKind::YesNo ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                                                          : Qt::ItemIsEnabled);
        if (line.kind == AnketaLineKind::Heading) {
            QFont bold = item->font(NameColumn);
            bold.setBold(true);
            for (int column : {NameColumn, MarkColumn}) {
                item->setFont(column, bold);
                item->setBackground(column, HeadingColor);
            }
        }
        if (line.kind == AnketaLineKind::Frequency)
            item->setIcon(NameColumn, FrequencyButtonIcon(m_tree->style()));
        parents += item;
        m_items += item;
    }

    // A click pressed beside a check box is a click on the line. A press on the box goes to the box
    // alone (no itemPressed), and its toggle forgets any earlier press, so that the click ending it
    // is not taken for a second answer.
    connect(m_tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) { m_pressedItem = item; });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (std::exchange(m_pressedItem, nullptr) == item)
            vstAnketaNodeClick(item);
    });
    connect(m_tree, &QTreeWidget::itemChanged, this, &AnketaPage::vstAnketaChecked);
}

void AnketaPage::buildMenu()
{
    m_menu->setObjectName("pmAnketa");
    for (const auto &[name, frequency] : FrequencyItems) {
        QAction *action = m_menu->addAction(AnketaAnswerText(frequency));
        action->setObjectName(name);
        action->setData(int(frequency));
    }
    connect(m_menu, &QMenu::triggered, this, &AnketaPage::Onemenuitem1Click);
}

QString AnketaPage::EncodeAnketa() const
{
    return ::EncodeAnketa(m_answers);
}

void AnketaPage::DecodeAnketa(const QString &stored)
{
    m_answers = ::DecodeAnketa(stored, m_answers);
    showAnswers();
}

void AnketaPage::Reinitialize()
{
    m_answers = InitialAnketa();
    showAnswers();
}

void AnketaPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_tree->expandAll();
}

int AnketaPage::lineOf(QTreeWidgetItem *item) const
{
    return m_items.indexOf(item);
}

void AnketaPage::vstAnketaNodeClick(QTreeWidgetItem *item)
{
    const int line = lineOf(item);
    const AnketaLineKind kind = AnketaLines()[line].kind;
    if (kind == AnketaLineKind::Frequency) {
        m_menuLine = line;
        m_menu->popup(QCursor::pos());
    } else if (kind == AnketaLineKind::YesNo) {
        answer(line, m_answers[line] == AnketaAnswer::Yes ? AnketaAnswer::No : AnketaAnswer::Yes);
    }
}

void AnketaPage::vstAnketaChecked(QTreeWidgetItem *item)
{
    m_pressedItem = nullptr;
    answer(lineOf(item), item->checkState(NameColumn) == Qt::Checked ? AnketaAnswer::Yes : AnketaAnswer::No);
}

void AnketaPage::Onemenuitem1Click(QAction *action)
{
    answer(m_menuLine, AnketaAnswer(action->data().toInt()));
}

void AnketaPage::answer(int line, AnketaAnswer answer)
{
    m_answers = AnswerAnketaLine(m_answers, line, answer);
    showAnswers();
}

void AnketaPage::showAnswers()
{
    // Only the user's own changes of a check box are answers.
    const QSignalBlocker blocker(m_tree);
    for (int line = 0; line < AnketaLineCount; ++line) {
        const AnketaLineKind kind = AnketaLines()[line].kind;
        if (!HasOwnAnswer(kind))
            continue; // headings and composite lines show a blank answer cell
        QTreeWidgetItem *item = m_items[line];
        const AnketaAnswer answer = m_answers[line];
        item->setText(MarkColumn, AnketaAnswerText(answer));
        item->setBackground(MarkColumn, IsPositive(answer) ? QBrush(PositiveColor) : QBrush());
        if (kind == AnketaLineKind::YesNo)
            item->setCheckState(NameColumn, answer == AnketaAnswer::Yes ? Qt::Checked : Qt::Unchecked);
    }
}
