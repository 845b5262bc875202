/*
 * Runs the program as a window or as one headless command. HasCommand looks at the raw arguments
 * to tell which; RunCommandLine then parses them, finds the command in a table by its first word,
 * checks the number of words, performs the start-up and calls the command's function, whose result
 * is the exit code. `serve` is taken out before the table, because it needs no Installation.
 * Failures travel as exceptions to RunCommandLine, which answers 1. Printouts have a second table,
 * from a report's name to its template and the function that gathers its data.
 */
#include "app/commandline.h"
#include "app/chartcommand.h"
#include "app/commandoptions.h"

#include "app/dialogs.h"
#include "app/duplicatescommand.h"
#include "app/frmmain.h"
#include "app/importlistcommand.h"
#include "app/installation.h"
#include "app/qtrussian.h"
#include "exchange/excellist.h"
#include "exchange/merge.h"
#include "exchange/unload.h"
#include "records/studentlist.h"
#include "reports/allforms.h"
#include "reports/cardreport.h"
#include "reports/engine/reportengine.h"
#include "reports/widgets/previewdialog.h"
#include "storage/options.h"
#include "storage/remote/endpoints.h"
#include "storage/remote/serve.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A command failed in a way the user was told about already (its notification printed).
class ReportedFailure : public std::runtime_error {
public:
    // The text stays empty because RunCommandLine catches this type apart and prints nothing for
    // it.
    ReportedFailure() : std::runtime_error("") {}
};

void parse(QCommandLineParser &parser, const QCoreApplication &app)
{
    parser.setApplicationDescription(QStringLiteral("Зорива: учет диспансеризации студентов."));
    parser.addHelpOption();
    parser.addOptions({DirOption, OutOption, PackedOption, YesOption, StudentOption, PortOption, InstitutionOption,
                       CourseOption, DryRunOption});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("info | export-list | unload | merge | report ИМЯ | import-list ФАЙЛ | "
                                                "duplicates | chart ИМЯ"));
    parser.process(app);
}

QTextStream &out()
{
    // One shared stream keeps the lines written here in order. Lines ended with '\n' alone wait in
    // its buffer until a flush or the end of the program.
    static QTextStream stream(stdout);
    return stream;
}

// Notifications of a headless command: one line each; an error kind marks the command failed.
struct PrintedNotices {
    bool failed = false;
    // The returned function keeps a pointer to this object, so the object must outlive the work it
    // is passed to, and `failed` is read once that work returns.
    ExchangeNotify notify()
    {
        return [this](const QString &text, NotificationKind kind, int) {
            out() << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << Qt::endl;
            failed = failed || kind == NotificationKind::Error;
        };
    }
};

// Progress of long work as lines "done/total".
void printProgress(int done, int total)
{
    out() << done << '/' << total << Qt::endl;
}

// The start-up of the window without one: folders, config.xml, the database, the content check.
void startUp(Installation &installation, const QString &folder)
{
    installation.InitializePaths(folder);
    installation.LoadConfig();
    QTextStream err(stderr);
    const auto printed = [&err](const QString &text, NotificationKind) { err << text << '\n'; };
    installation.OpenConnection(printed);
    installation.CheckUpdates(false, printed);
}

int info(Installation &installation, const QCommandLineParser &, const QStringList &)
{
    for (const QString &line : installation.InfoLines())
        out() << line << '\n';
    return 0;
}

// A notice of a headless command on one line: on stderr when it tells a failure.
void printNotice(const QString &text, bool failed)
{
    const QString line = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (failed)
        QTextStream(stderr) << line << Qt::endl;
    else
        out() << line << Qt::endl;
}

// --out writes the workbook straight to its place, so that success is told only once it is there.
int exportList(Installation &installation, const QCommandLineParser &parser, const QStringList &)
{
    const QString target = parser.value(OutOption);
    const ExportResult result =
        target.isEmpty() ? ExportStudentList(installation.Client(), installation.Paths().Folder(TPathDir::pdExport),
                                             false, printProgress)
                         : ExportStudentListTo(installation.Client(), target, false, printProgress);
    // An empty path in the result marks a failed export: the notice goes to stderr and
    // ReportedFailure gives exit code 1 without a second message.
    printNotice(result.notice, result.path.isEmpty());
    if (result.path.isEmpty())
        throw ReportedFailure();
    return 0;
}

int unload(Installation &installation, const QCommandLineParser &parser, const QStringList &)
{
    PrintedNotices notices;
    const QString mo = installation.SelectedMOName();
    if (parser.isSet(PackedOption))
        UnloadPackedDatabase(installation.LocalDatabaseAccess(), UnloadFolder(), mo, notices.notify());
    else
        UnloadDatabase(installation.LocalDatabaseAccess(), UnloadFolder(), mo, notices.notify());
    return notices.failed ? 1 : 0;
}

int merge(Installation &installation, const QCommandLineParser &parser, const QStringList &)
{
    PrintedNotices notices;
    const ProgramPaths &paths = installation.Paths();
    bool asked = false;
    // The question is printed and answered at once by the presence of --yes. `asked` remembers
    // that it came up, so that a refusal for want of --yes can be told from a failure.
    const MergeCallbacks callbacks{[&](const QString &, const QString &text) {
                                       out() << text << Qt::endl;
                                       asked = true;
                                       return parser.isSet(YesOption);
                                   },
                                   notices.notify(), printProgress, std::numeric_limits<int>::max()};
    const bool merged = MergeDatabases(
        installation.LocalDatabaseAccess(),
        {paths.Folder(TPathDir::pdImport), paths.Folder(TPathDir::pdBackUp), paths.ProgramFolder()}, callbacks);
    if (asked && !parser.isSet(YesOption))
        return 2; // the question needs --yes to be answered
    // Answers 1 only when an error was told and the merge did not go through: an error notice
    // beside a completed merge, or no merge without an error, gives 0.
    return notices.failed && !merged ? 1 : 0;
}

// The server without a window: it serves the database of the program folder as it is, without
// the start-up of the window; network computers seed and upgrade it through their own start-up.
int serve(const QCommandLineParser &parser)
{
    QTextStream err(stderr);
    const uint port = parser.isSet(PortOption) ? parser.value(PortOption).toUInt() : DefaultServerPort;
    // toUInt answers 0 for text that is no number, so the test for 0 catches that as well as a
    // literal 0. The upper bound protects the cast to quint16 below, where 70000 would wrap to
    // 4464.
    if (port == 0 || port > 65535) {
        err << "Неверный порт: " << parser.value(PortOption) << '\n';
        return 2;
    }
    // RunCommandLine calls serve outside its own try block, so exceptions have to be turned into
    // an exit code here.
    try {
        ProgramPaths paths;
        paths.InitializePaths(ProgramPaths::ChooseProgramFolder(parser.value(DirOption)), {});
        return RunServe(paths.DatabaseFile(), quint16(port));
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

// The student a printout is for: the given ID, or the first row of the student list.
qint64 reportStudent(Installation &installation, const QCommandLineParser &parser)
{
    const ResultTable list = QueryStudentList(installation.Client());
    if (!CanPrintStudent(&list))
        throw std::runtime_error(NoStudentsMessage.toStdString());
    if (!parser.isSet(StudentOption))
        return list.GetInt(1, 0);
    // The `ok` flag keeps text that is no number from being looked up as ID 0; it ends in the same
    // message as an ID that Retrieve does not find.
    bool ok = false;
    const qint64 id = parser.value(StudentOption).toLongLong(&ok);
    TSQLPatients student;
    if (!ok || !installation.Client().Retrieve(id, student))
        throw std::runtime_error(QStringLiteral("Нет студента с ID %1").arg(parser.value(StudentOption)).toStdString());
    return id;
}

// How one printout is made: the template to fill and the function that collects its data. Building
// the table calls no `prepare`; it runs after the start-up, since it queries the database.
struct PrintedReport {
    QString templateResource;
    std::function<FormPreparation(Installation &, const QCommandLineParser &)> prepare;
};

// A statistical form prints the same whatever the menu shows, for the МО the installation chose.
PrintedReport formReport(const PrintedForm &form)
{
    // The form is captured by value, as the closure stays in a static table and must not depend on
    // how long the list from AllForms() lives.
    return {form.templateResource, [form](Installation &i, const QCommandLineParser &) {
                TSQLMO mo;
                i.Client().Retrieve(QStringLiteral("Name = ?"), mo, {i.SelectedMOName()});
                // The student list holds every stored student: its rows are counted, not read.
                const int listRows =
                    int(i.Client().ExecuteList(QStringLiteral("select count(*) from Patients")).GetInt(1, 0));
                const QString folder = i.Paths().ProgramFolder();
                FormContext context{i.Client(), mo, folder, listRows, CentreOrganisationOf(folder)};
                return form.prepare(context);
            }};
}

const QHash<QString, PrintedReport> &printedReports()
{
    static const QHash<QString, PrintedReport> table = [] {
        QHash<QString, PrintedReport> reports{
            {QStringLiteral("card"),
             {CardTemplate,
              [](Installation &i, const QCommandLineParser &p) {
                  return FormPreparation{{udsCardGetValue(i.Client(), reportStudent(i, p))}, {}};
              }}},
            {QStringLiteral("anketa"),
             {AnketaTemplate,
              [](Installation &i, const QCommandLineParser &p) {
                  const bool shortForm = ReadOption(i.Client(), QStringLiteral("ShortAnketa"), false);
                  return FormPreparation{{udsAnketaGetValue(i.Client(), reportStudent(i, p), shortForm)}, {}};
              }}},
        };
        // insert replaces an entry of the same name, so a form called `card` or `anketa` would
        // displace the printout above.
        for (const PrintedForm &form : AllForms())
            reports.insert(form.name, formReport(form));
        return reports;
    }();
    return table;
}

int report(Installation &installation, const QCommandLineParser &parser, const QStringList &arguments)
{
    const auto found = printedReports().find(arguments.value(0));
    if (found == printedReports().end() || !parser.isSet(OutOption)) {
        // QHash keeps no order, so the names are sorted to make the usage text the same on each
        // run.
        QStringList names = printedReports().keys();
        names.sort();
        QTextStream(stderr) << "Использование: zoriva report {" << names.join(QLatin1Char('|'))
                            << "} [--student ID] --out ФАЙЛ\n";
        return 2;
    }
    RegisterReportTemplates();
    RegisterFormTemplates();
    const FormPreparation preparation = found->prepare(installation, parser);
    ReportEngine::Prepare(found->templateResource, preparation.datasets, preparation.cells)
        .WriteByExtension(parser.value(OutOption));
    return 0;
}

struct Command {
    CommandFunction run;
    int arguments; // how many words follow the command's name
};

const QHash<QString, Command> &commands()
{
    static const QHash<QString, Command> table{{QStringLiteral("info"), {info, 0}},
                                               {QStringLiteral("export-list"), {exportList, 0}},
                                               {QStringLiteral("unload"), {unload, 0}},
                                               {QStringLiteral("merge"), {merge, 0}},
                                               {QStringLiteral("report"), {report, 1}},
                                               {QStringLiteral("import-list"), {ImportListCommand, 1}},
                                               {QStringLiteral("duplicates"), {DuplicatesCommand, 0}},
                                               {QStringLiteral("chart"), {ChartCommand, 1}}};
    return table;
}

} // namespace

// Called before the arguments are parsed, so that the parser's own messages can come out
// translated. The default locale governs QLocale objects made later, hence the window has to be
// created after this.
void SetupApplication(QCoreApplication &app)
{
    app.setApplicationName(QStringLiteral("zoriva"));
    app.setOrganizationName(QStringLiteral("zoriva"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    InstallQtTranslations(app);
}

bool HasCommand(int argc, char *argv[])
{
    // For `--dir base info` the loop skips `base` as the value of --dir and answers true at
    // `info`; for `--dir base` alone it answers false. An option written as `--dir=base` is one
    // word starting with '-' and needs no skip.
    for (int i = 1; i < argc; ++i) {
        // Must list each option that takes a separate value. With --port left out of it, the 5000
        // of `--port 5000` would pass for a command.
        static const char *const valued[] = {"--dir",  "-dir",          "--out",   "--student",
                                             "--port", "--institution", "--course"};
        if (std::any_of(std::begin(valued), std::end(valued),
                        [&](const char *o) { return std::strcmp(argv[i], o) == 0; })) {
            ++i; // the option's value
            continue;
        }
        if (argv[i][0] != '-')
            return true;
    }
    return false;
}

int RunCommandLine(QCoreApplication &app)
{
    SetupApplication(app);
    QCommandLineParser parser;
    parse(parser, app);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    if (args == QStringList{QStringLiteral("serve")})
        return serve(parser);
    // end() stands for both no words and an unknown command, and is tested before
    // command->arguments is read. The count must match exactly: `report card --out a.pdf` has the
    // two words due, 1 + 1, while `info card` has two where one is due and gets the help text.
    const auto command = args.isEmpty() ? commands().end() : commands().find(args[0]);
    if (command == commands().end() || args.size() != command->arguments + 1) {
        err << "Неизвестная команда: " << args.join(QLatin1Char(' ')) << '\n' << parser.helpText();
        return 2;
    }
    try {
        Installation installation;
        startUp(installation, parser.value(DirOption));
        return command->run(installation, parser, args.mid(1));
    } catch (const ReportedFailure &) {
        // This handler stands ahead of the one for std::exception, a base of ReportedFailure; the
        // other way round an empty line would follow the message already printed.
        return 1;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

int RunWindow(QApplication &app)
{
    SetupApplication(app);
    QCommandLineParser parser;
    parse(parser, app);
    // The installation and the dialogs are declared before the window and so outlive it, as the
    // window is given both to work with.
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
