#pragma once
// The one executable: the window without a command, a headless command otherwise.
class QCoreApplication;
class QApplication;

// Names, the Russian locale and Qt's own texts in Russian, as every run of the program has them.
void SetupApplication(QCoreApplication &app);
// True when the arguments name a command (anything but the --dir option and its folder).
bool HasCommand(int argc, char *argv[]);
// Runs the command: 0 on success, 1 on failure with the reason on stderr, 2 on bad usage.
int RunCommandLine(QCoreApplication &app);
// Opens the main window and runs the message loop.
int RunWindow(QApplication &app);
