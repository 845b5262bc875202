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
#include <optional>

namespace {

// One examined person, in the few fields the forms count. fill() turns each entry into a patient
// record plus one record per diagnosis code.
struct Student {
    const char *sex;
    // Selects which of two examination dates is filled: the gynaecologist's when true, the
    // urologist's when false.
    bool gynaecologist; // examined by a gynaecologist
    const char *inv;
    const char *rtf; // reason for not passing; none: passed
    QStringList diagnoses;
};

// The totals expected below are counted from this table: four women and six men, two with a
// disability, four diagnoses spread over two students, and one student who did not pass. Changing
// an entry means recounting the expected values.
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

// Needs the dictionary of diagnoses in the database beforehand, because each code is resolved to
// its ID there. The empty database never goes through this function.
void fill(StorageClient &client)
{
    for (const Student &s : Students) {
        TSQLPatients student;
        student.Sex = s.sex;
        student.Inv = s.inv;
        student.GrZdor = "II";
        student.DontPass = s.rtf != nullptr;
        student.RtF = s.rtf ? s.rtf : "";
        // Exactly one of the two dates is set and the other stays null, which yields the 4 and 6
        // expected for PAkGen and PUrolog.
        student.DateAkGen = s.gynaecologist ? DateValue(QDate(2026, 3, 2)) : QDateTime();
        student.DateUrolog = s.gynaecologist ? QDateTime() : DateValue(QDate(2026, 3, 3));
        // The student is stored before the diagnoses, since their Source refers to its ID.
        client.Add(student);
        for (const QString &code : s.diagnoses) {
            TSQLPersonDiagnoses diagnosis;
            diagnosis.Source = student.ID;
            // Dest holds the ID of the dictionary entry, not the code itself, so a code used in
            // the table above must exist in the dictionary.
            diagnosis.Dest = client.ExecuteList("select ID from PersonDiagnose where Code = ?", {code}).GetInt(1, 0);
            diagnosis.DisNew = true;
            diagnosis.Harakter = "хроническое заболевание";
            diagnosis.DispUch = "взят впервые";
            client.Add(diagnosis);
        }
    }
    // The plan of the first year is not part of the plan of the examination. The general data of
    // МО 1 plan 14 students; with the other two МО of a merged database the region plans 245, a
    // value not set (-1) counting none.
    const struct {
        int mo;
        const char *name;
        int value;
    } plans[] = {{1, "PlanStudI", 100}, {1, "PlanStudII", 10}, {1, "PlanStudV", 4},  {2, "PlanStudIII", 200},
                 {2, "PlanStudIV", 31}, {3, "PlanStudI", 50},  {3, "PlanStudII", -1}};
    // For МО 1 that makes 10 + 4 = 14, the first year's 100 being left out. For the region it is
    // 10 + 4 + 200 + 31 = 245: the 50 is first year again, and the -1 must not lower the sum to
    // 244.
    for (const auto &row : plans) {
        TSQLStatistic plan;
        plan.MO = row.mo;
        plan.Name = row.name;
        plan.Value = row.value;
        client.Add(plan);
    }
}

const CentreOrganisation Centre{"ГКУ «Заречный медицинский информационно-аналитический центр»",
                                "г. Заречный, ул. Садовая, 7"};

// Returns a reference into the list of forms, so that list has to outlive the call. A name that is
// not found ends the whole run, as there is nothing sensible to return.
const PrintedForm &form(const QString &name)
{
    for (const PrintedForm &f : ResultsForms())
        if (f.name == name)
            return f;
    qFatal("no form %s", qPrintable(name));
}

// Asks the providers directly for record 0, without a template or layout. Names must match
// exactly, and the result stays invalid when no dataset answers, so a mistyped name fails the
// comparison instead of passing as zero.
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
    // Counts page objects in the raw bytes; the word boundary leaves out the /Pages node of the
    // page tree.
    return int(QString::fromLatin1(testsupport::readFile(path))
                   .count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))));
}

} // namespace

// The two databases are built once in initTestCase, and the tests then share them and must leave
// them unchanged; the test that damages its data makes a database of its own. Values are checked
// at the providers, and the printed forms through the report engine.
class TestResultsForms : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir, so the clients are destroyed first and their database files are closed
    // before the directory is removed.
    std::unique_ptr<LocalClient> m_filled, m_empty;

    // An МО's installation, or with a centre a data-processing centre's, whose user has chosen МО 1
    // on the МО page.
    FormPreparation prepare(const QString &name, bool filled, const std::optional<CentreOrganisation> &centre = {})
    {
        // For the empty database the МО stays at its defaults, which stands for an installation
        // where none has been chosen yet.
        TSQLMO mo;
        if (filled) {
            mo.ID = 1;
            mo.FullName = "ГБУЗ «Центральная больница»";
            mo.Address = "ул. Ленина, 1";
        }
        // The list rows are the base of the percentages: 8 with the filled database, and 0 with
        // the empty one, where a share must come out without dividing by zero.
        FormContext context{filled ? *m_filled : *m_empty, mo, m_dir.path(), filled ? ListRows : 0, centre};
        return form(name).prepare(context);
    }

    // Takes the form all the way through the engine and its text writer. Lines are trimmed so that
    // tests can compare whole lines without regard to indentation or trailing blanks.
    QStringList printedLines(const QString &name, const std::optional<CentreOrganisation> &centre)
    {
        const FormPreparation preparation = prepare(name, true, centre);
        const QString text = m_dir.filePath(name + "-lines.txt");
        ReportEngine::Prepare(::form(name).templateResource, preparation.datasets, preparation.cells).WriteText(text);
        QStringList lines;
        for (const QString &line : QString::fromUtf8(testsupport::readFile(text)).split('\n'))
            lines << line.trimmed();
        return lines;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The templates have to be registered before a form is prepared, because the engine opens
        // them by their resource name.
        RegisterResultsFormTemplates();
        // The forms get m_dir as their directory through the context, so the region file must lie
        // there.
        QVERIFY(QFile::copy(ZORIVA_SOURCE_DIR "/data/region.txt", m_dir.filePath("region.txt")));
        m_filled = std::make_unique<LocalClient>(m_dir.filePath("filled.db3"));
        m_empty = std::make_unique<LocalClient>(m_dir.filePath("empty.db3"));
        // Both databases get the dictionary, so they differ in the students and plans alone. This
        // has to come before fill(), which looks the codes up.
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
        // CountAllDS counts diagnoses, 4 in all, while the next two count students: the man with
        // three diagnoses is one, and the woman with one is the other. InvAll is 2, and against
        // the 8 list rows that is 25,00 percent, expected as formatted text. The last case asks
        // the form pril2 for a value of the dataset Pril5, which it carries as well.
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
        // Blank in both pril5 and pril2. Each form adds its own names to this list, while pril4
        // has to answer everything its template asks.
        const QStringList notCounted{"Nabl14",     "NablM",  "P14",          "P14M",
                                     "PlanA0to17", "Plan14", "ProvedenoVTP", "ProvedenoVTPM"};
        QTest::newRow("pril5") << "pril5" << notCounted + QStringList{"PAll"};
        QStringList allChildren{"PlanM"};
        // Builds 171, 177, 178 and so on to 1720. Numbers 2 to 6 are left out on purpose of the
        // check: if one of them went unanswered, the comparison would fail.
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
        // Wraps each provider to watch what the template asks for. The capture copies the old
        // provider before the assignment replaces it, so the wrapper calls the original and not
        // itself. The list is captured by reference and must live until Prepare has finished.
        for (ReportDataset &dataset : preparation.datasets)
            dataset.provider = [provide = dataset.provider, &unanswered](const QString &name, int row,
                                                                         QVariant &value) {
                // A failed check inside the lambda leaves the lambda and not the test; the failure
                // is recorded, and the engine goes on asking.
                provide(name, row, value);
                if (!value.isValid())
                    unanswered << name;
                else if (value.typeId() == QMetaType::Int)
                    QCOMPARE(value.toInt(), 0);
                else // percentages; no МО is chosen and the Statistic sums have no text
                    QVERIFY2(value.toString() == "0" || value.toString().isEmpty(), qPrintable(name));
            };
        // The report itself is not used. Preparing it makes the engine ask for the variables of
        // the real template, so a variable newly added there is covered too. The leading :: is
        // needed because the local string form hides the function.
        ReportEngine::Prepare(::form(form).templateResource, preparation.datasets, preparation.cells);
        // Sorted because the order of asking is of no interest. Repeats are kept, so a variable
        // left unanswered twice would appear twice and fail.
        unanswered.sort();
        blanks.sort();
        QCOMPARE(unanswered, blanks);
        // Cells bypass the providers and need their own check. Those whose names begin with Region
        // hold wording, not totals, and are left out.
        for (auto it = preparation.cells.begin(); it != preparation.cells.end(); ++it)
            if (!it.key().startsWith("Region"))
                QCOMPARE(it.value(), "0");
    }

    // A centre's forms name the centre and plan the region's students; an МО's name the МО and
    // plan its own.
    void organisationAndPlan_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<std::optional<CentreOrganisation>>("centre");
        QTest::addColumn<QStringList>("lines");
        const QString organisation = "Наименование отчитывающейся организации: ", address = "Почтовый адрес: ";
        // The placeholder takes the plan worked out in fill(): 14 for МО 1 and 245 for the region.
        const QString plan = "1. Число детей подлежащих диспансеризации: %1 (человек).";
        const QString organ = "Наименование отчитывающегося органа:";
        QTest::newRow("pril4 МО") << "pril4" << std::optional<CentreOrganisation>()
                                  << QStringList{organisation + "ГБУЗ «Центральная больница»",
                                                 address + "ул. Ленина, 1", plan.arg(14)};
        QTest::newRow("pril4 ЦОД") << "pril4" << std::optional(Centre)
                                   << QStringList{organisation + Centre.name, address + Centre.address, plan.arg(245)};
        // A centre that is present but empty is still a centre: the plan stays the region's 245,
        // and the missing name and address are replaced by a hint on where to enter them, not by
        // those of the МО.
        QTest::newRow("pril4 ЦОД без названия")
            << "pril4" << std::optional(CentreOrganisation{})
            << QStringList{organisation + "не указано (впишите строку centre_name=… в installation.txt)",
                           address + "не указан (впишите строку centre_address=… в installation.txt)", plan.arg(245)};
        QTest::newRow("pril5 МО") << "pril5" << std::optional<CentreOrganisation>()
                                  << QStringList{organisation + "ГБУЗ «Центральная больница»",
                                                 address + "ул. Ленина, 1"};
        QTest::newRow("pril5 ЦОД") << "pril5" << std::optional(Centre)
                                   << QStringList{organisation + Centre.name, address + Centre.address};
        // For an МО this form leaves both lines blank after the colon. Lines are compared whole,
        // so a name or address printed there would fail the test.
        QTest::newRow("pril2 МО") << "pril2" << std::optional<CentreOrganisation>()
                                  << QStringList{organ, "Почтовый адрес:"};
        QTest::newRow("pril2 ЦОД") << "pril2" << std::optional(Centre)
                                   << QStringList{organ + " " + Centre.name, address + Centre.address};
    }

    void organisationAndPlan()
    {
        QFETCH(QString, form);
        QFETCH(std::optional<CentreOrganisation>, centre);
        QFETCH(QStringList, lines);
        const QStringList printed = printedLines(form, centre);
        // Looks for a complete line of the list, not a part of one. On failure the whole printed
        // form is shown, which tells a changed wording from a missing value.
        for (const QString &line : lines)
            QVERIFY2(printed.contains(line), qPrintable(line + "\n---\n" + printed.join('\n')));
        // МО 1 is still the chosen one in the context, so this proves that the centre replaces it
        // everywhere in the form and not just in the heading.
        if (centre)
            QVERIFY(!printed.join('\n').contains("Центральная больница"));
    }

    // A form whose diagnoses cannot be read stops with the reason instead of printing zero totals.
    void unreadableDiagnosesStopTheForm()
    {
        // A separate database, because dropping a table from the shared one would break the other
        // tests.
        LocalClient broken(m_dir.filePath("broken.db3"));
        CreateDiagnoses(broken, ZORIVA_SOURCE_DIR "/data");
        fill(broken);
        // Removes the students' diagnoses but leaves the dictionary and the students, so the query
        // for the diagnoses is what fails.
        broken.Execute("DROP TABLE PersonDiagnoses");
        TSQLMO mo;
        FormContext context{broken, mo, m_dir.path(), ListRows, {}};
        // Stands outside the try block: preparing the form must still succeed, and the error has
        // to come up when the engine asks for the values.
        const FormPreparation preparation = form("pril4").prepare(context);
        try {
            ReportEngine::Prepare(::form("pril4").templateResource, preparation.datasets, preparation.cells);
            QFAIL("the form was prepared without its diagnoses");
        } catch (const StorageError &e) {
            // The text must hold both the explanation for the user and the name of the table from
            // the underlying error, so the cause is not lost on the way.
            const QString reason = QString::fromUtf8(e.what());
            QVERIFY2(reason.contains("Не удалось прочитать диагнозы") && reason.contains("PersonDiagnoses"),
                     qPrintable(reason));
        }
    }

    void writesPdfAndText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("region");
        // The page count is that of the template and of the PDF alike. Title and region are
        // searched as parts of the text, so they may be followed by more on the same line.
        QTest::newRow("pril4") << "pril4" << 2 << "Сведения о диспансеризации студентов"
                               << "департамента здравоохранения Заречной области";
        QTest::newRow("pril5") << "pril5" << 4 << "Сведения о диспансеризации детей"
                               << "Отдел здравоохранения муниципальных органов власти Заречной области:";
        QTest::newRow("pril2") << "pril2" << 6 << "Сведения о диспансеризации детей за"
                               << "по Заречной области";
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
        // PageCount gives the pages of the template, and pdfPages below the sheets really written.
        // For pril4 both must be 2; content too long for its page would leave the first at 2 and
        // raise the second to 3.
        QCOMPARE(report.PageCount(), pages);
        QCOMPARE(report.PageLayout().orientation(), QPageLayout::Landscape);
        // Named after the form, so each row checks the files it has written itself and not those
        // of the row before.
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
