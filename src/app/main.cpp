#include "app/commandline.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(zoriva); // resources of a static library are registered by hand
    // Commands run headless on the same core; without one the window opens.
    if (HasCommand(argc, argv)) {
        QCoreApplication app(argc, argv);
        return RunCommandLine(app);
    }
    QApplication app(argc, argv);
    return RunWindow(app);
}
