// The student and monitoring forms printed from a small merged database of three МО: "Альфа"
// with two institutions in years II and III (one student did not pass), "Бета" with women only,
// "Гамма" with one man and no plan; and from an empty database.
#include "reports/engine/reportengine.h"
#include "reports/monitoringforms.h"
#include "reports/studentforms.h"
#include "storage/localclient.h"
#include "testsupport.h"

#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <memory>
#include <optional>

namespace {

struct Student {
    int mo; // position in MONames
    const char *sex;
    const char *uz;
    int kurs;
    const char *grZdor;
    bool dontPass;
    const char *schetCMO;
};

const char *const MONames[] = {"Альфа", "Бета", "Гамма"};

const Student Students[] = {
    {0, "М", "КОЛЛЕДЖ", 2, "I", false, "НЕТ"},      {0, "Ж", "КОЛЛЕДЖ", 2, "нет", false, "НЕТ"},
    {0, "Ж", "КОЛЛЕДЖ", 3, "II", false, "НЕТ"},     {0, "М", "УНИВЕРСИТЕТ", 2, "I", true, "НЕТ"},
    {0, "Ж", "УНИВЕРСИТЕТ", 3, "III", false, "ДА"}, {1, "Ж", "ТЕХНИКУМ", 1, "I", false, "ДА"},
    {1, "Ж", "ТЕХНИКУМ", 1, "II", false, "НЕТ"},    {2, "М", "ТЕХНИКУМ", 2, "I", false, "НЕТ"},
};

struct StatisticRow {
    int mo;
    const char *name;
    int value;
    const char *comments;
};

// The plan sums of the МО form add the rows of every МО: PlanM 5 + 3, PlanW 5.
const StatisticRow Statistics[] = {
    {0, "PlanM", 5, ""},
    {1, "PlanM", 3, ""},
    {1, "PlanW", 5, ""},
    {0, "PlanStudII", 10, ""},
    {0, "PlanStudIII", 6, ""},
    {0, "UZZRDogovor", 2, ""},
    {0, "Comment", 0, "примечание"},
    {1, "PlanStudII", 7, ""},
};

// "Гамма" has no Plan row.
const struct {
    const char *mo;
    int m, w;
} PlanRows[] = {{"Альфа", 10, 10}, {"Бета", 0, 4}};

const CentreOrganisation Centre{"ГКУ «Тестовый МИАЦ»", "г. Тестовый, ул. Садовая, 7"};

// A page of the printout as its tables: rows of cell texts.
using Table = QList<QStringList>;

QList<Table> tablesOf(QTextDocument &document)
{
    QList<Table> tables;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        const auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        Table rows;
        for (int row = 0; row < table->rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // A position that a spanning cell covers reads empty, so columns keep their numbers.
                if (cell.row() != row || cell.column() != column) {
                    cells << QString();
                    continue;
                }
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << cursor.selectedText().trimmed();
            }
            rows << cells;
        }
        tables << rows;
    }
    return tables;
}

// Counts the sheets a report is printed on.
class SheetCounter : public QPdfWriter {
public:
    using QPdfWriter::QPdfWriter;
    bool newPage() override
    {
        ++sheets;
        return QPdfWriter::newPage();
    }
    int sheets = 1;
};

const PrintedForm &form(const QString &name)
{
    for (const QList<PrintedForm> *forms : {&StudentForms(), &MonitoringForms()}) {
        for (const PrintedForm &candidate : *forms)
            if (candidate.name == name)
                return candidate;
    }
    qFatal("no form %s", qPrintable(name));
}

} // namespace

class TestStudentForms : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LocalClient> m_merged, m_empty;
    TSQLMO m_alpha;

    PreparedReport print(const QString &name, StorageClient &client, const TSQLMO &mo = {},
                         const std::optional<CentreOrganisation> &centre = {})
    {
        FormContext context{client, mo, m_dir.path(), 0, centre};
        const PrintedForm &printed = form(name);
        const FormPreparation preparation = printed.prepare(context);
        return ReportEngine::Prepare(printed.templateResource, preparation.datasets, preparation.cells);
    }

    // The tables of the first page of the form printed from the merged database.
    QList<Table> mergedTables(const QString &name, const std::optional<CentreOrganisation> &centre = {})
    {
        return tablesOf(*print(name, *m_merged, m_alpha, centre).PageDocument(0));
    }

    void fill(StorageClient &client)
    {
        QList<qint64> ids;
        for (const char *name : MONames) {
            TSQLMO mo;
            mo.Name = name;
            mo.FullName = QStringLiteral("ГБУЗ «%1»").arg(name);
            mo.Region = QStringLiteral("%1 район").arg(name);
            client.Add(mo);
            ids << mo.ID;
        }
        client.Retrieve(ids[0], m_alpha);
        for (const Student &s : Students) {
            TSQLPatients p;
            p.MO = int(ids[s.mo]);
            p.Sex = s.sex;
            p.UZ = s.uz;
            p.Kurs = s.kurs;
            p.GrZdor = s.grZdor;
            p.DontPass = s.dontPass;
            p.SchetCMO = s.schetCMO;
            p.NaprCZ = s.kurs == 2 && !s.dontPass ? "ДА" : "НЕТ"; // three students sent to a health centre
            client.Add(p);
        }
        for (const StatisticRow &r : Statistics) {
            TSQLStatistic st;
            st.MO = int(ids[r.mo]);
            st.Name = r.name;
            st.Value = r.value;
            st.Comments = r.comments;
            client.Add(st);
        }
        for (const auto &row : PlanRows) {
            TSQLPlan plan;
            plan.MO = row.mo;
            plan.M = row.m;
            plan.W = row.w;
            client.Add(plan);
        }
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        RegisterStudentFormTemplates();
        testsupport::writeFile(m_dir.filePath("region.txt"),
                               "genitive=Тестовой области\nprepositional=Тестовой области (предл.)\n");
        // The general data keep the position in the sorted list, after its empty first entry.
        testsupport::writeFile(m_dir.filePath("hospitals.txt"), "Больница Б\nБольница А\n");
        m_merged = std::make_unique<LocalClient>(m_dir.filePath("merged.db3"));
        m_empty = std::make_unique<LocalClient>(m_dir.filePath("empty.db3"));
        fill(*m_merged);
    }

    void mergedForm3()
    {
        const QList<Table> tables = mergedTables("pril3sum");
        QCOMPARE(tables.size(), 1);
        const Table &rows = tables[0];
        QCOMPARE(rows.size(), 3 + 3 + 1); // headings, numbers, one row per МО, totals
        QCOMPARE(rows[2][13], "14");
        QCOMPARE(rows[3], (QStringList{"Альфа", "20", "10", "10", "5", "2", "3", "25,00", "20,00", "30,00", "1", "5,00",
                                       "Больница Б", "примечание"}));
        // Women only: no value for men, and a plan of 0 men gives 0 per cent.
        QCOMPARE(rows[4],
                 (QStringList{"Бета", "4", "0", "4", "2", "", "2", "50,00", "0,00", "50,00", "1", "25,00", "", "0"}));
        QCOMPARE(rows[5],
                 (QStringList{"Гамма", "0", "0", "0", "1", "1", "", "0,00", "0,00", "0,00", "", "0,00", "", "0"}));
        QCOMPARE(rows[6], (QStringList{"Итого", "24", "10", "14", "8", "3", "5", "33,33", "30,00", "35,71", "2", "8,33",
                                       "", ""}));
    }

    void moForm3()
    {
        const QList<Table> tables = mergedTables("pril3");
        QCOMPARE(tables.size(), 3); // the order reference, the form, the signatures
        // The student who did not pass counts nowhere; the plan sums every МО's rows.
        QCOMPARE(tables[1][3], (QStringList{"Альфа район", "13", "8", "5", "7", "2", "5", "53,85", "25,00", "100,00",
                                            "2", "15,38", "Больница Б", "примечание"}));
        const QString text = print("pril3", *m_merged, m_alpha).PlainText();
        QVERIFY(text.contains("департамента здравоохранения Тестовой области"));
        QVERIFY(text.contains("студентов в Тестовой области (предл.)"));
        QVERIFY(text.contains("ГБУЗ «Альфа»"));
        // A centre's form names the centre, not the МО its user last chose.
        const QString atCentre = print("pril3", *m_merged, m_alpha, Centre).PlainText();
        QVERIFY(atCentre.contains(Centre.name) && !atCentre.contains("ГБУЗ «Альфа»"));
    }

    // An institution with women only has 0 men; the list has the rows of every МО.
    void perInstitutionList()
    {
        const QList<Table> tables = mergedTables("studsum");
        QCOMPARE(tables[0], (Table{{"МО", "Учебное заведение", "Курс", "Осмотрено", "М", "Ж"},
                                   {"Альфа", "КОЛЛЕДЖ", "2", "2", "1", "1"},
                                   {"Альфа", "КОЛЛЕДЖ", "3", "1", "0", "1"},
                                   {"Альфа", "УНИВЕРСИТЕТ", "2", "1", "1", "0"},
                                   {"Альфа", "УНИВЕРСИТЕТ", "3", "1", "0", "1"},
                                   {"Бета", "ТЕХНИКУМ", "1", "2", "0", "2"},
                                   {"Гамма", "ТЕХНИКУМ", "2", "1", "1", "0"},
                                   {"Итого", "", "", "8", "3", "5"}}));
    }

    // The list is grouped in the program; it must give what the grouped statement gives, young men
    // counted in their own group, with spellings of one institution in different letter case,
    // NULLs, two МО of one name and students of no stored МО.
    void perInstitutionRowsMatchTheStatements()
    {
        LocalClient client(m_dir.filePath("institutions.db3"));
        for (const auto &[id, name] : {std::pair{1, "Альфа"}, {2, "Бета"}, {3, "Альфа"}})
            client.Execute("insert into MO(ID, Name) values (?, ?)", {id, name});
        const QVariant null;
        const QVariantList students[] = {
            {1, "Колледж", 2, "М"}, {1, "КОЛЛЕДЖ", 2, "Ж"}, {1, "колледж", 2, "м"},  {1, "КОЛЛЕДЖ", 2, "Ж"},
            {1, "КОЛЛЕДЖ", 3, "Ж"}, {1, "Колледж", 3, "М"}, {1, null, 1, "М"},       {1, "", 1, "Ж"},
            {1, "", null, "М"},     {1, "", 0, "Ж"},        {2, "Техникум", 1, "Ж"}, {2, "ТЕХНИКУМ", 1, null},
            {3, "Колледж", 2, "М"}, {3, "Колледж", 2, "М"}, {9, "Колледж", 2, "М"},  {null, "Колледж", 2, "М"},
            {2, "Ёлочка", 4, "Ж"},  {2, "Елочка", 4, "М"},  {2, "ёлочка", 4, "Ж"},
        };
        for (const QVariantList &s : students)
            client.Execute("insert into Patients(MO, UZ, Kurs, Sex) values (?, ?, ?, ?)", s);

        const ResultTable all = client.ExecuteList(
            R"(select m.Name, p.UZ, p.Kurs, Count(*), total(Sex = "М") from Patients p inner join MO m on m.ID = p.MO )"
            "group by p.MO, p.UZ, p.Kurs");
        QList<TStudStat> expected;
        for (int row = 1; row <= all.RowCount(); ++row) {
            TStudStat stat{all.Get(row, 0), all.Get(row, 1), int(all.GetInt(row, 2)), int(all.GetInt(row, 3)),
                           int(all.Get(row, 4).toDouble())};
            stat.CountW = stat.CountA - stat.CountM;
            expected << stat;
        }
        const QList<TStudStat> rows = StudStatRows(client);
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) {
            const auto fields = [](const TStudStat &s) {
                return QStringList{s.MO,
                                   s.UZ,
                                   QString::number(s.Kurs),
                                   QString::number(s.CountA),
                                   QString::number(s.CountM),
                                   QString::number(s.CountW)};
            };
            QCOMPARE(fields(rows[i]), fields(expected[i]));
        }
    }

    // A merged database holds one institution as two installations wrote it: the young man is
    // counted as such in the row of his institution, whatever its letter case.
    void youngManOfInstitutionInOtherLetterCase()
    {
        LocalClient client(m_dir.filePath("lettercase.db3"));
        client.Execute("insert into MO(ID, Name) values (1, 'Альфа')");
        for (const auto &[uz, sex] : {std::pair{"Техникум", "Ж"}, {"ТЕХНИКУМ", "М"}})
            client.Execute("insert into Patients(MO, UZ, Kurs, Sex) values (1, ?, 2, ?)", {uz, sex});
        const QList<TStudStat> rows = StudStatRows(client);
        QCOMPARE(rows.size(), 1);
        QCOMPARE((QList<int>{rows[0].CountA, rows[0].CountM, rows[0].CountW}), (QList<int>{2, 1, 1}));
        QCOMPARE(rows[0].UZ, "Техникум");
    }

    // The МО cell has its top border on the first row of each МО only: the four rows of "Альфа"
    // draw one, "Бета" and "Гамма" one each.
    void moCellTopBorder()
    {
        const QString html = m_dir.filePath("studsum.html");
        print("studsum", *m_merged).WriteHtml(html);
        const QByteArray text = testsupport::readFile(html);
        QCOMPARE(text.count("class=\"mofirst\""), 3);
        QCOMPARE(text.count("class=\"mo\""), 3);
    }

    void courseTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("atCentre");
        QTest::addColumn<Table>("rows");
        // Students who did not pass count; only the stored group "I" is group I.
        QTest::newRow("МО") << "stud" << false
                            << Table{{"II", "10", "4", "3", "0", "0", "0", "0", "3"},
                                     {"III", "6", "2", "0", "1", "1", "0", "0", "0"},
                                     {"IV", "0", "0", "0", "0", "0", "0", "0", "0"},
                                     {"V", "0", "0", "0", "0", "0", "0", "0", "0"},
                                     {"Всего", "16", "8", "4", "2", "1", "0", "0", "3"}};
        // The МО's report printed at a centre plans for every МО of the region.
        QTest::newRow("МО at the centre") << "stud" << true
                                          << Table{{"II", "17", "4", "3", "0", "0", "0", "0", "3"},
                                                   {"III", "6", "2", "0", "1", "1", "0", "0", "0"},
                                                   {"IV", "0", "0", "0", "0", "0", "0", "0", "0"},
                                                   {"V", "0", "0", "0", "0", "0", "0", "0", "0"},
                                                   {"Всего", "23", "8", "4", "2", "1", "0", "0", "3"}};
        QTest::newRow("centre") << "studcod" << true << Table{{"I", "", "2", "1", "1", "0", "0", "0", "0"},
                                                              {"II", "", "4", "3", "0", "0", "0", "0", "3"},
                                                              {"III", "", "2", "0", "1", "1", "0", "0", "0"},
                                                              {"IV", "", "0", "0", "0", "0", "0", "0", "0"},
                                                              {"V", "", "0", "0", "0", "0", "0", "0", "0"},
                                                              {"Всего", "", "8", "4", "2", "1", "0", "0", "3"}};
    }

    void courseTable()
    {
        QFETCH(QString, name);
        QFETCH(bool, atCentre);
        QFETCH(Table, rows);
        const Table table = mergedTables(name, atCentre ? std::optional(Centre) : std::nullopt)[1];
        QCOMPARE(table.mid(3), rows);
    }

    // Counts print 0 and percentages 0 or "0,00" as their format says; cells without a value stay empty.
    void emptyDatabase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("pril3") << "pril3" << 1 << 3 << QStringList{"",     "0",    "0",    "0", "0", "0", "0",
                                                                   "0,00", "0,00", "0,00", "0", "0", "",  ""};
        QTest::newRow("pril3sum") << "pril3sum" << 0 << 3 << QStringList{"Итого", "0",    "0",    "0", "0",    "0", "0",
                                                                         "0,00",  "0,00", "0,00", "0", "0,00", "",  ""};
        QTest::newRow("studsum") << "studsum" << 0 << 1 << QStringList{"Итого", "", "", "0", "0", "0"};
        QTest::newRow("stud") << "stud" << 1 << 7 << QStringList{"Всего", "0", "0", "0", "0", "0", "0", "0", "0"};
        QTest::newRow("studcod") << "studcod" << 2 << 2
                                 << QStringList{"1.",      "Некоторые инфекционные и паразитные заболевания, из них:",
                                                "A00-B99", "0",
                                                "0",       "0",
                                                "0",       "0",
                                                "0"};
    }

    void emptyDatabase()
    {
        QFETCH(QString, name);
        QFETCH(int, table);
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        QCOMPARE(tablesOf(*print(name, *m_empty).PageDocument(0))[table][row], cells);
    }

    // Every form on landscape sheets, each page of its template on one sheet: nothing flows over.
    void printed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sheets");
        const std::pair<const char *, int> forms[] = {
            {"stud", 4}, {"studcod", 3}, {"studsum", 1}, {"pril3", 1}, {"pril3sum", 1}};
        for (const auto &[name, sheets] : forms)
            QTest::newRow(name) << QString(name) << sheets;
    }

    void printed()
    {
        QFETCH(QString, name);
        QFETCH(int, sheets);
        const PreparedReport report = print(name, *m_merged, m_alpha);
        QCOMPARE(report.PageLayout().orientation(), QPageLayout::Landscape);
        SheetCounter pdf(m_dir.filePath(name + ".pdf"));
        pdf.setPageLayout(report.PageLayout());
        pdf.setResolution(300);
        report.Paint(pdf);
        QCOMPARE(pdf.sheets, sheets);
        report.WriteText(m_dir.filePath(name + ".txt"));
        QVERIFY(!testsupport::readFile(m_dir.filePath(name + ".txt")).isEmpty());
    }

    // The lines of high-technology care: the second line's values are not counted and stay empty.
    void highTechnologyCare()
    {
        const QString text = print("stud", *m_merged, m_alpha).PlainText();
        QVERIFY(text.contains("оказана (по итогам диспансеризации предыдущего года): (человек), в том числе юношам;"));
        QVERIFY(text.contains("Наименование отчитывающейся организации: ГБУЗ «Альфа»"));
    }
};

QTEST_MAIN(TestStudentForms)
#include "test_studentforms.moc"
