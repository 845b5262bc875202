#pragma once
// Qt's own dialogs (files, printing, page setup, colours, message boxes) in the program's Russian.
class QCoreApplication;

// Qt's file dialog writes dates and sizes with the system's locale, which Qt reads from the
// environment once and keeps. Called before the application object, this has Qt read Russian there
// even on a computer set to C or English. The environment is put back at once, so the C library
// and the programs started from this one (a document viewer) keep the user's own settings.
void UseRussianSystemLocale();

// Loads Qt's own Russian texts (qtbase_ru.qm, Debian's qt6-translations-l10n) from Qt's
// translations folder. Without them Qt's dialogs stay English, and the program says so on stderr.
void InstallQtTranslations(QCoreApplication &app);
