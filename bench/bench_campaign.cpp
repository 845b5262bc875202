// The page "Ход диспансеризации" of a centre on a merged database of a region (200 000 students,
// about 400 000 diagnoses, a plan for every МО, a roster of 50 000 entries), against sqlite3 running
// one grouped count over Patients joined with PersonDiagnoses in the same run: the figures alone,
// and the page from its opening until its charts are drawn. Usage: bench_campaign [students]
#include "benchsupport.h"
#include "datagen.h"
#include "reports/campaign.h"
#include "reports/widgets/campaignpage.h"

#include <QApplication>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <ctime>
#include <sys/resource.h>

namespace {

// Every МО plans its years II–V; a roster lists every fourth student, one in ten of them not yet examined.
void addPlansAndRoster(LocalClient &client)
{
    for (const char *course : {"PlanStudII", "PlanStudIII", "PlanStudIV", "PlanStudV"})
        client.Execute(QStringLiteral("INSERT INTO Statistic(MO, Name, Value) SELECT ID, ?, 1000 FROM MO"),
                       {QString::fromLatin1(course)});
    client.Execute(QStringLiteral("INSERT INTO Rosters(Fam, Im, Ot, Sex, Dr, UZ, Kurs, Patient) SELECT Fam, Im, Ot, "
                                  "Sex, Dr, UZ, Kurs, CASE WHEN ID % 40 = 0 THEN 0 ELSE ID END FROM Patients "
                                  "WHERE ID % 4 = 0"));
}

// Processor seconds of this process (every thread) and of its children that have ended.
double processorSeconds()
{
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return double(own.tv_sec) + own.tv_nsec / 1e9 + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// The best of a few runs of the work: its time and, on a machine others load, its processor time.
struct Timing {
    double seconds = 1e9;
    double processor = 1e9;
};

Timing best(const std::function<void()> &work)
{
    constexpr int Runs = 3;
    Timing timing;
    for (int run = 0; run < Runs; ++run) {
        const double before = processorSeconds();
        timing.seconds = std::min(timing.seconds, bench::secondsOf(work));
        timing.processor = std::min(timing.processor, processorSeconds() - before);
    }
    return timing;
}

void printTimings(const QString &what, const Timing &program, const Timing &floor)
{
    bench::printFigure(what, program.seconds, floor.seconds, 3);
    QTextStream(stdout) << "  processor time " << QString::number(program.processor, 'f', 3) << " s, floor "
                        << QString::number(floor.processor, 'f', 3) << " s, ratio "
                        << QString::number(program.processor / floor.processor, 'f', 2) << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int students = argc > 1 ? atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    const QString file = dir.filePath("zoriva.db3");
    const bench::GeneratedDatabase made = bench::GenerateStudentDatabase(file, students, 2025, 1);
    LocalClient client(file);
    addPlansAndRoster(client);
    QTextStream(stdout) << made.students << " students, " << made.diagnoses << " diagnoses" << Qt::endl;

    // The machine is shared: each time is the best of a few runs, the floor's as the page's.
    const Timing floor = best([&] {
        bench::sqlite3Seconds(
            file,
            "select p.Kurs, count(*) from Patients p join PersonDiagnoses pd on pd.Source = p.ID group by p.Kurs;\n");
    });
    TSQLMO mo;
    client.Retrieve(QStringLiteral("ID = 1"), mo);
    const FormContext form{client, mo, bench::dataFolder(), made.students, CentreOrganisation{}};
    printTimings(QStringLiteral("figures of the charts"), best([&] {
                     MakeCampaignCharts(ReadCampaignFigures(form), {QDate::currentDate(), {}});
                 }),
                 floor);

    printTimings(QStringLiteral("page until drawn"), best([&] {
                     CampaignDialog dialog(
                         form, {{dir.path(), [](const QString &, bool, const QString &) {}}, {}, QDate::currentDate()});
                     dialog.show();
                     QEventLoop loop;
                     QObject::connect(&dialog, &CampaignDialog::prepared, &loop, &QEventLoop::quit);
                     if (!dialog.Prepared())
                         loop.exec();
                     dialog.grab(); // the shown chart drawn
                 }),
                 floor);
    return 0;
}
