// Preparing every statistical form on a merged database of a region (200 000 students, about
// 400 000 diagnoses), against sqlite3 running one grouped count over Patients joined with
// PersonDiagnoses in the same run. Usage: bench_forms [students] [form name, for profiling one form]
#include "benchsupport.h"
#include "datagen.h"
#include "reports/allforms.h"
#include "reports/engine/reportengine.h"
#include "reports/widgets/previewdialog.h"

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int students = argc > 1 ? atoi(argv[1]) : 200000;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    const QString file = dir.filePath("zoriva.db3");
    // About two diagnoses a student, as in a merged database of a region.
    const bench::GeneratedDatabase made = bench::GenerateStudentDatabase(file, students, 2025, 1);
    QTextStream(stdout) << made.students << " students, " << made.diagnoses << " diagnoses" << Qt::endl;

    // The machine is shared: each time is the best of a few runs, the floor's as the forms'.
    constexpr int Runs = 3;
    const auto best = [&](const std::function<void()> &work) {
        double seconds = bench::secondsOf(work);
        for (int run = 1; run < Runs; ++run)
            seconds = std::min(seconds, bench::secondsOf(work));
        return seconds;
    };
    const double floor = best([&] {
        bench::sqlite3Seconds(
            file,
            "select p.Kurs, count(*) from Patients p join PersonDiagnoses pd on pd.Source = p.ID group by p.Kurs;\n");
    });
    LocalClient client(file);
    TSQLMO mo;
    client.Retrieve(QStringLiteral("ID = 1"), mo);
    RegisterReportTemplates();
    RegisterFormTemplates();
    for (const PrintedForm &form : AllForms()) {
        if (!only.isEmpty() && form.name != only)
            continue;
        FormContext context{client, mo, bench::dataFolder(), made.students};
        const double seconds = best([&] {
            const FormPreparation preparation = form.prepare(context);
            ReportEngine::Prepare(form.templateResource, preparation.datasets, preparation.cells);
        });
        bench::printFigure(QStringLiteral("form %1").arg(form.name), seconds, floor, 5);
    }
    return 0;
}
