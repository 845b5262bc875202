// The report engine: bracket expressions, named cells and blocks, master rows, pages, the preview
// and every file it writes.
#include "reports/engine/reportengine.h"
#include "reports/widgets/previewdialog.h"
#include "testsupport.h"

#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <zip.h>

namespace {

// "Data" answers fixed values and hides mHidden; "Rows" is iterated over three records.
ReportDatasets datasets()
{
    // Keys are held in lower case because the lookup below lowers the requested name first, so
    // "Name", "Count" and "mHidden" all find their entries. "rate" is text with a decimal comma on
    // purpose: the arithmetic row needs it to turn into the number 12.5.
    const QHash<QString, QVariant> data{{"name", QStringLiteral("Иванов")},
                                        {"count", 7},
                                        {"rate", QStringLiteral("12,5")},
                                        {"lines", QStringLiteral("а\r\n  б\rв")},
                                        {"markup", QStringLiteral("<b>жирный</b>")},
                                        {"mhidden", false},
                                        {"mshown", true}};
    // The handler leaves `value` untouched for a name it does not hold, which is how the tests get
    // an unanswered variable. `data` is captured by copy, since the dataset outlives this
    // function.
    ReportDataset values{"Data", [data](const QString &variable, int, QVariant &value) {
                             if (data.contains(variable.toLower()))
                                 value = data.value(variable.toLower());
                         }};
    // Unlike "Data", names are compared exactly here, so a template must write "N", "Label" and
    // "Only" in this very case.
    ReportDataset rows{"Rows",
                       [](const QString &variable, int recordNo, QVariant &value) {
                           // Record numbers start at 0, so N runs 1, 11, 21 and its sum over the
                           // three records is 33, a figure that several tests below look for.
                           if (variable == u"N")
                               value = recordNo * 10 + 1;
                           else if (variable == u"Label")
                               value = QStringLiteral("строка %1").arg(recordNo);
                           else if (variable == u"Only" && recordNo == 1)
                               value = 5;
                       },
                       3};
    return {values, rows};
}

// Non-empty lines of each page, trimmed.
QList<QStringList> pageLines(const QString &plainText)
{
    // A page without text still gives an empty list, so the number of lists is the number of form
    // feeds plus one, and a lost or doubled page break changes the result.
    QList<QStringList> pages;
    for (const QString &page : plainText.split(QLatin1Char('\f'))) {
        QStringList lines;
        for (const QString &line : page.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
        }
        pages.append(lines);
    }
    return pages;
}

// The names differ in case from those they must match: the master row says "ROWS" for the dataset
// "Rows", and the cell "Filled" is given as "FILLED". The order of the parts matters to the
// workbook test: three paragraphs, a heading row, three records and the total put that total into
// row 8.
const char *const StructureTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<html data-orientation="landscape">
<head><title>Проба</title></head>
<body>
<div data-page="">
<p data-block="mHidden">скрыт</p><p data-block="mShown">виден</p><p data-block="mUnanswered">без ответа</p>
<p>Ячейки: <span data-cell="Filled">шаблон</span>, <span data-cell="Untouched">как в шаблоне</span></p>
<table border="1">
<tr><td>№</td><td>Строка</td></tr>
<tr data-master="ROWS"><td>[rows."N"]</td><td>[rows."Label"]</td></tr>
<tr><td>Итого</td><td>[SUM(&lt;rows."N">)]</td></tr>
</table>
<div data-footer=""><p>подпись</p></div>
</div>
<div data-page=""><p>Вторая страница</p></div>
</body>
</html>)";

} // namespace

// One object runs all the tests, so the files of every test share m_dir until the end. A test that
// writes under a name already used replaces the earlier file, as both tests with "long.html" do.
class TestReportEngine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the full path so that the call can stand directly as the argument of Prepare. The
    // text is written as UTF-8, which is what the XML heading of StructureTemplate declares.
    QString templateFile(const QString &name, const QString &text)
    {
        const QString path = m_dir.filePath(name);
        testsupport::writeFile(path, text.toUtf8());
        return path;
    }

    // A value is passed for one of the two named cells. The other, "Untouched", has none and must
    // keep the words of the template.
    PreparedReport structureReport()
    {
        return ReportEngine::Prepare(templateFile("structure.html", StructureTemplate), datasets(),
                                     {{"FILLED", QStringLiteral("из кода")}});
    }

private slots:
    // Runs before the first test and its data rows. The expected texts "1,5" and "21,21" and the
    // short date depend on the Russian locale; under another default they would be printed with a
    // point or in another order.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // In each row `body` becomes the content of a one-page template and `printed` is its complete
    // plain text, so a stray blank or line end fails the row too.
    void expressions_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("printed");
        QTest::newRow("value, dataset in another case") << R"(<p>[data."Name"]</p>)"
                                                        << "Иванов";
        // The round brackets mark the place of the value: an unanswered variable prints as
        // nothing, without an error and without its square brackets remaining.
        QTest::newRow("unknown variable") << R"(<p>(([Data."Nobody"]))</p>)"
                                          << "(())";
        QTest::newRow("unknown dataset") << R"(<p>(([nodata."Name"]))</p>)"
                                         << "(())";
        QTest::newRow("date") << "<p>[Date]</p>" << QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        // With Count 7 and Rate "12,5" the results are 7 * 2 + 1 = 15, 12.5 * 2 = 25 and -(1 - 4)
        // / 2 = 1.5. They cover precedence, a number given as text, unary minus and a result that
        // is not whole.
        QTest::newRow("arithmetic") << R"(<p>[Data."Count" * 2 + 1] [Data."Rate" * 2] [-(1 - 4) / 2]</p>)"
                                    << "15 25 1,5";
        // The sum stands outside any master row and still goes over all records of the dataset: 1
        // + 11 + 21 = 33. The variable is in angle brackets here, with the opening one escaped
        // because the template is XML.
        QTest::newRow("sum over the master rows") << R"(<p>[SUM(&lt;rows."N">)]</p>)"
                                                  << "33";
        // Records 0 and 2 leave "Only" unanswered and must add nothing to the sum, rather than
        // fail it.
        QTest::newRow("sum of a value some rows lack") << R"(<p>[SUM(rows."Only")]</p>)"
                                                       << "5";
        // The sum is 33, not 0, so the third argument is taken: 7 * 100 / 33 = 21.2121..., which
        // the format of the paragraph cuts to two decimals with the comma of the locale.
        QTest::newRow("iif with format")
            << R"(<p data-format="%2.2f">[IIF(SUM(rows."N") = 0, 0, &lt;Data."Count"> * 100 / SUM(rows."N"))]</p>)"
            << "21,21";
        // Count is 7, so the condition 7 >= 10 is false and the second text is printed. One text
        // is in single quotes and the other in double ones, as both forms must be read.
        QTest::newRow("iif with texts") << R"(<p>[IIF(Data."Count" >= 10, 'много', "мало")]</p>)"
                                        << "мало";
        // The value holds "\r\n" and a lone "\r"; both come out as one "\n". The two blanks before
        // the second letter must survive, although HTML would normally collapse them.
        QTest::newRow("line ends and blanks kept") << R"(<p>[Data."Lines"]</p>)"
                                                   << "а\n  б\nв";
        // Without data-html a value is plain text: its tags are printed as characters and make
        // nothing bold.
        QTest::newRow("tags escaped") << R"(<p>[Data."Markup"]</p>)"
                                      << "<b>жирный</b>";
        // The same value under data-html is taken as markup, so the plain text holds the word
        // without its tags.
        QTest::newRow("tags rendered") << R"(<p data-html="">[Data."Markup"]</p>)"
                                       << "жирный";
        // An opening bracket that is not closed is ordinary text. It must not be treated as a
        // malformed expression, which would throw.
        QTest::newRow("brackets without expression") << "<p>[ не закрыта</p>"
                                                     << "[ не закрыта";
    }
    void expressions()
    {
        QFETCH(QString, body);
        QFETCH(QString, printed);
        const QString path = templateFile("expression.html", "<html><body>" + body + "</body></html>");
        QCOMPARE(ReportEngine::Prepare(path, datasets()).PlainText(), printed);
    }

    // Each row breaks a different stage: an operator without its right operand, a function the
    // engine does not know, a paragraph left open so that the XML is not well formed, and a
    // document without a body.
    void malformedTemplatesThrow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("expression") << "<html><body><p>[1 +]</p></body></html>";
        QTest::newRow("function") << "<html><body><p>[AVG(1)]</p></body></html>";
        QTest::newRow("xml") << "<html><body><p>не закрыт</body></html>";
        QTest::newRow("no body") << "<html></html>";
    }
    void malformedTemplatesThrow()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportEngine::Prepare(templateFile("bad.html", text), datasets()));
        // A template file that does not exist must give the same exception type as a malformed
        // one, so callers need a single handler.
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportEngine::Prepare(m_dir.filePath("missing.html"), datasets()));
    }

    void cellsBlocksMasterRowsAndPages()
    {
        const PreparedReport report = structureReport();
        QCOMPARE(report.Title(), "Проба");
        QCOMPARE(report.PageLayout().orientation(), QPageLayout::Landscape);
        // The template names no margins, so these 10 mm are the engine's default. The DOCX and ODT
        // tests look for the same margins in their own units.
        QCOMPARE(report.PageLayout().margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
        // "скрыт" is missing because mHidden answers false, while a block whose variable has no
        // answer stays. The master row appears once per record, from "строка 0" to "строка 2", and
        // the footer text comes last on its page.
        const QList<QStringList> expected{{"виден", "без ответа", "Ячейки: из кода, как в шаблоне", "№", "Строка", "1",
                                           "строка 0", "11", "строка 1", "21", "строка 2", "Итого", "33", "подпись"},
                                          {"Вторая страница"}};
        QCOMPARE(pageLines(report.PlainText()), expected);
    }

    void textPagesSeparatedByAFormFeedLine_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<QStringList>>("pages");
        QTest::newRow("two pages")
            << R"(<div data-page=""><p>(человек)</p></div><div data-page=""><p>3. Структура</p></div>)"
            << QList<QStringList>{{"(человек)"}, {"3. Структура"}};
        // The empty last paragraph yields an empty line just before the page break. It must
        // neither join the form feed to other text nor count as a page.
        QTest::newRow("a page ending with an empty line")
            << R"(<div data-page=""><p>первая</p><p></p></div><div data-page=""><p>вторая</p></div>)"
            << QList<QStringList>{{"первая"}, {"вторая"}};
        QTest::newRow("three pages, a table on the first")
            << R"(<div data-page=""><table><tr><td>а</td><td>б</td></tr></table></div>)"
               R"(<div data-page=""><p>вторая</p></div><div data-page=""><p>третья</p></div>)"
            << QList<QStringList>{{"а", "б"}, {"вторая"}, {"третья"}};
    }
    void textPagesSeparatedByAFormFeedLine()
    {
        QFETCH(QString, body);
        QFETCH(QList<QStringList>, pages);
        const QString path = m_dir.filePath("pages.txt");
        ReportEngine::Prepare(templateFile("pages.html", "<html><body>" + body + "</body></html>"), datasets())
            .WriteByExtension(path);
        const QStringList lines = QString::fromUtf8(testsupport::readFile(path)).split(QLatin1Char('\n'));
        // A form feed may stand only as a line of its own. A page's text on the same line, before
        // or after it, fails here and the message shows that line.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1Char('\f')) || line == QLatin1String("\f"), qPrintable(line));
        // Breaks separate pages and do not end them: three pages give two form feed lines, with
        // none after the last page.
        QCOMPARE(lines.count(QStringLiteral("\f")), pages.size() - 1);
        QCOMPARE(pageLines(lines.join(QLatin1Char('\n'))), pages);
    }

    void eachWriterWritesItsFile()
    {
        const PreparedReport report = structureReport();
        // All formats are written from one const report, so a writer that changed the shared
        // document would spoil the files written after it.
        for (const char *extension : {"pdf", "odt", "ods", "docx", "html", "txt", "xlsx"})
            report.WriteByExtension(m_dir.filePath(QStringLiteral("report.") + extension));

        const QByteArray pdf = testsupport::readFile(m_dir.filePath("report.pdf"));
        QVERIFY(pdf.startsWith("%PDF"));
        // The word boundary keeps "/Type /Pages", the node of the page tree, out of the count.
        // Latin-1 turns every byte into one character, so the binary parts of the file cannot
        // break the decoding.
        QCOMPARE(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page\\b")), 2);
        QCOMPARE(QString::fromUtf8(testsupport::readFile(m_dir.filePath("report.txt"))), report.PlainText());
        const QString html = QString::fromUtf8(testsupport::readFile(m_dir.filePath("report.html")));
        QVERIFY(html.contains("size: A4 landscape"));
        QVERIFY(html.contains("<div style=\"page-break-before: always\"><p>Вторая страница</p></div>"));
        const QString odt = QString::fromUtf8(testsupport::zipEntry(m_dir.filePath("report.odt"), "content.xml"));
        QVERIFY(odt.contains("строка 2") && odt.contains("Вторая страница") && odt.contains("break-before=\"page\""));

        const QString xlsx = m_dir.filePath("report.xlsx");
        const QString firstSheet = QString::fromUtf8(testsupport::zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
        // The paragraphs take rows 1 to 3, the table headings row 4 and the records rows 5 to 7,
        // so the total is in B8. The pattern allows a style but no type attribute, so a 33 stored
        // as text would not match.
        QVERIFY2(QRegularExpression(R"(<c r="B8"( s="\d+")?><v>33</v></c>)").match(firstSheet).hasMatch(),
                 qPrintable(firstSheet));
        // The N of the first record, also required to be a number cell.
        QVERIFY(QRegularExpression(R"(<c r="A5"( s="\d+")?><v>1</v></c>)").match(firstSheet).hasMatch());
        QVERIFY(QString::fromUtf8(testsupport::zipEntry(xlsx, "xl/sharedStrings.xml")).contains("Итого"));
        // Every report page becomes a sheet of its own; the second one must exist.
        QVERIFY(!testsupport::zipEntry(xlsx, "xl/worksheets/sheet2.xml").isEmpty());

        const QString ods = m_dir.filePath("report.ods");
        QCOMPARE(testsupport::zipEntry(ods, "mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
        const QString sheets = QString::fromUtf8(testsupport::zipEntry(ods, "content.xml"));
        // office:value carries the number itself. A cell with 33 merely as displayed text would
        // lack the attribute.
        QVERIFY2(QRegularExpression(R"(<table:table-cell[^>]*office:value="33"[^>]*>)").match(sheets).hasMatch(),
                 qPrintable(sheets));
        QVERIFY(sheets.contains("строка 2") && sheets.contains("Вторая страница"));
        QVERIFY(sheets.contains("table:name=\"Страница 2\""));
        QVERIFY(QString::fromUtf8(testsupport::zipEntry(ods, "META-INF/manifest.xml")).contains("content.xml"));

        const QString docx =
            QString::fromUtf8(testsupport::zipEntry(m_dir.filePath("report.docx"), "word/document.xml"));
        QVERIFY2(docx.contains("<w:t xml:space=\"preserve\">строка 2</w:t>"), qPrintable(docx));
        QVERIFY(docx.contains("Вторая страница") && docx.contains("<w:br w:type=\"page\"/>"));
        // Word counts in twentieths of a point: A4 is 11906 by 16838, swapped here for landscape,
        // and the 10 mm margins come to 567.
        QVERIFY(docx.contains(R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>)"));
        QVERIFY(docx.contains(R"(w:top="567" w:right="567" w:bottom="567" w:left="567")"));
    }

    // LibreOffice takes the paper of an ODT from its styles; without them a landscape form opens
    // on its default portrait paper.
    void odtCarriesPaperAndMargins_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QString>("properties");
        // The two literals join into one string, and the blank at the end of the first separates
        // the attributes. Their order is part of the expectation, because the test compares the
        // element as text.
        QTest::newRow("portrait")
            << "portrait"
            << R"(fo:page-width="210.0mm" fo:page-height="297.0mm" style:print-orientation="portrait" )"
               R"(fo:margin-top="10.0mm" fo:margin-bottom="10.0mm" fo:margin-left="10.0mm" fo:margin-right="10.0mm")";
        QTest::newRow("landscape")
            << "landscape"
            << R"(fo:page-width="297.0mm" fo:page-height="210.0mm" style:print-orientation="landscape" )"
               R"(fo:margin-top="10.0mm" fo:margin-bottom="10.0mm" fo:margin-left="10.0mm" fo:margin-right="10.0mm")";
    }
    void odtCarriesPaperAndMargins()
    {
        QFETCH(QString, orientation);
        QFETCH(QString, properties);
        const QString path = templateFile("paper.html", "<html data-orientation=\"" + orientation
                                                            + "\"><body><p>лист</p></body></html>");
        const QString odt = m_dir.filePath("paper.odt");
        ReportEngine::Prepare(path, datasets()).WriteOdt(odt);
        QCOMPARE(testsupport::zipEntry(odt, "mimetype"), "application/vnd.oasis.opendocument.text");
        const QString styles = QString::fromUtf8(testsupport::zipEntry(odt, "styles.xml"));
        // The comparison spans the element from its name to "/>", so an additional or reordered
        // attribute fails it as well.
        QVERIFY2(styles.contains("<style:page-layout-properties " + properties + "/>"), qPrintable(styles));
        // The layout takes effect only through a master page that refers to it by name; a layout
        // without this link would leave the paper unset.
        QVERIFY(styles.contains(R"(<style:master-page style:name="Standard" style:page-layout-name="ReportPage"/>)"));
        // A package part has to be listed in the manifest, so the styles are checked there as well
        // as in their own file.
        QVERIFY(QString::fromUtf8(testsupport::zipEntry(odt, "META-INF/manifest.xml"))
                    .contains("manifest:full-path=\"styles.xml\""));
        QVERIFY(QString::fromUtf8(testsupport::zipEntry(odt, "content.xml")).contains("лист"));
    }

    // A line that a page break cuts is printed whole on one sheet only; so each of the numbered lines
    // is found exactly once in the PDF's text, lines in paragraphs and in table cells alike.
    void pdfLineCutByPageBreakPrintedOnce_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("body");
        QString paragraphs, rows;
        for (int n = 1; n <= 140; ++n) {
            paragraphs += QStringLiteral("<p style=\"font-size: %1pt\">строка %2</p>").arg(9 + n % 5).arg(n);
            // Every third row has three lines in its second cell, which makes it taller than its
            // neighbours and more likely to meet a page break.
            rows += QStringLiteral("<tr><td>строка %1</td><td>%2</td></tr>")
                        .arg(n)
                        .arg(n % 3 ? QString() : "а<br/>б<br/>в");
        }
        QTest::newRow("paragraphs") << "строка" << paragraphs;
        QTest::newRow("table rows") << "строка"
                                    << "<table border=\"1\">" + rows + "</table>";
    }
    void pdfLineCutByPageBreakPrintedOnce()
    {
        QFETCH(QString, line);
        QFETCH(QString, body);
        const QString path =
            templateFile("long.html", "<html><body><div data-page=\"\">" + body
                                          + "<div data-footer=\"\"><p>подпись</p></div></div></body></html>");
        const QString pdf = m_dir.filePath("long.pdf");
        ReportEngine::Prepare(path, datasets()).WritePdf(pdf);
        const QString text = testsupport::pdfText(pdf);
        // Guards the test itself: were the text to fit on one page, no line would be cut and the
        // counts below would prove nothing.
        QVERIFY(text.count(QLatin1Char('\f')) >= 2);
        QStringList found;
        for (const QString &printed : text.split(QRegularExpression("[\n\f]"))) {
            // Leaves out the footer and the second table column, which are printed among the
            // numbered lines.
            if (printed.trimmed().startsWith(line))
                found.append(printed.trimmed());
        }
        // The two checks work together: 140 lines found shows that none is lost or repeated on
        // balance, and no duplicates shows that one lost line is not hidden by another printed
        // twice.
        QCOMPARE(found.size(), 140);
        QCOMPARE(found.removeDuplicates(), 0);
    }

    // A cell libxlsxwriter refuses (a text longer than a cell holds) fails the workbook with its
    // reason instead of leaving the cell out; the older file stays.
    void refusedCellFailsTheWorkbook()
    {
        // 40000 characters exceed the 32767 that an Excel cell can hold, which makes the library
        // refuse this cell.
        const QString path =
            templateFile("long.html", "<html><body><table border=\"1\"><tr><td>" + QString(40000, QChar(u'ж'))
                                          + "</td></tr></table></body></html>");
        const QString xlsx = m_dir.filePath("long.xlsx");
        testsupport::writeFile(xlsx, "older workbook");
        try {
            ReportEngine::Prepare(path, datasets()).WriteXlsx(xlsx);
            QFAIL("no error");
        } catch (const ReportError &error) {
            // The message must name the target file and the position of the cell, counted from 1.
            // The library's own reason follows the bracket and is not compared, since its wording
            // is not the engine's.
            QVERIFY2(error.Message().startsWith("Не удалось записать файл " + xlsx
                                                + ": Книга Excel не записана: ячейка 1 строки 1 ("),
                     qPrintable(error.Message()));
        }
        QCOMPARE(testsupport::readFile(xlsx), QByteArray("older workbook"));
        // The pattern has a wildcard on both sides and hidden files are included, so a temporary
        // file left beside the workbook under a related name would show up in the list.
        QCOMPARE(QDir(m_dir.path()).entryList({"*long.xlsx*"}, QDir::Files | QDir::Hidden), QStringList{"long.xlsx"});
    }

    void otherExtensionIsRefused()
    {
        try {
            // ".doc" is the start of the supported ".docx", so the extension has to be matched as
            // a whole.
            structureReport().WriteByExtension(m_dir.filePath("report.doc"));
            QFAIL("no error");
        } catch (const ReportError &error) {
            QVERIFY(error.Message().contains("PDF, ODT, ODS, DOCX, HTML, TXT или XLSX"));
        }
        QVERIFY(!QFile::exists(m_dir.filePath("report.doc")));
    }

    void previewShowsEveryPage()
    {
        PreviewDialog dialog(structureReport(), {m_dir.path(), [](const QString &, bool, const QString &) {}});
        dialog.show();
        // The page count belongs to the last generated preview, so the preview is brought up to
        // date before it is read.
        dialog.Preview()->updatePreview();
        QCOMPARE(dialog.Preview()->pageCount(), 2);
        QCOMPARE(dialog.windowTitle(), "Проба");
    }
};

// The preview dialog is a widget and needs a full QApplication, which this macro creates.
QTEST_MAIN(TestReportEngine)
#include "test_reportengine.moc"
