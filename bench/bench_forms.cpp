// Preparing every statistical form on a merged database of a region (200 000 students, about
// 400 000 diagnoses), against sqlite3 running one grouped count over Patients joined with
// PersonDiagnoses in the same run. Usage: bench_forms [students]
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
    QTemporaryDir dir;
    const QString file = dir.filePath("zoriva.db3");
    const bench::GeneratedDatabase made = bench::GenerateStudentDatabase(file, students);
    QTextStream(stdout) << made.students << " students, " << made.diagnoses << " diagnoses" << Qt::endl;

    const double floor = bench::sqlite3Seconds(
        file, "select p.Kurs, count(*) from Patients p join PersonDiagnoses pd on pd.Source = p.ID group by p.Kurs;\n");
    LocalClient client(file);
    TSQLMO mo;
    client.Retrieve(QStringLiteral("ID = 1"), mo);
    RegisterReportTemplates();
    RegisterFormTemplates();
    for (const PrintedForm &form : AllForms()) {
        FormContext context{client, mo, bench::dataFolder(), made.students};
        const double seconds = bench::secondsOf([&] {
            const FormPreparation preparation = form.prepare(context);
            ReportEngine::Prepare(form.templateResource, preparation.datasets, preparation.cells);
        });
        bench::printFigure(QStringLiteral("form %1").arg(form.name), seconds, floor, 5);
    }
    return 0;
}
