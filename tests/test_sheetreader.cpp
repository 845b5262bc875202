/*
 * Builds small spreadsheets in a temporary directory, reads them back with ReadSheet and compares
 * the resulting table, or the text of the SheetReadError, with what is expected. The helpers in
 * the unnamed namespace produce the input: workbooks from libxlsxwriter, ODS packages from
 * libodfgen streams, and packages put together or altered part by part. In the data-driven tests
 * the _data slot describes the cases, and often writes their files too, while the slot of the same
 * name reads one file per case. The files share one directory that lives as long as the test
 * object, so a name used twice is overwritten. One test goes a step further and passes the table
 * on to PlanRosterImport.
 */
#include "reports/engine/zippackage.h"
#include "roster/rosterimport.h"
#include "roster/sheetreader.h"
#include "storage/localclient.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamWriter>

#include <libodfgen/libodfgen.hxx>
#include <xlsxwriter.h>

namespace {

// 15.03.2023 is day 45000 of the spreadsheets' count.
constexpr double March15 = 45000;

// Reduces a table to its texts so that one QCOMPARE can check all rows and their lengths. The
// number of a cell, its isNumber flag and the table's damagedRows are dropped here, so tests that
// care about them check them apart.
QList<QStringList> texts(const SheetTable &table)
{
    QList<QStringList> rows;
    for (const SheetRow &row : table.rows) {
        QStringList cells;
        for (const SheetCell &cell : row)
            cells.append(cell.text);
        rows.append(cells);
    }
    return rows;
}

// An existing file is overwritten. The file is closed when the function returns, so a reader
// called next sees all bytes. A failed check leaves only this function: the test is marked as
// failed, but its caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Serves both as input for writeXlsxList and as the texts expected back. The first row holds the
// headings. The two empty strings stand for cells that are never written, one inside a row and one
// between two filled cells, so the reader has to keep the columns in place.
const QList<QStringList> XlsxRows{
    {"Фамилия", "Имя", "Отчество", "Дата рождения", "Курс", "Балл"},
    {"Иванов", "", "Петрович", "15.03.2023", "3", "12.5"},
    {"Ёлкина", "Анна", "Сергеевна", "16.03.2023", "2", "1000000"},
    {"Сидоров", "Олег", "Ильич", "17.03.2023", "1", "0.25"},
    {"Ким", "Ли", "", "18.03.2023", "4", "7"},
};

// The list as a spreadsheet program saves it: dates in the built-in and in the workbook's own
// formats, numbers shown with two decimals or grouped, and a second sheet the reader skips.
void writeXlsxList(const QString &path)
{
    // The workbook owns the sheets and formats made from it. The file is complete only after
    // workbook_close, which also frees them all.
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *list = workbook_add_worksheet(workbook, "Список");
    lxw_worksheet *other = workbook_add_worksheet(workbook, "Прочее");
    const auto format = [workbook](const char *code) {
        lxw_format *f = workbook_add_format(workbook);
        format_set_num_format(f, code);
        return f;
    };
    lxw_format *builtInDate = workbook_add_format(workbook);
    // Format 14 is built in: it is referred to by its index alone, with no format code to examine,
    // so the reader must recognise it as a date by the index.
    format_set_num_format_index(builtInDate, 14);
    // Both arrays, like the scores below, have one entry for each of the four rows under the
    // headings and are indexed by row - 1. A new row in XlsxRows needs a new entry in all three.
    lxw_format *const dates[] = {format("dd.mm.yyyy"), builtInDate, format("DD.MM.YYYY"), format("yyyy-mm-dd")};
    lxw_format *const numbers[] = {format("0.00"), format("#,##0"), nullptr, nullptr};
    // These are the values behind the last column of XlsxRows and must agree with its texts. With
    // its format, 12.5 would be displayed as 12.50 and 1000000 with grouped digits, yet the
    // expected texts are "12.5" and "1000000": the reader gives the value, not its display.
    const double scores[] = {12.5, 1000000, 0.25, 7};
    for (int column = 0; column < XlsxRows[0].size(); ++column)
        worksheet_write_string(list, 0, lxw_col_t(column), XlsxRows[0][column].toUtf8().constData(), nullptr);
    for (int row = 1; row < XlsxRows.size(); ++row) {
        // The three name columns are texts; an empty one is left out of the sheet altogether
        // rather than written as an empty string.
        for (int column : {0, 1, 2})
            if (!XlsxRows[row][column].isEmpty())
                worksheet_write_string(list, lxw_row_t(row), lxw_col_t(column),
                                       XlsxRows[row][column].toUtf8().constData(), nullptr);
        // The day follows from the row: row 1 gives 15.03.2023 and row 4 gives 18.03.2023, as in
        // XlsxRows.
        lxw_datetime born{2023, 3, 14 + row, 0, 0, 0};
        // The date is stored as a plain day count, and only the format marks it as a date. That is
        // why each row uses another format while the expected text has the same form in all of
        // them.
        worksheet_write_datetime(list, lxw_row_t(row), 3, &born, dates[row - 1]);
        worksheet_write_number(list, lxw_row_t(row), 4, XlsxRows[row][4].toDouble(), nullptr);
        worksheet_write_number(list, lxw_row_t(row), 5, scores[row - 1], numbers[row - 1]);
    }
    // If the reader went on to this sheet, its text would turn up as an extra row and the
    // comparison of the whole table would fail.
    worksheet_write_string(other, 0, 0, "Не читать", nullptr);
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
}

// One XML stream of an ODS package as libodfgen hands it out.
class OdfXml : public OdfDocumentHandler {
public:
    // The writer keeps a pointer to this object's own m_bytes, so the object must stay where it
    // was built. It can't be copied either, since QXmlStreamWriter can't.
    OdfXml() : m_writer(&m_bytes) {}

    void startDocument() override { m_writer.writeStartDocument(); }
    void endDocument() override { m_writer.writeEndDocument(); }
    // Names are passed on as they come, prefix included, as qualified names.
    void startElement(const char *name, const librevenge::RVNGPropertyList &attributes) override
    {
        m_writer.writeStartElement(QString::fromUtf8(name));
        // An iterator of librevenge starts before the first property, so next() has to be called
        // before the first key is read.
        librevenge::RVNGPropertyList::Iter attribute(attributes);
        // A property that holds a list of child properties has no single string value and can't
        // become an attribute, so it is passed over.
        for (attribute.rewind(); attribute.next();)
            if (!attribute.child())
                m_writer.writeAttribute(QString::fromUtf8(attribute.key()),
                                        QString::fromUtf8(attribute()->getStr().cstr()));
    }
    // The writer closes the element opened last, so the name isn't needed as long as starts and
    // ends are balanced.
    void endElement(const char *) override { m_writer.writeEndElement(); }
    // The text arrives unescaped; writeCharacters escapes the markup characters in it.
    void characters(const librevenge::RVNGString &text) override
    {
        m_writer.writeCharacters(QString::fromUtf8(text.cstr()));
    }

    // Declared before m_writer on purpose of order: members are built from top to bottom and
    // destroyed in reverse, so the buffer exists for the whole life of the writer that fills it.
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

// Writes one cell with its shown text. The text is independent of the value in `cell`, so the two
// can differ. The open and close calls must nest exactly like this: cell, paragraph, span, text.
void odsCell(OdsGenerator &ods, librevenge::RVNGPropertyList cell, const char *text)
{
    ods.openSheetCell(cell);
    ods.openParagraph({});
    ods.openSpan({});
    ods.insertText(text);
    ods.closeSpan();
    ods.closeParagraph();
    ods.closeSheetCell();
}

// Gives a cell its type only. The caller adds the value for numbers and dates; a string cell needs
// nothing more, its text being the content.
librevenge::RVNGPropertyList odsValue(const char *type)
{
    librevenge::RVNGPropertyList cell;
    cell.insert("librevenge:value-type", type);
    return cell;
}

// Writes one sheet between startDocument and endDocument. `shown` must have at least the rows and
// columns of `rows`, because it is indexed by the sizes of `rows`.
void odsSheet(OdsGenerator &ods, const char *name, const QList<QList<librevenge::RVNGPropertyList>> &rows,
              const QList<QStringList> &shown)
{
    librevenge::RVNGPropertyList sheet, column;
    sheet.insert("librevenge:sheet-name", name);
    column.insert("style:column-width", 1.5, librevenge::RVNG_INCH); // a column style, as office suites save
    librevenge::RVNGPropertyListVector columns;
    columns.append(column);
    // The columns go in as a child list of the sheet's properties, so they have to be complete
    // before openSheet is called.
    sheet.insert("librevenge:columns", columns);
    ods.openSheet(sheet);
    for (int row = 0; row < rows.size(); ++row) {
        librevenge::RVNGPropertyList rowProperties;
        // Row and column positions count from zero.
        rowProperties.insert("librevenge:row", row);
        ods.openSheetRow(rowProperties);
        for (int column = 0; column < rows[row].size(); ++column) {
            // A copy, because the same cell may stand at several places and each needs its own
            // column number. The loop's `column` is an index and hides the property list of that
            // name above.
            librevenge::RVNGPropertyList cell = rows[row][column];
            cell.insert("librevenge:column", column);
            odsCell(ods, cell, shown[row][column].toUtf8().constData());
        }
        ods.closeSheetRow();
    }
    ods.closeSheet();
}

// A list of text, number and date cells in a real ODS package, and a second sheet to skip.
void writeOdsList(const QString &path)
{
    // The index ties the three lists together: the stream at position n receives the document
    // named at position n and is later stored under that name.
    const QList<std::pair<OdfStreamType, QString>> names{
        {ODF_CONTENT_XML, "content.xml"}, {ODF_STYLES_XML, "styles.xml"}, {ODF_MANIFEST_XML, "META-INF/manifest.xml"}};
    // Built at its full size at once, because the elements can't be moved and the generator is
    // given their addresses.
    std::vector<OdfXml> streams(size_t(names.size()));
    {
        // The generator lives in a block of its own, inside the life of the streams it writes to,
        // and is gone before their bytes are packed.
        OdsGenerator ods;
        // One run of the generator fills all three streams, each with the document type it was
        // registered for.
        for (int at = 0; at < names.size(); ++at)
            ods.addDocumentHandler(&streams[size_t(at)], names[at].first);
        ods.startDocument({});
        librevenge::RVNGPropertyList number = odsValue("float"), date = odsValue("date");
        number.insert("librevenge:value", 3.0, librevenge::RVNG_GENERIC);
        // The date is given by its parts, not as a day count; the reader has to work out 45000
        // from it.
        date.insert("librevenge:year", 2023);
        date.insert("librevenge:month", 3);
        date.insert("librevenge:day", 15);
        const librevenge::RVNGPropertyList text = odsValue("string");
        // The date cell shows "15.03.23" while its value is 15 March 2023. The test expects the
        // full year, so a reader that took the shown text would be found out.
        odsSheet(ods, "Список", {{text, text, text}, {text, number, date}},
                 {{"Фамилия", "Курс", "Дата рождения"}, {"Ёлкина", "3", "15.03.23"}});
        odsSheet(ods, "Прочее", {{text}}, {{"Не читать"}});
        ods.endDocument();
    }
    // An ODS package starts with its mimetype entry, so this one goes in before the XML parts.
    QList<PackageEntry> entries{{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}};
    for (int at = 0; at < names.size(); ++at)
        entries.append({names[at].second, streams[size_t(at)].m_bytes});
    WriteZipPackage(path, entries);
}

// A workbook of a heading and one name far from it.
void writeXlsxCell(const QString &path, lxw_row_t row, lxw_col_t column)
{
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_write_string(sheet, 0, 0, "Фамилия", nullptr);
    // `row` and `column` count from zero, so row 200000 is the 200 001st of the sheet. The sheet
    // stays tiny, as nothing is written between the two cells.
    worksheet_write_string(sheet, row, column, "Иванов", nullptr);
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
}

// The list's package with `tail` after the XML of one of its parts: blanks after the root element
// leave the XML well-formed, so only the part's size tells it from the list.
void appendToPart(const QString &path, const QString &part, const QByteArray &tail)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<PackageEntry> entries = ReadZipPackage(file.readAll());
    // The whole package is in memory by now; the file is closed before the same path is written
    // again.
    file.close();
    bool found = false;
    for (PackageEntry &entry : entries)
        if (entry.name == part) {
            entry.bytes += tail;
            found = true;
        }
    // Without this check a misspelt part name would leave the package as it was, and the case
    // would fail later with a less telling message.
    QVERIFY2(found, qPrintable(part));
    WriteZipPackage(path, entries);
}

// A workbook as a library writing the XML itself makes it: parts named by absolute targets, texts
// in the cells themselves, and, when not empty, `styles` (an xf showing a date) and `strings` (the
// shared ones) beside the sheet.
void writeHandmadeXlsx(const QString &path, const QByteArray &rows, const QByteArray &styles, const QByteArray &strings)
{
    // `rows`, `styles` and `strings` are pasted in unescaped, so they must be well-formed XML: row
    // elements, a cellXfs element and si elements. The empty ones leave out both the part and the
    // relationship that leads to it.
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The list of content types is the same for all packages. Only the workbook's relationships
    // and the parts appended below depend on the arguments.
    QList<PackageEntry> entries{
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\""
                            + relations + "/officeDocument\" Target=\"/xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main + "\" xmlns:r=\""
                                + relations
                                + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\""
             + relations + "/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
             + (styles.isEmpty()
                    ? QByteArray()
                    : "<Relationship Id=\"rId2\" Type=\"" + relations + "/styles\" Target=\"/xl/styles.xml\"/>")
             + (strings.isEmpty() ? QByteArray()
                                  : "<Relationship Id=\"rId3\" Type=\"" + relations
                                        + "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>")
             + "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main
                                         + "\"><sheetData>" + rows + "</sheetData></worksheet>"},
    };
    // Same condition as for the relationship above: the two must change together, or a
    // relationship would point to a part that isn't there.
    if (!styles.isEmpty())
        entries.append({"xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + main + "\">"
                                             + styles + "</styleSheet>"});
    if (!strings.isEmpty())
        entries.append({"xl/sharedStrings.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + main + "\">" + strings + "</sst>"});
    WriteZipPackage(path, entries);
}

// `lines` lines of `line` each, under one headings line.
QByteArray csvOf(const QByteArray &line, qsizetype lines)
{
    // `line` must bring its own line break. The headings count as a line of the file too: 200000
    // lines asked for make a file of 200 001.
    QByteArray bytes("Фамилия;Имя\n");
    bytes.reserve(bytes.size() + line.size() * lines);
    for (qsizetype at = 0; at < lines; ++at)
        bytes += line;
    return bytes;
}

// The bytes of a written list whose content.xml has `from` replaced by `to`.
QByteArray odsWithContent(const QString &path, const QByteArray &from, const QByteArray &to)
{
    // Returns bytes rather than leaving a file under the case's name, since unreadable() writes
    // that file itself. QVERIFY can't be used in a function that returns a value, so a failed open
    // gives a null array. unreadable() then writes no file, and the case fails because the reason
    // differs.
    writeOdsList(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<PackageEntry> entries = ReadZipPackage(file.readAll());
    // Each occurrence of `from` in the part is replaced, wherever it stands in the XML.
    for (PackageEntry &entry : entries)
        if (entry.name == QLatin1String("content.xml"))
            entry.bytes.replace(from, to);
    WriteZipPackage(path, entries);
    // Opened anew to read the rewritten package from its start; `file` has been read to its end.
    QFile changed(path);
    return changed.open(QIODevice::ReadOnly) ? changed.readAll() : QByteArray();
}

// The bytes of a written list without one of its parts.
QByteArray odsWithout(const QString &path, const QString &part)
{
    writeOdsList(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<PackageEntry> entries = ReadZipPackage(file.readAll());
    // Works like odsWithContent, but drops the whole entry. A name that matches no entry would
    // leave the package complete.
    entries.removeIf([&](const PackageEntry &entry) { return entry.name == part; });
    WriteZipPackage(path, entries);
    QFile changed(path);
    return changed.open(QIODevice::ReadOnly) ? changed.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test and takes a slot ending in _data as the source of cases
// for its namesake. The names given to addColumn and their types must match the QFETCH calls
// there.
class TestSheetReader : public QObject {
    Q_OBJECT

private:
    // One directory for all tests, removed with the object. Files written by a _data slot are
    // therefore still there when its cases run.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void xlsxFirstSheetWithNumbersAndDates()
    {
        // The upper-case extension and the Cyrillic file name are part of the test: the format
        // must be found regardless of case.
        writeXlsxList(path("Список.XLSX"));
        const SheetTable table = ReadSheet(path("Список.XLSX"));
        QCOMPARE(texts(table), XlsxRows);
        const SheetRow &ivanov = table.rows[1];
        // The second cell was never written to the sheet, yet it must exist as an empty text.
        QVERIFY(!ivanov[0].isNumber && !ivanov[1].isNumber);
        QVERIFY(ivanov[3].isNumber);
        // A date keeps its day count beside its text, so later code needn't parse "15.03.2023".
        QCOMPARE(ivanov[3].number, March15);
        QVERIFY(ivanov[5].isNumber);
        QCOMPARE(ivanov[5].number, 12.5);
        // Row 4 holds 18.03.2023, three days after day 45000, thus 45003.
        QCOMPARE(table.rows[4][3].number, March15 + 3);
    }

    void handmadeXlsx_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<QList<QStringList>>("shown");
        // Headings as texts inside the cells, used by the first two cases. The third has them as
        // shared strings instead.
        const QByteArray headings = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Фамилия</t></is></c>"
                                    "<c r=\"B1\" t=\"inlineStr\"><is><t>Курс</t></is></c>"
                                    "<c r=\"C1\" t=\"inlineStr\"><is><t>Дата рождения</t></is></c></row>";
        const QList<QStringList> list{{"Фамилия", "Курс", "Дата рождения"}, {"Иванов", "3", "15.03.2023"}};
        // The attribute s="1" counts the xf elements from zero, so it picks the second one, with
        // the date format 14. This turns 45000 into "15.03.2023".
        QTest::newRow("inline texts, a date by its style")
            << headings
                   + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Иванов</t></is></c>"
                     "<c r=\"B2\"><v>3</v></c><c r=\"C2\" s=\"1\"><v>45000</v></c></row>"
            << QByteArray("<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
                          "</cellXfs>")
            << QByteArray() << list;
        // The runs "Ива" and "нов" must be joined to one text. With no styles nothing marks 45000
        // as a date, so its text stays "45000".
        QTest::newRow("a text in runs of two fonts, no styles")
            << headings
                   + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>Ива</t></r>"
                     "<r><rPr><b/></rPr><t>нов</t></r></is></c><c r=\"B2\" t=\"n\"><v>3</v></c>"
                     "<c r=\"C2\"><v>45000</v></c></row>"
            << QByteArray() << QByteArray() << QList<QStringList>{list[0], {"Иванов", "3", "45000"}};
        // The cells of type "s" hold positions in the shared list, from 0 to 2. The rPh element
        // carries a reading of the name, not a part of it: the cell must be "Иванов", without
        // "ИВАНОВ" behind it. Here the xf has no applyNumberFormat and still makes a date.
        QTest::newRow("shared headings, a text with its reading")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                          "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
                          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Иванов</t>"
                          "<rPh sb=\"0\" eb=\"1\"><t>ИВАНОВ</t></rPh></is></c>"
                          "<c r=\"B2\"><v>3</v></c><c r=\"C2\" s=\"1\"><v>45000</v></c></row>")
            << QByteArray("<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>")
            << QByteArray("<si><t>Фамилия</t></si><si><t>Курс</t></si><si><t>Дата рождения</t></si>") << list;
    }

    void handmadeXlsx()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, styles);
        QFETCH(QByteArray, strings);
        QFETCH(QList<QStringList>, shown);
        writeHandmadeXlsx(path("handmade.xlsx"), rows, styles, strings);
        const SheetTable table = ReadSheet(path("handmade.xlsx"));
        // Comes first, because a mismatch ends the test here and the rows indexed below are then
        // known to exist.
        QCOMPARE(texts(table), shown);
        QVERIFY(!table.rows[1][0].isNumber);
        QVERIFY(table.rows[1][1].isNumber);
        // The number is the same in all cases, also where no style makes it a date.
        QCOMPARE(table.rows[1][2].number, March15);
    }

    void odsFirstSheetWithNumbersAndDates()
    {
        writeOdsList(path("list.ods"));
        const SheetTable table = ReadSheet(path("list.ods"));
        QCOMPARE(texts(table),
                 (QList<QStringList>{{"Фамилия", "Курс", "Дата рождения"}, {"Ёлкина", "3", "15.03.2023"}}));
        const SheetRow &row = table.rows[1];
        QVERIFY(!row[0].isNumber);
        QVERIFY(row[1].isNumber);
        QCOMPARE(row[1].number, 3.0);
        QVERIFY(row[2].isNumber);
        QCOMPARE(row[2].number, March15);
    }

    // Made once from a CSV of these rows: soffice --headless --infilter="CSV:59,34,76,1,,1049"
    // --convert-to xls roster.csv (the Russian locale makes the dates date cells).
    void xlsFixture()
    {
        // The macro is a string literal joined to the rest of the path at compile time, so the
        // fixture is found from any working directory.
        const SheetTable table = ReadSheet(QStringLiteral(ZORIVA_SOURCE_DIR "/tests/fixtures/roster.xls"));
        QCOMPARE(texts(table), (QList<QStringList>{{"Фамилия", "Имя", "Отчество", "Дата рождения", "Курс"},
                                                   {"Иванов", "Пётр", "Сергеевич", "15.03.2005", "1"},
                                                   {"Ёлкина", "Анна", "", "01.09.2004", "2"},
                                                   {"Сидоров", "Олег", "Ильич", "31.12.2003", "3"}}));
        QVERIFY(table.rows[1][3].isNumber);
        // From this day to 15.03.2023 there are 18 years with 4 leap days, 6574 days, and 45000 -
        // 6574 = 38426.
        QCOMPARE(table.rows[1][3].number, 38426.0); // 15.03.2005
        QVERIFY(table.rows[1][4].isNumber);
        QVERIFY(!table.rows[1][0].isNumber);
    }

    void csv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        const QList<QStringList> list{{"Фамилия", "Имя", "Курс"}, {"Ёлкина", "Анна", "3"}};
        const QByteArray utf8 = "Фамилия;Имя;Курс\nЁлкина;Анна;3\n";
        QTest::newRow("UTF-8, semicolons") << utf8 << list;
        // The mark in front must not become part of the first heading. It stands in a literal of
        // its own, which ends the hexadecimal escape before the text begins.
        QTest::newRow("UTF-8 with BOM, commas, CR LF") << QByteArray("\xEF\xBB\xBF"
                                                                     "Фамилия,Имя,Курс\r\nЁлкина,Анна,3\r\n")
                                                       << list;
        // These bytes aren't valid UTF-8, so the encoding can be told from the content. The last
        // line has no line break and must still be read.
        QTest::newRow("Windows-1251, tabs")
            << QByteArray(QStringEncoder("windows-1251")(QStringLiteral("Фамилия\tИмя\tКурс\nЁлкина\tАнна\t3")))
            << list;
        // The separator is the semicolon although the first heading contains a comma. Inside
        // quotes a semicolon and a line break belong to the field, and a doubled quote stands for
        // one.
        QTest::newRow("quoted fields") << QByteArray(
            "\"Фамилия, имя\";Адрес;Примечание\n"
            "Ёлкина Анна;\"г. Заречный; ул. Мира, 5\";\"сказала \"\"да\"\"\nи ушла\"\n")
                                       << QList<QStringList>{
                                              {"Фамилия, имя", "Адрес", "Примечание"},
                                              {"Ёлкина Анна", "г. Заречный; ул. Мира, 5", "сказала \"да\"\nи ушла"}};
    }

    void csv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        writeFile(path("list.csv"), bytes);
        const SheetTable table = ReadSheet(path("list.csv"));
        QCOMPARE(texts(table), rows);
        // CSV has no cell types: even the "3" of the course column stays a text.
        for (const SheetRow &row : table.rows)
            for (const SheetCell &cell : row)
                QVERIFY(!cell.isNumber);
    }

    void csvUnclosedQuote_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        // An index into the table's rows, from zero with the headings as 0, whereas the reason
        // names the line of the file, from one.
        QTest::addColumn<int>("damagedRow");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a quote of a later line")
            << QByteArray("Фамилия;Имя;Курс\nЁлкина;Анна;3\nИванов;\"Пётр;2\nСидоров;Олег;1\nКим;\"Ли\";4\n")
            << QList<QStringList>{{"Фамилия", "Имя", "Курс"},
                                  {"Ёлкина", "Анна", "3"},
                                  {"Иванов", "\"Пётр", "2"},
                                  {"Сидоров", "Олег", "1"},
                                  {"Ким", "Ли", "4"}}
            << 2 << "кавычка, открытая в строке 3, не закрыта";
        QTest::newRow("no quote after it, below a field of two lines")
            << QByteArray("Фамилия;Примечание\nЁлкина;\"две\nстроки\"\nИванов;\"Пётр\nСидоров;Олег")
            << QList<QStringList>{{"Фамилия", "Примечание"},
                                  {"Ёлкина", "две\nстроки"},
                                  {"Иванов", "\"Пётр"},
                                  {"Сидоров", "Олег"}}
            << 2 << "кавычка, открытая в строке 4, не закрыта";
    }

    void csvUnclosedQuote()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, damagedRow);
        QFETCH(QString, reason);
        writeFile(path("quote.csv"), bytes);
        const SheetTable table = ReadSheet(path("quote.csv"));
        QCOMPARE(texts(table), rows);
        // Compares the whole hash, so a row wrongly marked as damaged fails the test too.
        QCOMPARE(table.damagedRows, (QHash<qsizetype, QString>{{damagedRow, reason}}));
    }

    // The import leaves out the line of the open quote with its reason and adds the lines around it.
    void importRejectsTheLineOfAnUnclosedQuote()
    {
        writeFile(path("import.csv"), "Фамилия;Имя;Отчество;Дата рождения;Пол;Курс\n"
                                      "Петров;Петр;;01.02.2005;м;1\n"
                                      "Иванов;\"Пётр;;01.02.2005;м;2\n"
                                      "Сидоров;Олег;;01.02.2004;м;3\n");
        const SheetTable table = ReadSheet(path("import.csv"));
        LocalClient storage(path("import.db3"));
        // The date is fixed, so the plan doesn't depend on the day the test runs.
        const RosterImportPlan plan =
            PlanRosterImport(storage, table, RecogniseHeadings(table), {}, path("import.csv"), QDate(2024, 9, 1));
        QCOMPARE(plan.entryLines, (QList<int>{2, 4}));
        QCOMPARE(plan.rejected.size(), 1);
        QCOMPARE(plan.rejected[0].line, 3);
        QCOMPARE(plan.rejected[0].reason, QStringLiteral("кавычка, открытая в строке 3, не закрыта"));
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // no file when null
        QTest::addColumn<QString>("reason");
        writeXlsxList(path("whole.xlsx"));
        QFile whole(path("whole.xlsx"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray xlsx = whole.readAll();
        // The array starts uninitialised and the loop sets each byte. The formula gives the same
        // bytes in each run, starting with 13 and 151, so the data has neither the signature of a
        // ZIP package nor that of an XLS file.
        QByteArray random(4096, Qt::Uninitialized);
        for (int at = 0; at < random.size(); ++at)
            random[at] = char((at * 7919 + 13) % 251);
        QTest::newRow("missing") << "нет.xlsx" << QByteArray() << "не найден";
        QTest::newRow("unknown extension")
            << "список.txt" << QByteArray("Фамилия;Имя\n") << "Неизвестный формат списка";
        QTest::newRow("random bytes as xlsx") << "random.xlsx" << random << "повреждён";
        // A ZIP package has its directory at the end, so the first half lacks it.
        QTest::newRow("truncated xlsx") << "truncated.xlsx" << xlsx.left(xlsx.size() / 2) << "повреждён";
        QTest::newRow("random bytes as ods") << "random.ods" << random << "повреждён";
        // The column style written by odsSheet supplies the family name that is changed here. A
        // bare > is allowed in an attribute value, so the attribute itself stays well-formed and
        // its value is what the reader objects to.
        QTest::newRow("ods of an unknown style family")
            << "family.ods" << odsWithContent(path("whole.ods"), "table-column", ">able-column")
            << "повреждён или не является файлом OpenDocument (.ods): в content.xml неизвестное семейство стилей "
               "«>able-column»";
        QTest::newRow("ods without its cells")
            << "nocontent.ods" << odsWithout(path("whole.ods"), "content.xml")
            << "повреждён или не является файлом OpenDocument (.ods): нет части content.xml, в которой хранятся "
               "ячейки";
        QTest::newRow("random bytes as xls") << "random.xls" << random << "повреждён";
        // An empty array that isn't null, so a file of no bytes is written. The null one of the
        // case "missing" writes none.
        QTest::newRow("empty csv") << "empty.csv" << QByteArray("") << "пуст";
        // Lines with nothing but separators count as blank, just like empty ones.
        QTest::newRow("csv of blank lines") << "blank.csv" << QByteArray("\n;;\n\n") << "нет ни одной строки";
    }

    void unreadable()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // Tells an absent file from an empty one; isEmpty() would treat both alike.
        if (!bytes.isNull())
            writeFile(path(name), bytes);
        try {
            ReadSheet(path(name));
            // Reached only when ReadSheet returns without throwing.
            QFAIL("the file was read");
        } catch (const SheetReadError &error) {
            const QString message = QString::fromStdString(error.what());
            // The message must name the file as well as the reason, and is printed in full when
            // either is absent.
            QVERIFY2(message.contains(name) && message.contains(reason), qPrintable(message));
        }
    }

    // Each list passes one limit by a little: it is refused by that limit's reason, before the
    // memory or the time it would take is spent.
    void refusesListsBeyondTheLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The blanks alone exceed 128 MiB, whatever the size of the part they are added to.
        const QByteArray blanks(129 * 1024 * 1024, ' ');
        writeXlsxList(path("strings.xlsx"));
        appendToPart(path("strings.xlsx"), "xl/sharedStrings.xml", blanks);
        QTest::newRow("xlsx part unpacking past 128 MiB")
            << "strings.xlsx"
            << "слишком большой файл: часть xl/sharedStrings.xml распаковывается больше чем в 128 МБ";
        writeOdsList(path("content.ods"));
        appendToPart(path("content.ods"), "content.xml", blanks);
        QTest::newRow("ods part unpacking past 128 MiB")
            << "content.ods"
            << "слишком большой файл: часть content.xml распаковывается больше чем в 128 МБ";
        // Index 200000 is row 200 001. Only two cells are filled, so it is the position that
        // counts against the limit, not the number of values.
        writeXlsxCell(path("far.xlsx"), 200000, 0);
        QTest::newRow("xlsx value in row 200 001") << "far.xlsx"
                                                   << "слишком большой файл: 200 001 строка, допускается 200 000";
        // Index 100 is column 101, one more than allowed.
        writeXlsxCell(path("wide.xlsx"), 1, 100);
        QTest::newRow("xlsx value in column 101") << "wide.xlsx"
                                                  << "слишком широкий список: 101 столбец, допускается 100";
        writeFile(path("rows.csv"), csvOf("Иванов;Петр\n", 200000));
        QTest::newRow("csv of 200 001 lines") << "rows.csv"
                                              << "слишком большой файл: 200 001 строка, допускается 200 000";
        // 40 * 1024 * 1024 line breaks make 41 943 040 lines: the last one ends a line and doesn't
        // begin another. Empty lines count towards the limit.
        writeFile(path("empty lines.csv"), QByteArray(40 * 1024 * 1024, '\n'));
        QTest::newRow("40 MiB of empty lines") << "empty lines.csv"
                                               << "слишком большой файл: 41 943 040 строк, допускается 200 000";
        // Separators stand between fields, so 20 971 520 of them make one field more, 20 971 521.
        writeFile(path("semicolons.csv"), QByteArray(20 * 1024 * 1024, ';'));
        QTest::newRow("20 MiB of semicolons") << "semicolons.csv"
                                              << "слишком широкий список: 20 971 521 столбец, допускается 100";
        // The headings have only two fields. The 100 separators and the name make 101 in the line
        // below, so the width of later lines is checked as well.
        writeFile(path("wide.csv"), csvOf(QByteArray(100, ';') + "Иванов\n", 1));
        QTest::newRow("csv line of 101 fields") << "wide.csv"
                                                << "слишком широкий список: 101 столбец";
        // The filler is ASCII, one byte for each character, so the cell has exactly 10 000 001
        // characters.
        writeFile(path("long.csv"), csvOf("Иванов;" + QByteArray(10000001, 'x') + "\n", 1));
        QTest::newRow("csv cell of 10 000 001 characters")
            << "long.csv"
            << "слишком длинная ячейка: 10 000 001 символ, допускается 10 000 000";
        // Resizing sets the length without writing data, so the file reaches 129 MiB quickly.
        QFile sparse(path("sparse.csv"));
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(129 * 1024 * 1024));
        QTest::newRow("file of 129 MiB") << "sparse.csv"
                                         << "слишком большой файл: 129 МБ, допускается 128 МБ";
    }

    void refusesListsBeyondTheLimits()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        try {
            ReadSheet(path(name));
            QFAIL("the list was read");
        } catch (const SheetReadError &error) {
            const QString message = QString::fromStdString(error.what());
            // Stricter than in unreadable(): the message has to begin with the fixed sentence and
            // the full path. The reason is still only searched for, as some cases give just the
            // start of it.
            QVERIFY2(message.startsWith(QStringLiteral("Файл списка %1 не прочитан: ").arg(path(name)))
                         && message.contains(reason),
                     qPrintable(message));
        }
    }

    // What is not a regular file is refused at once, whatever links lead to it; a link to a list
    // reads the list.
    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: the list is read
        // The folder has a known extension, so it can't be refused for its name, only for what it
        // is.
        QVERIFY(QDir().mkpath(path("folder.xlsx")));
        QTest::newRow("folder") << "folder.xlsx"
                                << "не является обычным файлом: это папка";
        // The link, too, has an extension the reader knows, and leads to a device that exists on
        // Unix systems.
        QVERIFY(QFile::link("/dev/null", path("null.csv")));
        QTest::newRow("link to a device") << "null.csv"
                                          << "не является обычным файлом: это устройство";
        writeFile(path("target.csv"), "Фамилия;Имя\nЁлкина;Анна\n");
        QVERIFY(QFile::link(path("target.csv"), path("link.csv")));
        QTest::newRow("link to a list") << "link.csv"
                                        << "";
    }

    void readsOnlyRegularFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        try {
            const SheetTable table = ReadSheet(path(name));
            // Returning is right only for the cases with an empty reason; for the others it means
            // that the refusal didn't happen.
            QVERIFY2(reason.isEmpty(), "the file was read");
            QCOMPARE(texts(table), (QList<QStringList>{{"Фамилия", "Имя"}, {"Ёлкина", "Анна"}}));
        } catch (const SheetReadError &error) {
            const QString message = QString::fromStdString(error.what());
            // The test for an empty reason is needed because contains() is true for an empty
            // string: without it, an error on the good link would pass.
            QVERIFY2(!reason.isEmpty() && message.contains(path(name)) && message.contains(reason),
                     qPrintable(message));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSheetReader)
#include "test_sheetreader.moc"
