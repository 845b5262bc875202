#include "app/commandline.h"
#include "app/qtrussian.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(zoriva); // resources of a static library are registered by hand
    UseRussianSystemLocale(); // before the application object, which has Qt read the system's locale
    // Commands run headless on the same core; without one the window opens.
    if (HasCommand(argc, argv)) {
        // Printouts lay out text with fonts and charts are drawn as graphics items: both need a
        // widget application even without a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RunCommandLine(app);
    }
    QApplication app(argc, argv);
    return RunWindow(app);
}
