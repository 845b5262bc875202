// Forms 4, 5 and 2 prepared from a small database of ten students and from one without students,
// both with the full dictionary of diagnoses.
#include "reports/engine/reportengine.h"
#include "reports/resultsforms.h"
#include "storage/localclient.h"
#include "storage/seeding.h"
#include "storage/values.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <memory>

namespace {

struct Student {
    const char *sex;
    bool gynaecologist; // examined by a gynaecologist
    const char *inv;
    const char *rtf; // reason for not passing; none: passed
    QStringList diagnoses;
};

const Student Students[] = {
    {"Ж", true, "нет", nullptr, {"J45.0"}},
    {"Ж", true, "с рождения", nullptr, {}},
    {"Ж", true, "нет", nullptr, {}},
    {"Ж", true, "впервые", nullptr, {}},
    {"М", false, "нет", nullptr, {"A16.0", "A18.1", "O10.0"}},
    {"М", false, "нет", nullptr, {}},
    {"М", false, "нет", nullptr, {}},
    {"М", false, "нет", nullptr, {}},
    {"М", false, "нет", nullptr, {}},
    {"М", false, "нет", "НЕ ЯВКА", {}},
};

// The student list of the window shows 8 rows: the base of the list shares.
constexpr int ListRows = 8;

void fill(StorageClient &client)
{
    for (const Student &s : Students) {
        TSQLPatients student;
        student.Sex = s.sex;
        student.Inv = s.inv;
        student.GrZdor = "II";
        student.DontPass = s.rtf != nullptr;
        student.RtF = s.rtf ? s.rtf : "";
        student.DateAkGen = s.gynaecologist ? DateValue(QDate(2026, 3, 2)) : QDateTime();
        student.DateUrolog = s.gynaecologist ? QDateTime() : DateValue(QDate(2026, 3, 3));
        client.Add(student);
        for (const QString &code : s.diagnoses) {
            TSQLPersonDiagnoses diagnosis;
            diagnosis.Source = student.ID;
            diagnosis.Dest = client.ExecuteList("select ID from PersonDiagnose where Code = ?", {code}).GetInt(1, 0);
            diagnosis.DisNew = true;
            diagnosis.Harakter = "хроническое заболевание";
            diagnosis.DispUch = "взят впервые";
            client.Add(diagnosis);
        }
    }
    // The plan of the first year is not part of the plan of the examination.
    for (const auto &[name, planned] : {std::pair{"PlanStudI", 100}, {"PlanStudII", 10}, {"PlanStudV", 4}}) {
        TSQLStatistic plan;
        plan.MO = 1;
        plan.Name = name;
        plan.Value = planned;
        client.Add(plan);
    }
}

const PrintedForm &form(const QString &name)
{
    for (const PrintedForm &f : ResultsForms())
        if (f.name == name)
            return f;
    qFatal("no form %s", qPrintable(name));
}

QVariant ask(const FormPreparation &preparation, const QString &dataset, const QString &variable)
{
    QVariant value;
    for (const ReportDataset &d : preparation.datasets)
        if (d.name == dataset)
            d.provider(variable, 0, value);
    return value;
}

// Each template page is laid out from a new sheet; more sheets than pages means one overflowed.
int pdfPages(const QString &path)
{
    return int(QString::fromLatin1(testsupport::readFile(path))
                   .count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))));
}

} // namespace

class TestResultsForms : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<LocalClient> m_filled, m_empty;

    FormPreparation prepare(const QString &name, bool filled)
    {
        TSQLMO mo;
        if (filled) {
            mo.ID = 1;
            mo.FullName = "ГБУЗ «Центральная больница»";
            mo.Address = "ул. Ленина, 1";
        }
        FormContext context{filled ? *m_filled : *m_empty, mo, m_dir.path(), filled ? ListRows : 0};
        return form(name).prepare(context);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        RegisterResultsFormTemplates();
        QVERIFY(QFile::copy(ZORIVA_SOURCE_DIR "/data/region.txt", m_dir.filePath("region.txt")));
        m_filled = std::make_unique<LocalClient>(m_dir.filePath("filled.db3"));
        m_empty = std::make_unique<LocalClient>(m_dir.filePath("empty.db3"));
        for (LocalClient *client : {m_filled.get(), m_empty.get()})
            CreateDiagnoses(*client, ZORIVA_SOURCE_DIR "/data");
        fill(*m_filled);
    }

    void values_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QVariant>("expected");
        const struct {
            const char *form, *dataset, *variable;
            QVariant expected;
        } cases[] = {
            {"pril4", "Pril4", "PlanStudAll", 14},
            {"pril4", "Pril4", "PAkGen", 4},
            {"pril4", "Pril4", "PUrolog", 6},
            // diagnoses, and students with diagnoses
            {"pril4", "Pril4", "CountAllDS", 4},
            {"pril4", "Pril4", "CountAllDSM", 1},
            {"pril4", "Pril4", "CountAllDSW", 1},
            {"pril5", "Pril5", "InvAll", 2},
            {"pril5", "Pril5", "InvAllPercent", "25,00"},
            {"pril2", "Pril2", "NPUD_NY", 1},
            {"pril2", "Pril2", "NPLOM_NY", 1},
            {"pril2", "Pril5", "DispOsmAM", 3},
        };
        for (const auto &c : cases)
            QTest::addRow("%s %s", c.form, c.variable) << c.form << c.dataset << c.variable << c.expected;
    }

    void values()
    {
        QFETCH(QString, form);
        QFETCH(QString, dataset);
        QFETCH(QString, variable);
        QFETCH(QVariant, expected);
        QCOMPARE(ask(prepare(form, true), dataset, variable), expected);
    }

    void emptyDatabasePrintsZero_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("blanks"); // the variables no dataset answers
        QTest::newRow("pril4") << "pril4" << QStringList{};
        const QStringList notCounted{"Nabl14", "NablM", "P14", "P14M", "PlanA0to17", "Plan14", "ProvedenoVTP",
                                     "ProvedenoVTPM"};
        QTest::newRow("pril5") << "pril5" << notCounted + QStringList{"PAll"};
        QStringList allChildren{"PlanM"};
        for (int n : {1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
            allChildren << "17" + QString::number(n);
        QTest::newRow("pril2") << "pril2" << notCounted + allChildren;
    }

    void emptyDatabasePrintsZero()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, blanks);
        FormPreparation preparation = prepare(form, false);
        QStringList unanswered;
        for (ReportDataset &dataset : preparation.datasets)
            dataset.provider = [provide = dataset.provider, &unanswered](const QString &name, int row, QVariant &value) {
                provide(name, row, value);
                if (!value.isValid())
                    unanswered << name;
                else if (value.typeId() == QMetaType::Int)
                    QCOMPARE(value.toInt(), 0);
                else // percentages; no МО is chosen and the Statistic sums have no text
                    QVERIFY2(value.toString() == "0" || value.toString().isEmpty(), qPrintable(name));
            };
        ReportEngine::Prepare(::form(form).templateResource, preparation.datasets, preparation.cells);
        unanswered.sort();
        blanks.sort();
        QCOMPARE(unanswered, blanks);
        for (auto it = preparation.cells.begin(); it != preparation.cells.end(); ++it)
            if (!it.key().startsWith("Region"))
                QCOMPARE(it.value(), "0");
    }

    void writesPdfAndText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("region");
        QTest::newRow("pril4") << "pril4" << 2 << "Сведения о диспансеризации студентов"
                               << "департамента здравоохранения Заречной области";
        QTest::newRow("pril5") << "pril5" << 4 << "Сведения о диспансеризации детей"
                               << "Отдел здравоохранения муниципальных органов власти Заречной области:";
        QTest::newRow("pril2") << "pril2" << 6 << "Сведения о диспансеризации детей за" << "по Заречной области";
    }

    void writesPdfAndText()
    {
        QFETCH(QString, form);
        QFETCH(int, pages);
        QFETCH(QString, title);
        QFETCH(QString, region);
        const FormPreparation preparation = prepare(form, true);
        const PreparedReport report =
            ReportEngine::Prepare(::form(form).templateResource, preparation.datasets, preparation.cells);
        QCOMPARE(report.PageCount(), pages);
        QCOMPARE(report.PageLayout().orientation(), QPageLayout::Landscape);
        const QString pdf = m_dir.filePath(form + ".pdf"), text = m_dir.filePath(form + ".txt");
        report.WritePdf(pdf);
        report.WriteText(text);
        QCOMPARE(pdfPages(pdf), pages);
        const QString printed = QString::fromUtf8(testsupport::readFile(text));
        QVERIFY(printed.contains(title));
        QVERIFY(printed.contains(region));
    }
};

QTEST_MAIN(TestResultsForms)
#include "test_resultsforms.moc"
