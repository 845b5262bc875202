#include "app/mainmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

enum Flag : unsigned { None = 0, Separator = 1, Hidden = 2, Disabled = 4, Checkable = 8 };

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
    static const QList<MenuEntry> menus{
        {"mnuPatient", "Пациент", None,
         {{"miAdd", "Добавить"}, {"miEdit", "Изменить"}, {"miDelete", "Удалить"}}},
        {"mnuReports", "Отчеты МО", None,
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
          Sep,
          {"N1", "Список студентов в файл xls"},
          {"miMergeDate", "Объединять одинаковые даты обследований в отчете", Checkable}}},
        {"mnuUnload", "Выгрузки в ЦОД", None, {{"N4", "Базы данных"}, {"N5", "Запакованной базы данных"}}},
        {"mnuSettings", "Настройки", None,
         {{"miSelectMO", "Выбор МО"},
          {"miGlobalData", "Ввод общих данных"},
          Sep,
          {"miColorVTPom", "Подсветка высокотехнологической помощи", Checkable, 1},
          {"miColorNoSchet", "Подсветка отсутствия счета СМО", Checkable, 2},
          {"miColorGridZebra", "Подсветка зеброй (откл другие подсветки)", Checkable},
          Sep,
          {"miConnectionSetting", "Настройки соединения"}}},
        {"mnuCOD", "ЦОД", Disabled,
         {{"N2", "Объеденить базы"},
          Sep,
          {"N31", "Объединенная форма №3"},
          {"miCODStudForm", "Объединенная форма студентов"},
          {"N15", "Отчет о результатах проведения ежегодной диспансеризации студентов"}}},
        {"miHelpMenu", "Справка", None,
         {{"miInstruction", "Инструкция"}, Sep, {"miCheckUpdates", "Обновление", Hidden}, {"miAbout", "О программе"}}},
    };
    return menus;
}

// The two highlight items show the colour the list tints rows with, as their legend.
QIcon tagSwatch(int tag)
{
    const QColor colour = tag == 1 ? QColor(255, 240, 205) : QColor(250, 150, 150);
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    QPainter(&swatch).drawRect(0, 0, 15, 15);
    return QIcon(swatch);
}

void addItem(QMenu *menu, const ItemEntry &entry)
{
    if (entry.flags & Separator) {
        menu->addSeparator();
        return;
    }
    QAction *action = menu->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(QString::fromLatin1(entry.name));
    action->setCheckable(entry.flags & Checkable);
    action->setVisible(!(entry.flags & Hidden));
    action->setEnabled(!(entry.flags & Disabled));
    action->setData(entry.tag);
    if (entry.tag != 0)
        action->setIcon(tagSwatch(entry.tag));
}

} // namespace

void BuildMainMenu(QMenuBar *bar, QWidget *owner)
{
    for (const MenuEntry &entry : menuTable()) {
        auto *menu = new QMenu(QString::fromUtf8(entry.caption), owner);
        menu->setObjectName(QString::fromLatin1(entry.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(entry.name) + QStringLiteral("Action"));
        menu->setEnabled(!(entry.flags & Disabled));
        for (const ItemEntry &item : entry.items)
            addItem(menu, item);
        bar->addMenu(menu);
    }
}

void RightJustifyMenu(QMenuBar *bar, QMenu *menu)
{
    // Qt's menu bar has no right-justified item; the menu moves into the bar's right corner.
    bar->removeAction(menu->menuAction());
    auto *button = new QToolButton(bar);
    button->setObjectName(menu->objectName() + QStringLiteral("Button"));
    button->setText(menu->title());
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    bar->setCornerWidget(button, Qt::TopRightCorner);
}
