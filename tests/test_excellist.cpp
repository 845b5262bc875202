/*
 * Exports a student list to an Excel workbook and checks the outcome on disk, reading the
 * workbook's zipped XML directly rather than through a spreadsheet library. Each test fills a
 * database in its own temporary folder, calls ExportStudentList and compares the returned path,
 * notice and kind with the files it finds. readWorkbook joins styles, shared strings and sheet
 * cells into one Workbook, through which the first test looks at text, merges, borders and fills.
 * The other tests cover exports that yield no workbook, where the notice must say so and an
 * earlier file must keep its bytes.
 */
#include "exchange/excellist.h"
#include "smalldisk.h"
#include "storage/localclient.h"
#include "storage/values.h"
#include "testsupport.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <array>

namespace {

// Alpha comes first, then red, green and blue. It is compared as text with the rgb attribute in
// the styles, so letter case and the alpha part count.
const QString Red = QStringLiteral("FFFF0000");
// Column R, the 18th letter. The exported sheet is expected to fill columns A to R.
constexpr int LastColumn = 18;

// Builds a one-letter column, so it holds for columns 1 to 26: cellRef(10, 4) is "J4".
QString cellRef(int column, int row)
{
    return QChar(u'A' + column - 1) + QString::number(row);
}

// Column and row (from 1) of a reference such as "J4".
QPoint position(QStringView ref)
{
    // 'J' - 'A' + 1 is 10 and the rest, "4", is the row. Just one letter is taken as the column,
    // so the reference must not go past Z.
    return {ref[0].unicode() - u'A' + 1, ref.mid(1).toInt()};
}

// One cell with its text already resolved. isString keeps what the file said, since the tests tell
// a number stored in place from a shared string.
struct Cell {
    QString text;
    bool isString = false;
    int style = 0;
};

// One cell format with its fill and border indexes already looked up. thinBorder needs exactly
// four thin sides; fill stays empty when the pattern names no rgb colour.
struct Style {
    QString fill;
    bool thinBorder = false;
    bool centred = false;
};

// The parts of an exported workbook the tests look at.
struct Workbook {
    QHash<QString, Cell> cells; // by reference
    QStringList merges;
    QList<Style> styles; // by a cell's style index

    // What a reader sees in the cell: a merged range shows the text of its top-left cell.
    QString visible(const QString &ref) const
    {
        // Both corners count as inside: in "J4:L4" the cell K4 is (11, 4), between (10, 4) and
        // (12, 4), so the text of J4 is returned. A cell outside the merges gives its own text,
        // and an absent one an empty string.
        const QPoint p = position(ref);
        for (const QString &merge : merges) {
            const QPoint from = position(merge.section(u':', 0, 0)), to = position(merge.section(u':', 1, 1));
            if (p.x() >= from.x() && p.x() <= to.x() && p.y() >= from.y() && p.y() <= to.y())
                return cells.value(cellRef(from.x(), from.y())).text;
        }
        return cells.value(ref).text;
    }

    // An absent cell falls back to style index 0 and so looks like a cell with the first format.
    // Check cells.contains() first where that matters.
    Style style(const QString &ref) const { return styles.value(cells.value(ref).style); }
};

// A string's index is the position of its si element, so an si without text must still take a
// place. Rich text splits one string over several t elements, which is why their texts are
// appended.
QStringList readSharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement) {
            if (r.name() == u"si")
                strings << QString();
            else if (r.name() == u"t")
                strings.last() += r.readElementText();
        }
    return strings;
}

// Resolves indexes while reading, which works because the format puts fills and borders ahead of
// cellXfs.
QList<Style> readStyles(const QByteArray &xml)
{
    QStringList fills;
    // Counts the sides with a thin line for each border. Left, right, top and bottom make 4, a
    // full frame; a border missing one side stops at 3.
    QList<int> thinSides;
    QList<Style> styles;
    QString section;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        const QXmlStreamAttributes a = r.attributes();
        // xf elements occur in cellStyleXfs as well as in cellXfs. Noting the former as a section
        // keeps its entries out of styles; otherwise the style index of every cell would be
        // shifted.
        if (name == u"fills" || name == u"borders" || name == u"cellStyleXfs" || name == u"cellXfs")
            section = name.toString();
        else if (section == u"fills" && name == u"fill")
            fills << QString();
        else if (section == u"fills" && name == u"fgColor")
            fills.last() = a.value(QLatin1String("rgb")).toString();
        else if (section == u"borders" && name == u"border")
            thinSides << 0;
        else if (section == u"borders" && a.value(QLatin1String("style")) == u"thin")
            ++thinSides.last();
        else if (section == u"cellXfs" && name == u"xf")
            styles << Style{fills.value(a.value(QLatin1String("fillId")).toInt()),
                            thinSides.value(a.value(QLatin1String("borderId")).toInt()) == 4};
        else if (section == u"cellXfs" && name == u"alignment")
            styles.last().centred = a.value(QLatin1String("horizontal")) == u"center";
    }
    return styles;
}

// Styles and shared strings are loaded first because a string cell holds just an index, which is
// turned into text as soon as its value is met.
Workbook readWorkbook(const QString &path)
{
    Workbook book;
    book.styles = readStyles(testsupport::zipEntry(path, "xl/styles.xml"));
    const QStringList strings = readSharedStrings(testsupport::zipEntry(path, "xl/sharedStrings.xml"));
    QXmlStreamReader r(testsupport::zipEntry(path, "xl/worksheets/sheet1.xml"));
    // Reference of the c element entered last; the v element that follows is its child and belongs
    // to that cell.
    QString ref;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"c") {
            ref = a.value(QLatin1String("r")).toString();
            // The type "s" marks a shared string, and a missing style attribute reads as 0. The
            // cell is entered even if no value follows, so blank but formatted cells are present
            // for the border check.
            book.cells[ref] = {{}, a.value(QLatin1String("t")) == u"s", a.value(QLatin1String("s")).toInt()};
        } else if (r.name() == u"v") {
            Cell &cell = book.cells[ref];
            const QString value = r.readElementText();
            // For a shared string the value 7 means strings[7]; any other value is kept as
            // written.
            cell.text = cell.isString ? strings.value(value.toInt()) : value;
        } else if (r.name() == u"mergeCell") {
            book.merges << a.value(QLatin1String("ref")).toString();
        }
    }
    return book;
}

// Dates of the sheet's columns 10 to 18 as days of October 2026; 0 for none.
void setDates(TSQLPatients &student, const std::array<int, 9> &days)
{
    // Index i stands for sheet column 10 + i, so DateFlur, the last, is column R. The days passed
    // in must follow the same order.
    QDateTime TSQLPatients::*const columns[] = {
        &TSQLPatients::DateAkGen,    &TSQLPatients::DateOkulist,  &TSQLPatients::DateOtalor,
        &TSQLPatients::DatePediator, &TSQLPatients::DateAnalizKr, &TSQLPatients::DateAMochi,
        &TSQLPatients::DateEkg,      &TSQLPatients::DatePikf,     &TSQLPatients::DateFlur};
    for (size_t i = 0; i < days.size(); ++i)
        student.*columns[i] = days[i] ? DateValue(QDate(2026, 10, days[i])) : QDateTime();
}

// Three students: an examined one with two diagnoses, one who did not pass, and one without
// a fluorography date.
void fillDatabase(StorageClient &client)
{
    // Diagnoses and students are added before they are linked, since ManyAdd takes their IDs.
    TSQLPersonDiagnose asthma, obesity;
    asthma.Code = "J45.0";
    obesity.Code = "E66";
    client.Add(asthma);
    client.Add(obesity);

    TSQLPatients anna;
    anna.UZ = "Колледж связи";
    anna.Fam = "Иванова", anna.Im = "Анна", anna.Ot = "Петровна", anna.Sex = "Ж";
    anna.Dr = DateValue(QDate(2005, 3, 7));
    // The spaces around the street and the blank flat are deliberate input: F4 must read
    // "Вологдаул.Ленинад.5", trimmed and with no flat part.
    anna.Gorod = "Вологда", anna.Ulica = " Ленина ", anna.Dom = "5", anna.Kv = "  ";
    anna.SPSer = "ВЛ", anna.SPNum = "123456", anna.SPComp = "СОГАЗ";
    // Runs of equal neighbours become merges: three 1s give J4:L4, the 3s N4:O4 and the 6s Q4:R4,
    // while 2 and 5 stand alone.
    setDates(anna, {1, 1, 1, 2, 3, 3, 5, 6, 6});
    client.Add(anna);
    TSQLPersonDiagnoses pivot;
    // Linked in the opposite order to the one they were added in, yet H4 is expected as "J45.0,
    // E66", so the text may not simply follow the order of linking.
    client.ManyAdd(pivot, anna.ID, obesity.ID, true);
    client.ManyAdd(pivot, anna.ID, asthma.ID, true);

    TSQLPatients oleg;
    oleg.UZ = "Колледж связи";
    // Without a patronymic the full name keeps its separating space: C5 is "Петров Олег ".
    oleg.Fam = "Петров", oleg.Im = "Олег", oleg.Sex = "М";
    oleg.DontPass = true, oleg.RtF = "НЕ ЯВКА";
    client.Add(oleg);

    TSQLPatients ivan;
    ivan.UZ = "Университет";
    ivan.Fam = "Смирнов", ivan.Im = "Иван", ivan.Ot = "Ильич", ivan.Sex = "М";
    ivan.Poselok = "Федотово", ivan.Kv = "12";
    // Empty neighbours merge too, giving J6:K6. Q and R are both without a date but stay apart,
    // because R shows "Медотвод" in place of a missing fluorography date.
    setDates(ivan, {0, 0, 1, 1, 2, 0, 2, 0, 0});
    client.Add(ivan);
}

} // namespace

class TestExcelList : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale, so that formatting which depends on it does not vary with the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void writesOneRowPerStudent_data()
    {
        QTest::addColumn<bool>("mergeDates");
        QTest::addColumn<QStringList>("merges"); // of the students' rows
        // G5:R5, the reason of the student who did not pass, is expected in both rows: it does not
        // depend on mergeDates.
        QTest::newRow("dates merged") << true << QStringList{"J4:L4", "N4:O4", "Q4:R4", "G5:R5", "J6:K6", "L6:M6"};
        QTest::newRow("dates apart") << false << QStringList{"G5:R5"};
    }

    void writesOneRowPerStudent()
    {
        QFETCH(bool, mergeDates);
        QFETCH(QStringList, merges);
        QTemporaryDir dir;
        // Declared after dir and therefore destroyed before it, while the folder with the database
        // still exists.
        LocalClient client(dir.filePath("zoriva.db3"));
        fillDatabase(client);
        const QString exportFolder = dir.filePath("export");
        const QString path = QDir(exportFolder).filePath("Итог.xlsx");
        QDir().mkpath(exportFolder);
        // The export has to replace this file; left in place, it could not be read as a workbook
        // below.
        testsupport::writeFile(path, "an older file");
        QList<QPair<int, int>> progress;

        const ExportResult result = ExportStudentList(client, exportFolder, mergeDates, [&](int done, int total) {
            progress.append({done, total});
        });

        QCOMPARE(result.path, path);
        QCOMPARE(result.notice, "Записи успешно выгружены.\r\nЩелкните для открытия файла");
        QCOMPARE(result.kind, ExportNoticeKind::Information);
        QVERIFY(result.openWorkbook());
        QCOMPARE(progress.last(), qMakePair(3, 3));

        const Workbook book = readWorkbook(path);
        const QString reason = "НЕ ПРОХОДИЛ ДИСПАНСЕРИЗАЦИЮ, ПРИЧИНА: НЕ ЯВКА";
        // visible() lets one table serve both data rows: K4 takes its text from J4 when the dates
        // are merged and holds its own when they are not.
        const QList<QPair<QString, QString>> expected = {
            {"A4", "1"},
            {"B4", "Колледж связи"},
            {"C4", "Иванова Анна Петровна"},
            {"D4", "Ж"},
            {"E4", "07.03.2005"},
            {"F4", "Вологдаул.Ленинад.5"},
            {"G4", "ВЛ 123456 СОГАЗ"},
            {"H4", "J45.0, E66"},
            {"I4", ""},
            {"J4", "01.10.2026"},
            {"K4", "01.10.2026"},
            {"L4", "01.10.2026"},
            {"M4", "02.10.2026"},
            {"N4", "03.10.2026"},
            {"O4", "03.10.2026"},
            {"P4", "05.10.2026"},
            {"Q4", "06.10.2026"},
            {"R4", "06.10.2026"},
            {"A5", "2"},
            {"C5", "Петров Олег "},
            {"E5", ""},
            {"G5", reason},
            {"H5", reason},
            {"R5", reason},
            {"A6", "3"},
            {"B6", "Университет"},
            {"F6", "Федотовокв.12"},
            {"G6", "  "},
            {"H6", ""},
            {"J6", ""},
            {"K6", ""},
            {"L6", "01.10.2026"},
            {"M6", "01.10.2026"},
            {"N6", "02.10.2026"},
            {"O6", ""},
            {"P6", "02.10.2026"},
            {"Q6", ""},
            {"R6", "Медотвод"},
        };
        for (const auto &[ref, text] : expected)
            QVERIFY2(book.visible(ref) == text, qPrintable(ref + ": " + book.visible(ref)));
        // The running number is stored as a number, the dates as text.
        QVERIFY(!book.cells["A4"].isString);
        QVERIFY(book.cells["J4"].isString);

        QVERIFY(!book.visible("A1").isEmpty());
        for (int column = 1; column <= LastColumn; ++column)
            QVERIFY2(!book.visible(cellRef(column, 3)).isEmpty(), qPrintable(cellRef(column, 3)));

        // Keeps ranges that start in row 4 or below, leaving out merges of the heading rows. They
        // are compared as sets because their order in the file does not matter.
        const QStringList studentMerges = book.merges.filter(QRegularExpression("^[A-Z][4-9]"));
        QCOMPARE(QSet(studentMerges.begin(), studentMerges.end()), QSet(merges.begin(), merges.end()));
        for (const QString &merge : studentMerges)
            QVERIFY2(book.style(merge.section(u':', 0, 0)).centred, qPrintable(merge));

        // Cells hidden under a merge must exist with a border as well. The fill is checked both
        // ways: row 5 is red and no other row is.
        for (int row = 1; row <= 6; ++row)
            for (int column = 1; column <= LastColumn; ++column) {
                const QString ref = cellRef(column, row);
                QVERIFY2(book.cells.contains(ref) && book.style(ref).thinBorder, qPrintable(ref));
                QVERIFY2((book.style(ref).fill == Red) == (row == 5), qPrintable(ref));
            }
        QVERIFY(!book.cells.contains("A7"));
    }

    // An empty database is reported as information, a failed save as an error. The notices are
    // beginnings only, since the test uses startsWith.
    void writesNoFileWhenNothingIsExported_data()
    {
        QTest::addColumn<bool>("withStudents");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<ExportNoticeKind>("kind");
        QTest::newRow("empty database") << false << false << "Ошибка! Не выгружено не одной записи"
                                        << ExportNoticeKind::Information;
        QTest::newRow("unwritable folder")
            << true << true << "Ошибка! Не удалось сохранить файл " << ExportNoticeKind::Error;
    }

    void writesNoFileWhenNothingIsExported()
    {
        QFETCH(bool, withStudents);
        QFETCH(bool, folderIsAFile);
        QFETCH(QString, notice);
        QFETCH(ExportNoticeKind, kind);
        QTemporaryDir dir;
        LocalClient client(dir.filePath("zoriva.db3"));
        if (withStudents)
            fillDatabase(client);
        const QString exportFolder = dir.filePath("export");
        // A plain file in the place of the folder makes saving fail whatever rights the tests run
        // with.
        if (folderIsAFile)
            testsupport::writeFile(exportFolder, "not a folder");

        const ExportResult result = ExportStudentList(client, exportFolder, false);

        QVERIFY2(result.notice.startsWith(notice), qPrintable(result.notice));
        QCOMPARE(result.kind, kind);
        QVERIFY(result.path.isEmpty());
        QVERIFY(!result.openWorkbook());
        QVERIFY(!QFileInfo::exists(QDir(exportFolder).filePath("Итог.xlsx")));
    }

    // A cell the library refuses (a text longer than a cell holds) fails the whole workbook with
    // its reason, rather than leaving the cell out of a workbook told as written.
    void refusedCellFailsTheWorkbook()
    {
        QTemporaryDir dir;
        LocalClient client(dir.filePath("zoriva.db3"));
        fillDatabase(client);
        // Excel allows 32767 characters in a cell, so 40000 cannot fit. The student is the third,
        // hence row 6, and the patronymic is part of the full name in column 3, the cell the
        // notice must name.
        client.Execute("UPDATE Patients SET Ot = ? WHERE Fam = 'Смирнов'", {QString(40000, QChar(u'И'))});
        const QString exportFolder = dir.filePath("export");
        const QString path = exportFolder + "/Итог.xlsx";
        QDir().mkpath(exportFolder);
        testsupport::writeFile(path, "an older file");

        const ExportResult result = ExportStudentList(client, exportFolder, false);

        QVERIFY2(result.notice.startsWith("Ошибка! Не удалось сохранить файл " + path
                                          + " (Книга Excel не записана: ячейка 3 строки 6 ("),
                 qPrintable(result.notice));
        QCOMPARE(result.kind, ExportNoticeKind::Error);
        QVERIFY(!result.openWorkbook());
        QCOMPARE(testsupport::readFile(path), QByteArray("an older file"));
        // Hidden files are listed too, so a leftover temporary file would show up here.
        QCOMPARE(QDir(exportFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"Итог.xlsx"});
    }

    // No room for the workbook: reported, and the earlier one stays with nothing left beside it.
    void fullDiskKeepsTheEarlierWorkbook()
    {
        testsupport::SmallDisk disk(1024 * 1024);
        REQUIRE_SMALL_DISK(disk);
        QTemporaryDir dir;
        // The database lives outside the small disk, so filling that disk hits the workbook alone.
        LocalClient client(dir.filePath("zoriva.db3"));
        fillDatabase(client);
        QList<SqlStatement> more; // a workbook larger than the room left
        for (int i = 0; i < 300; ++i)
            more.append({"INSERT INTO Patients(Fam, Im) VALUES('Студент', ?)", {QString::number(i)}});
        client.ExecuteBatch(more);
        const QString path = disk.path() + "/Итог.xlsx";
        testsupport::writeFile(path, "an older file");
        // Runs after the older file is written, which needs room of its own.
        disk.fillLeaving(0);

        const ExportResult result = ExportStudentList(client, disk.path(), false);

        QVERIFY2(result.notice.startsWith("Ошибка! Не удалось сохранить файл " + path), qPrintable(result.notice));
        QCOMPARE(result.kind, ExportNoticeKind::Error);
        QVERIFY(!result.openWorkbook());
        QCOMPARE(testsupport::readFile(path), QByteArray("an older file"));
        // Besides the filler that takes up the space, only the earlier workbook may remain.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "Итог.xlsx"}));
    }
};

// Starts a core application without a GUI, so widgets cannot be created in these tests.
QTEST_GUILESS_MAIN(TestExcelList)
#include "test_excellist.moc"
