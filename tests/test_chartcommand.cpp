// "zoriva chart NAME --out FILE" run as the program itself on a centre's folder with a few
// examined students: every chart in every format, read back; bad usage and a file that cannot be
// written.
#include "fullwrites.h"
#include "storage/localclient.h"
#include "testsupport.h"

#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Each name is combined with three formats, so six names give 18 rows of writesEveryChart. The
// "unknown name" row of refusesBadUsage expects the same names, joined by "|", in the program's
// message, so a new chart has to be added in both places.
const QStringList ChartNames{"courses", "institutions", "groups", "classes", "weekly", "mo"};

// Whether the picture shows anything: some pixel differs from the first.
bool drawn(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    // Every third pixel in both directions is compared, so an 800 by 500 picture takes about
    // 44,600 comparisons at most instead of 400,000. A mark one or two pixels wide may fall
    // between the samples.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// The SVG as XML: its root element's name, empty when it does not parse.
QString svgRoot(const QString &path)
{
    QXmlStreamReader xml(testsupport::readFile(path));
    QString root;
    // The reader goes on to the end after the root is found, because an error further down, such
    // as a file cut short, must still empty the result.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && root.isEmpty())
            root = xml.name().toString();
    return xml.hasError() ? QString() : root;
}

int pdfPages(const QString &path)
{
    // Latin-1 turns each byte into one character, so binary streams do no harm to the search. The
    // \b keeps the page tree out: in "/Type /Pages" no word ends after "Page".
    return int(QString::fromLatin1(testsupport::readFile(path)).count(QRegularExpression("/Type\\s*/Page\\b")));
}

} // namespace

class TestChartCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir, m_runtime;
    QString m_centre, m_mo;

    testsupport::ProgramRun zoriva(const QStringList &args)
    {
        return testsupport::runProgram(args, testsupport::fixturesFolder());
    }

    void makeFolder(const QString &folder)
    {
        // The program's own first start creates the database, so this run has to come before the
        // rows are inserted directly.
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        LocalClient client(folder + "/zoriva.db3");
        // The first two dates fall in one calendar week and the third in the next, which gives the
        // weekly chart more than one week. The fourth student has no date and is the one with
        // DontPass set.
        const QString dates[] = {"2026-09-07", "2026-09-08", "2026-09-16", ""};
        // For i from 0 to 3 the sexes are М, Ж, М, Ж, the courses 2, 3, 4, 2 and DontPass 0, 0, 0,
        // 1.
        for (int i = 0; i < 4; ++i)
            client.Execute("INSERT INTO Patients(Fam, Sex, MO, Kurs, GrZdor, DontPass, DateObsl) "
                           "VALUES('ИВАНОВ', ?, 1, ?, 'II', ?, ?)",
                           {i % 2 ? "Ж" : "М", 2 + i % 3, int(i == 3), dates[i]});
        client.Execute("INSERT INTO PersonDiagnoses(Source, Dest, DisNew) SELECT 1, ID, 1 FROM PersonDiagnose LIMIT 3");
        client.Execute("INSERT INTO Statistic(MO, Name, Value) VALUES(1, 'PlanStudII', 20), (2, 'PlanStudIII', 10)");
        // One roster line points to patient 1 and the other has Patient 0.
        client.Execute("INSERT INTO Rosters(Fam, UZ, Kurs, Patient) VALUES('ИВАНОВ', 'КОЛЛЕДЖ', 2, 1), "
                       "('ПЕТРОВ', 'КОЛЛЕДЖ', 2, 0)");
    }

private slots:
    void initTestCase()
    {
        testsupport::giveRuntimeFolder(m_runtime);
        m_centre = m_dir.filePath("centre");
        m_mo = m_dir.filePath("mo");
        makeFolder(m_centre);
        makeFolder(m_mo);
        // Only this folder gets centre=1. The other stays without the file, and that difference is
        // what the "mo" chart is accepted or refused by.
        testsupport::writeFile(m_centre + "/installation.txt", "centre=1\ncentre_name=ГКУ «МИАЦ»\n");
    }

    void writesEveryChart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        for (const QString &name : ChartNames)
            for (const char *extension : {"png", "svg", "pdf"})
                QTest::addRow("%s.%s", qPrintable(name), extension) << name << extension;
    }

    void writesEveryChart()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        const QString out = m_dir.filePath(name + "." + extension);
        const testsupport::ProgramRun run = zoriva({"--dir", m_centre, "chart", name, "--out", out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        if (extension == "png") {
            const QImage image(out);
            // The size is checked before the pixels: an image that could not be read has width 0,
            // and drawn() needs a pixel at (0, 0).
            QVERIFY(image.width() >= 800 && image.height() >= 500);
            QVERIFY(drawn(image));
        } else if (extension == "svg") {
            QCOMPARE(svgRoot(out), "svg");
            // An SVG with nothing in it would also parse, so at least one path element is asked
            // for.
            QVERIFY(testsupport::readFile(out).contains("<path"));
        } else {
            QVERIFY(testsupport::readFile(out).startsWith("%PDF"));
            QCOMPARE(pdfPages(out), 1);
        }
    }

    // A chart the full disk cannot take: the program's Russian failure only (libpng's own complaint
    // among the lines printed is not), the older file as it was and nothing left beside it.
    void chartOnAFullDiskKeepsTheOlderFile_data()
    {
        QTest::addColumn<QString>("extension");
        for (const char *extension : {"png", "svg", "pdf"})
            QTest::newRow(extension) << QString(extension);
    }

    void chartOnAFullDiskKeepsTheOlderFile()
    {
        QFETCH(QString, extension);
        testsupport::SmallDisk disk(256 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const QString out = disk.path() + "/chart." + extension;
        // The older file must be written before the disk is filled, while there is still room for
        // it.
        testsupport::writeFile(out, "older chart");
        testsupport::fillUp(disk);

        const testsupport::ProgramRun run = zoriva({"--dir", m_centre, "chart", "courses", "--out", out});

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("Не удалось записать файл " + out + ": "), qPrintable(run.err));
        QVERIFY2(testsupport::printsOnlyOwnTexts(run.err + run.out), qPrintable(run.err + run.out));
        QCOMPARE(testsupport::readFile(out), QByteArray("older chart"));
        // Hidden files are listed too, so a temporary file left by the failed write shows up as a
        // third name.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"chart." + extension, "filler"}));
    }

    void refusesBadUsage_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Bad usage is expected to exit with 2, a file that cannot be written with 1. The last row
        // names a folder "нет" that is never created.
        const QString png = m_dir.filePath("x.png");
        QTest::newRow("unknown name") << "centre" << QStringList{"chart", "pie", "--out", png} << 2
                                      << "courses|institutions|groups|classes|weekly|mo";
        QTest::newRow("no file") << "centre" << QStringList{"chart", "courses"} << 2 << "PNG, SVG или PDF";
        QTest::newRow("text file") << "centre" << QStringList{"chart", "courses", "--out", m_dir.filePath("x.txt")} << 2
                                   << "PNG, SVG или PDF";
        QTest::newRow("МО chart at an МО") << "mo" << QStringList{"chart", "mo", "--out", png} << 2 << "только в ЦОД";
        QTest::newRow("folder missing") << "centre"
                                        << QStringList{"chart", "groups", "--out", m_dir.filePath("нет/x.pdf")} << 1
                                        << "Не удалось записать файл";
    }

    void refusesBadUsage()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const testsupport::ProgramRun run = zoriva(QStringList{"--dir", m_dir.filePath(folder)} + args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Two of the rows name x.png as their target, so a refusal that came after the file was
        // opened would be noticed here.
        QVERIFY(!QFile::exists(m_dir.filePath("x.png")));
    }
};

QTEST_GUILESS_MAIN(TestChartCommand)
#include "test_chartcommand.moc"
