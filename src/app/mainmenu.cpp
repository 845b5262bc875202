/*
 * Builds the main menu from a static table and gives each menu and named item an object name by
 * which other code can find it. The flags of an entry set its state when it is created, and its
 * tag travels in the action's data. Menus holding a tagged item get a style of their own, which
 * reads that tag back while painting and draws a colour swatch. Moving a menu to the right corner
 * is a separate step, to be taken once the menu is on the bar.
 */
#include "app/mainmenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <algorithm>

namespace {

// The values are single bits so that they can be combined, as Hidden | Disabled is. In a MenuEntry
// just Disabled has an effect; the other bits are read for items.
enum Flag : unsigned { None = 0, Separator = 1, Hidden = 2, Disabled = 4, Checkable = 8 };

// The name becomes the action's object name, and handlers are attached through it, as with "miAdd"
// and "miEdit", so changing it here means changing it there too. A tag of 0 means no swatch.
struct ItemEntry {
    const char *name;
    const char *caption;
    unsigned flags = None;
    int tag = 0;
};

struct MenuEntry {
    const char *name;
    const char *caption;
    unsigned flags;
    QList<ItemEntry> items;
};

const ItemEntry Sep{"", "", Separator};

const QList<MenuEntry> &menuTable()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<MenuEntry> menus{
        {"mnuPatient",
         "Пациент",
         None,
         {{"miAdd", "Добавить"},
          {"miEdit", "Изменить"},
          {"miDelete", "Удалить"},
          Sep,
          {"miRosterImport", "Загрузить список учебного заведения…"},
          {"miRosterMissing", "Кто не прошел осмотр…"},
          {"miDuplicates", "Вероятные повторы…"}}},
        {"mnuReports",
         "Отчеты МО",
         None,
         {{"miCard", "Карта диспансеризации"},
          {"N13", "Анамнестическая анкета"},
          {"miShortAnketa", "Сокращенный вывод анкеты", Checkable},
          Sep,
          {"N12", "Отчет о результатах проведения ежегодной диспансеризации студентов"},
          {"N14", "Отчет в разрезе учебных заведений"},
          {"miPril3", "Сведения о мониторинге проведения диспансеризации", Hidden | Disabled},
          {"miPril4", "Сведения о диспансеризации студентов", Hidden | Disabled},
          {"miPril5", "Сведения о диспансеризации студентов в разрезе МКБ", Hidden | Disabled},
          {"miPril2", "Правительственная телеграмма Минздравсоцразвития России", Hidden | Disabled},
          {"miCampaign", "Ход диспансеризации"},
          Sep,
          {"N1", "Список студентов в файл xls"},
          {"miMergeDate", "Объединять одинаковые даты обследований в отчете", Checkable}}},
        {"mnuUnload", "Выгрузки в ЦОД", None, {{"N4", "Базы данных"}, {"N5", "Запакованной базы данных"}}},
        {"mnuSettings",
         "Настройки",
         None,
         {{"miSelectMO", "Выбор МО"},
          {"miGlobalData", "Ввод общих данных"},
          Sep,
          {"miColorVTPom", "Подсветка высокотехнологической помощи", Checkable, 1},
          {"miColorNoSchet", "Подсветка отсутствия счета СМО", Checkable, 2},
          {"miColorGridZebra", "Подсветка зеброй (откл другие подсветки)", Checkable},
          Sep,
          {"miConnectionSetting", "Настройки соединения"}}},
        {"mnuCOD",
         "ЦОД",
         Disabled,
         {{"N2", "Объеденить базы"},
          Sep,
          {"N31", "Объединенная форма №3"},
          {"miCODStudForm", "Объединенная форма студентов"},
          {"N15", "Отчет о результатах проведения ежегодной диспансеризации студентов"},
          Sep,
          {"miCODCampaign", "Ход диспансеризации"}}},
        {"miHelpMenu",
         "Справка",
         None,
         {{"miInstruction", "Инструкция"}, Sep, {"miCheckUpdates", "Обновление", Hidden}, {"miAbout", "О программе"}}},
    };
    return menus;
}

// An unknown tag gives a default QColor, which is invalid; the style takes that as the sign to
// draw nothing and reserve no space.
QColor tagColour(int tag)
{
    switch (tag) {
    case 1:
        return {255, 240, 205};
    case 2:
        return {250, 150, 150};
    default:
        return {};
    }
}

// The two highlight items show the colour the list tints rows with, as their legend: a swatch at
// the end of the item's line. It is not the item's icon because a style draws the icon in the
// place of the check mark, and the check mark is what tells that the tint is on.
class SwatchMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The base style paints the whole item first, background and highlight included; a swatch
        // drawn earlier would be covered.
        QProxyStyle::drawControl(element, option, painter, widget);
        const QColor colour = element == CE_MenuItem ? swatchColour(option, widget) : QColor();
        if (!colour.isValid())
            return;
        QRect swatch(0, 0, side(option), side(option));
        // The first move centres the swatch vertically, and the second changes its horizontal
        // place alone. In an item spanning x 0 to 199 with a 16-pixel swatch, the right edge lands
        // on 193 and the left on 178.
        swatch.moveCenter(option->rect.center());
        swatch.moveRight(option->rect.right() - Margin);
        // The painter is shared with the drawing that follows, so the pen set for the outline must
        // not stay behind.
        painter->save();
        painter->fillRect(swatch, colour);
        painter->setPen(option->palette.color(QPalette::WindowText));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the
        // outline is shrunk by one to stay on the edge of the filled square.
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        // The extra width holds the swatch with a margin on either side: at a font height of 16
        // that is 16 + 2 * 6 = 28 pixels. Without it the swatch could lie over a long caption.
        if (type == CT_MenuItem && swatchColour(option, widget).isValid())
            result.rwidth() += side(option) + 2 * Margin;
        return result;
    }

private:
    static constexpr int Margin = 6;

    static int side(const QStyleOption *option) { return option->fontMetrics.height(); }

    // The item is known by its text among the menu's actions; its tag names the colour.
    static QColor swatchColour(const QStyleOption *option, const QWidget *widget)
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        const auto *menu = qobject_cast<const QMenu *>(widget);
        if (!item || !menu)
            return {};
        // The style option carries no pointer to its action, hence the comparison of texts. The
        // first match wins, so a tagged caption must be unique in its menu. QMenu adds a displayed
        // shortcut to the option's text, so a tagged item with one would not match.
        for (const QAction *action : menu->actions())
            if (action->text() == item->text)
                return tagColour(action->data().toInt());
        return {};
    }
};

bool hasTaggedItems(const MenuEntry &entry)
{
    return std::any_of(entry.items.begin(), entry.items.end(), [](const ItemEntry &item) { return item.tag != 0; });
}

void addItem(QMenu *menu, const ItemEntry &entry)
{
    // Separators leave here without a name or data, so they cannot be looked up by name.
    if (entry.flags & Separator) {
        menu->addSeparator();
        return;
    }
    QAction *action = menu->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(QString::fromLatin1(entry.name));
    action->setCheckable(entry.flags & Checkable);
    // A hidden item is still created and named, so code that looks it up finds it and can show it
    // later.
    action->setVisible(!(entry.flags & Hidden));
    action->setEnabled(!(entry.flags & Disabled));
    action->setData(entry.tag);
}

} // namespace

void BuildMainMenu(QMenuBar *bar, QWidget *owner)
{
    for (const MenuEntry &entry : menuTable()) {
        // QMenuBar::addMenu does not take ownership; the owner as parent is what deletes the menu
        // and lets findChild reach it.
        auto *menu = new QMenu(QString::fromUtf8(entry.caption), owner);
        menu->setObjectName(QString::fromLatin1(entry.name));
        // The menu's entry in the bar is an action of its own, so it gets a distinct name: mnuCOD
        // is the menu, mnuCODAction its title.
        menu->menuAction()->setObjectName(QString::fromLatin1(entry.name) + QStringLiteral("Action"));
        // QMenu passes its enabled state on to its title action, so a disabled menu is greyed in
        // the bar and does not open.
        menu->setEnabled(!(entry.flags & Disabled));
        for (const ItemEntry &item : entry.items)
            addItem(menu, item);
        if (hasTaggedItems(entry)) {
            // The style is made from the application style's name and not its pointer, because
            // QProxyStyle takes ownership of a style object handed to it and would take the
            // application's own.
            auto *style = new SwatchMenuStyle(QApplication::style()->name());
            // QWidget::setStyle does not take ownership, so the menu is made the parent and the
            // style is deleted with it.
            style->setParent(menu);
            menu->setStyle(style);
        }
        bar->addMenu(menu);
    }
}

void RightJustifyMenu(QMenuBar *bar, QMenu *menu)
{
    // Qt's menu bar has no right-justified item; the menu moves into the bar's right corner.
    bar->removeAction(menu->menuAction());
    // The bar owns the button, while the menu keeps the owner it was built with, since setMenu
    // does not take it over.
    auto *button = new QToolButton(bar);
    button->setObjectName(menu->objectName() + QStringLiteral("Button"));
    button->setText(menu->title());
    button->setMenu(menu);
    // InstantPopup opens the menu at the press, as a title in the bar does, and not after a delay.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // A corner holds one widget, so one menu per bar can be placed this way.
    bar->setCornerWidget(button, Qt::TopRightCorner);
}
