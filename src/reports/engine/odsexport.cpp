// The workbook in OpenDocument's ODS, written by libodfgen: this file lays the sheets out through
// its spreadsheet interface and packs the XML streams it hands back.
#include "reports/engine/sheetexport.h"
#include "reports/engine/zippackage.h"

#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QXmlStreamWriter>
#include <libodfgen/libodfgen.hxx>

namespace {

// Sheet columns are given in characters; a character of the default font is about this wide.
constexpr double InchesPerCharacter = 0.075;

// One XML stream of the package, as libodfgen produces it.
class XmlStream : public OdfDocumentHandler {
public:
    XmlStream() : m_writer(&m_bytes) {}

    void startDocument() override { m_writer.writeStartDocument(); }
    void endDocument() override { m_writer.writeEndDocument(); }
    // Passes one element on with its attributes. Entries that hold a child list have no single
    // text value and are left out.
    void startElement(const char *name, const librevenge::RVNGPropertyList &attributes) override
    {
        m_writer.writeStartElement(QString::fromUtf8(name));
        librevenge::RVNGPropertyList::Iter attribute(attributes);
        for (attribute.rewind(); attribute.next();) {
            if (!attribute.child())
                m_writer.writeAttribute(QString::fromUtf8(attribute.key()),
                                        QString::fromUtf8(attribute()->getStr().cstr()));
        }
    }
    // The name is not needed, since the writer closes the element opened last; the calls must
    // therefore be properly nested.
    void endElement(const char *) override { m_writer.writeEndElement(); }
    void characters(const librevenge::RVNGString &text) override
    {
        m_writer.writeCharacters(QString::fromUtf8(text.cstr()));
    }

    // Complete only after endDocument.
    const QByteArray &Bytes() const { return m_bytes; }

private:
    // Must be declared before m_writer, which receives its address in the constructor and appends
    // to it.
    QByteArray m_bytes;
    QXmlStreamWriter m_writer;
};

librevenge::RVNGString Utf8(const QString &text)
{
    return librevenge::RVNGString(text.toUtf8().constData());
}

// Describes the sheet of paper in inches, the unit the property list assumes for a plain double.
// The full rectangle is used because the margins are given separately.
librevenge::RVNGPropertyList PageProperties(const QPageLayout &layout)
{
    const QSizeF paper = layout.fullRect(QPageLayout::Inch).size();
    const QMarginsF margins = layout.margins(QPageLayout::Inch);
    librevenge::RVNGPropertyList page;
    page.insert("fo:page-width", paper.width());
    page.insert("fo:page-height", paper.height());
    page.insert("fo:margin-left", margins.left());
    page.insert("fo:margin-right", margins.right());
    page.insert("fo:margin-top", margins.top());
    page.insert("fo:margin-bottom", margins.bottom());
    page.insert("style:print-orientation", layout.orientation() == QPageLayout::Landscape ? "landscape" : "portrait");
    return page;
}

class OdsSheets {
public:
    explicit OdsSheets(OdsGenerator &generator) : m_generator(generator) {}

    // Writes one prepared page as one sheet. The outer loop opens a row and the inner one consumes
    // its cells, so cells of a row must stand next to each other in the list: rows 0, 0, 2 give
    // row 0 with two cells and row 2 with one. A page without cells becomes a sheet without rows.
    void Write(const QString &name, const SheetPage &page)
    {
        librevenge::RVNGPropertyList sheet;
        sheet.insert("librevenge:sheet-name", Utf8(name));
        sheet.insert("librevenge:columns", Columns(page));
        m_generator.openSheet(sheet);
        for (qsizetype at = 0; at < page.cells.size();) {
            const int row = page.cells[at].row;
            librevenge::RVNGPropertyList rowProperties;
            rowProperties.insert("librevenge:row", row);
            m_generator.openSheetRow(rowProperties);
            for (; at < page.cells.size() && page.cells[at].row == row; ++at)
                WriteCell(page.cells[at]);
            m_generator.closeSheetRow();
        }
        m_generator.closeSheet();
    }

private:
    // Counts the columns up to the right edge of the widest cell, spans included: a cell in column
    // 2 spanning 3 makes 5 columns. The count starts at 1, so an empty page still has a column.
    static librevenge::RVNGPropertyListVector Columns(const SheetPage &page)
    {
        int count = 1;
        for (const PageCell &cell : page.cells)
            count = std::max(count, cell.column + cell.columnSpan);
        librevenge::RVNGPropertyListVector columns;
        for (int column = 0; column < count; ++column) {
            librevenge::RVNGPropertyList properties;
            // A column without a width of its own gets 10 characters, that is 0.75 inch.
            properties.insert("style:column-width", page.widths.value(column, 10) * InchesPerCharacter);
            columns.append(properties);
        }
        return columns;
    }

    void WriteCell(const PageCell &cell)
    {
        librevenge::RVNGPropertyList properties;
        properties.insert("librevenge:column", cell.column);
        // Spans are written only for merged cells; a cell without them covers one column and one
        // row.
        if (cell.columnSpan > 1)
            properties.insert("table:number-columns-spanned", cell.columnSpan);
        if (cell.rowSpan > 1)
            properties.insert("table:number-rows-spanned", cell.rowSpan);
        if (cell.bordered) {
            properties.insert("fo:border", "0.5pt solid #000000");
            properties.insert("fo:wrap-option", "wrap");
            properties.insert("style:vertical-align", "top");
        }
        // A text that reads as a number is stored as a number, so that the spreadsheet can
        // calculate with it; anything else is stored as a string.
        if (const std::optional<double> number = CellNumber(cell.text)) {
            properties.insert("librevenge:value-type", "float");
            // The generic unit keeps the value a bare number; the default would mark it as inches.
            properties.insert("librevenge:value", *number, librevenge::RVNG_GENERIC);
            // NumberStyle may define the style at this point, so it has to run before the cell
            // that names it is opened.
            properties.insert("librevenge:numbering-name", NumberStyle(DecimalPlaces(cell.text)));
        } else {
            properties.insert("librevenge:value-type", "string");
        }
        m_generator.openSheetCell(properties);
        // Each line of the text becomes a paragraph of the cell. Splitting an empty text yields
        // one empty line, so an empty cell still gets one paragraph.
        for (const QString &line : cell.text.split(u'\n')) {
            m_generator.openParagraph({});
            m_generator.openSpan({});
            m_generator.insertText(Utf8(line));
            m_generator.closeSpan();
            m_generator.closeParagraph();
        }
        m_generator.closeSheetCell();
    }

    // Numbers show as many decimals as the form printed.
    librevenge::RVNGString NumberStyle(int decimals)
    {
        const librevenge::RVNGString name(QStringLiteral("Decimals%1").arg(decimals).toUtf8().constData());
        if (!m_numberStyles.contains(decimals)) {
            librevenge::RVNGPropertyList style;
            style.insert("librevenge:name", name);
            style.insert("librevenge:value-type", "number");
            style.insert("number:decimal-places", decimals);
            m_generator.defineSheetNumberingStyle(style);
            m_numberStyles.insert(decimals);
        }
        return name;
    }

    OdsGenerator &m_generator;
    // Decimal counts whose style is already defined, so that each is defined once per workbook.
    QSet<int> m_numberStyles;
};

} // namespace

void WriteOdsWorkbook(const QString &path, const QList<QList<ContentItem>> &pages, const QPageLayout &layout)
{
    // The position in this list ties a stream to its name: streams[i] receives the kind in entry i
    // and is packed under that entry's name.
    const QList<QPair<OdfStreamType, QString>> streamNames{{ODF_CONTENT_XML, QStringLiteral("content.xml")},
                                                           {ODF_STYLES_XML, QStringLiteral("styles.xml")},
                                                           {ODF_META_XML, QStringLiteral("meta.xml")},
                                                           {ODF_MANIFEST_XML, QStringLiteral("META-INF/manifest.xml")}};
    // Sized once and never grown, because the generator keeps pointers to the elements. Declared
    // outside the block so that the streams outlive the generator.
    std::vector<XmlStream> streams(streamNames.size());
    {
        OdsGenerator generator;
        for (qsizetype stream = 0; stream < streamNames.size(); ++stream)
            generator.addDocumentHandler(&streams[size_t(stream)], streamNames[stream].first);
        generator.startDocument({});
        generator.openPageSpan(PageProperties(layout));
        // One object serves all pages, so sheets share the number styles defined so far.
        OdsSheets sheets(generator);
        for (qsizetype page = 0; page < pages.size(); ++page)
            sheets.Write(QStringLiteral("Страница %1").arg(page + 1), LayOutSheet(pages[page]));
        generator.closePageSpan();
        generator.endDocument();
    }
    // An OpenDocument package has its mimetype as the first entry, ahead of the XML streams.
    QList<PackageEntry> entries{{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"}};
    for (qsizetype stream = 0; stream < streamNames.size(); ++stream)
        entries.append({streamNames[stream].second, streams[size_t(stream)].Bytes()});
    WriteZipPackage(path, entries);
}
