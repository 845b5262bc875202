#pragma once
// The main menu, built from one table of menus and items.
#include <QString>

class QMenuBar;
class QMenu;
class QWidget;

// Creates every menu and item (QMenu / QAction objects named after their items) on the bar.
// Items whose handlers are not built stay present and do nothing until they are wired.
void BuildMainMenu(QMenuBar *bar, QWidget *owner);

// Moves the given top-level menu to the right end of the menu bar.
void RightJustifyMenu(QMenuBar *bar, QMenu *menu);
