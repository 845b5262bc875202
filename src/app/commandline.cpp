#include "app/commandline.h"

#include "app/dialogs.h"
#include "app/frmmain.h"
#include "app/installation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <cstring>

namespace {

const QCommandLineOption DirOption(QStringLiteral("dir"), QStringLiteral("Папка программы."),
                                   QStringLiteral("DIR"));

void setupApplication(QCoreApplication &app)
{
    app.setApplicationName(QStringLiteral("zoriva"));
    app.setOrganizationName(QStringLiteral("zoriva"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
}

void parse(QCommandLineParser &parser, const QCoreApplication &app)
{
    parser.setApplicationDescription(QStringLiteral("Зорива: учет диспансеризации студентов."));
    parser.addHelpOption();
    parser.addOption(DirOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info"));
    parser.process(app);
}

int info(const QString &folder)
{
    Installation installation;
    installation.InitializePaths(folder);
    installation.LoadConfig();
    installation.OpenConnection();
    QTextStream err(stderr);
    installation.CheckUpdates(false, [&err](const QString &text, int) { err << text << '\n'; });
    QTextStream out(stdout);
    for (const QString &line : installation.InfoLines())
        out << line << '\n';
    return 0;
}

} // namespace

bool HasCommand(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 || std::strcmp(argv[i], "-dir") == 0) {
            ++i; // its folder
            continue;
        }
        if (argv[i][0] != '-')
            return true;
    }
    return false;
}

int RunCommandLine(QCoreApplication &app)
{
    setupApplication(app);
    QCommandLineParser parser;
    parse(parser, app);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (command != QLatin1String("info") || args.size() != 1) {
        err << "Неизвестная команда: " << args.join(QLatin1Char(' ')) << '\n' << parser.helpText();
        return 2;
    }
    try {
        return info(parser.value(DirOption));
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

int RunWindow(QApplication &app)
{
    setupApplication(app);
    QCommandLineParser parser;
    parse(parser, app);
    Installation installation;
    MessageBoxDialogs dialogs;
    int result = 0;
    {
        TfrmMain window(installation, dialogs, parser.value(DirOption));
        window.show();
        result = app.exec();
    }
    installation.CloseConnection(); // after the window is gone
    return result;
}
