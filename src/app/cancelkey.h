#pragma once
// Esc as the window's cancel button, and an open popup's own key while one is open.
class QAbstractButton;
class QWidget;

// Esc in `window` presses `cancel` while it is enabled. While a drop-down list, a suggestion list or
// a calendar is open, Esc closes that popup and does nothing else.
void InstallCancelKey(QWidget *window, QAbstractButton *cancel);
