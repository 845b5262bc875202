#include "app/commandline.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Commands run headless on the same core; without one the window opens.
    if (HasCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        return RunCommandLine(app);
    }
    QApplication app(argc, argv);
    return RunWindow(app);
}
