#pragma once
// The main window's size, position and maximised state, kept between runs in the user's own
// settings (QSettings), not in config.xml: they belong to the person at this screen, not to the
// installation that several computers may share.
class QWidget;

// Puts the window where it was last closed, maximised if it was; the first time, or when the stored
// place is gone (another screen), centres it at a size that leaves the work area room around it.
void RestoreWindowGeometry(QWidget *window);

// Remembers the window's place for the next run; called as the window closes.
void SaveWindowGeometry(const QWidget *window);
