/*
 * Writes page content as a DOCX file: a zip package of two fixed parts and a document part
 * generated here. DocumentWriter streams the XML straight into a byte array, page by page, turning
 * each text item into a paragraph and each table into a grid with its merged cells, then closes
 * with the paper size and margins. The elements are written in the order WordprocessingML
 * prescribes, so calls cannot be rearranged freely. WriteDocx packs the parts once the XML is
 * complete.
 */
#include "reports/engine/docxexport.h"

#include "reports/engine/zippackage.h"

#include <QRectF>
#include <QSizeF>
#include <QXmlStreamWriter>

namespace {

const QString WordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// An inch is 1440 twips or 25.4 mm, so an A4 width of 210 mm becomes 11905.5 and is rounded to
// 11906.
constexpr double TwipsPerMillimetre = 1440 / 25.4;

QString Twips(double millimetres)
{
    return QString::number(qRound(millimetres * TwipsPerMillimetre));
}

// The package format requires a content type for every part: the two defaults go by extension, and
// the override singles out the main document from other XML.
const QByteArray ContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>)";

// A reader finds the main document through this relation, so its target must match the part name
// given in WriteDocx.
const QByteArray PackageRelations =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>)";

class DocumentWriter {
public:
    explicit DocumentWriter(QByteArray *bytes) : m_xml(bytes) {}

    void Write(const QList<QList<ContentItem>> &pages, const QPageLayout &layout)
    {
        m_xml.writeStartDocument(QStringLiteral("1.0"), true);
        // Declared before the root element opens, so that the root carries the prefix "w";
        // otherwise the stream writer would make up a prefix of its own.
        m_xml.writeNamespace(WordNamespace, QStringLiteral("w"));
        m_xml.writeStartElement(WordNamespace, QStringLiteral("document"));
        m_xml.writeStartElement(WordNamespace, QStringLiteral("body"));
        for (qsizetype page = 0; page < pages.size(); ++page) {
            // The break goes between pages only: three pages get two breaks, and no blank page
            // follows the last.
            if (page > 0)
                PageBreak();
            for (const ContentItem &item : pages[page]) {
                if (const auto *line = std::get_if<QString>(&item))
                    Paragraph(*line);
                else
                    Table(std::get<ContentTable>(item), layout);
            }
        }
        // The section properties have to be the last child of the body, after all paragraphs and
        // tables.
        Section(layout);
        m_xml.writeEndElement();
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

private:
    void Element(const QString &name, const QList<QPair<QString, QString>> &attributes = {})
    {
        // The tag of an empty element stays open until the next write, which is why attributes can
        // still be added after it.
        m_xml.writeEmptyElement(WordNamespace, name);
        for (const auto &[attribute, value] : attributes)
            m_xml.writeAttribute(WordNamespace, attribute, value);
    }
    void Open(const QString &name) { m_xml.writeStartElement(WordNamespace, name); }
    void Close() { m_xml.writeEndElement(); }

    // The forms are set in Arial 10 pt.
    void Run(const QString &text)
    {
        Open(QStringLiteral("r"));
        Open(QStringLiteral("rPr"));
        Element(QStringLiteral("rFonts"), {{"ascii", "Arial"}, {"hAnsi", "Arial"}, {"cs", "Arial"}});
        // The size is in half-points: 20 is 10 pt.
        Element(QStringLiteral("sz"), {{"val", "20"}});
        Close();
        m_xml.writeStartElement(WordNamespace, QStringLiteral("t"));
        // Without this attribute Word drops spaces at the start and end of the text.
        m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        m_xml.writeCharacters(text);
        Close();
        Close();
    }

    void Paragraph(const QString &text)
    {
        Open(QStringLiteral("p"));
        // Empty text still leaves a paragraph, without a run. An empty table cell depends on this,
        // since a cell must contain at least one paragraph.
        if (!text.isEmpty())
            Run(text);
        Close();
    }

    void PageBreak()
    {
        Open(QStringLiteral("p"));
        Open(QStringLiteral("r"));
        Element(QStringLiteral("br"), {{"type", "page"}});
        Close();
        Close();
    }

    void Table(const ContentTable &table, const QPageLayout &layout)
    {
        const double width = layout.paintRect(QPageLayout::Millimeter).width();
        Open(QStringLiteral("tbl"));
        Open(QStringLiteral("tblPr"));
        // The width is in fiftieths of a percent, so 5000 makes the table fill the full text
        // width.
        Element(QStringLiteral("tblW"), {{"w", "5000"}, {"type", "pct"}});
        if (table.bordered) {
            Open(QStringLiteral("tblBorders"));
            // Border size is in eighths of a point: 4 draws a half-point line. The two inside
            // entries draw the lines between cells.
            for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
                Element(QString::fromLatin1(side),
                        {{"val", "single"}, {"sz", "4"}, {"space", "0"}, {"color", "000000"}});
            Close();
        }
        Close();
        Open(QStringLiteral("tblGrid"));
        for (int column = 0; column < table.columns; ++column) {
            // A column without a share gets an equal part of the width: with four columns and 170
            // mm between the margins that is 25 %, 42.5 mm or 2409 twips. The shares are not
            // scaled to add up to 100.
            const double percent = column < table.columnPercents.size() && table.columnPercents[column] > 0
                                       ? table.columnPercents[column]
                                       : 100.0 / table.columns;
            Element(QStringLiteral("gridCol"), {{"w", Twips(width * percent / 100)}});
        }
        Close();
        for (int row = 0; row < table.rows; ++row)
            TableRow(table, row);
        Close();
    }

    // Word merges across columns with gridSpan and down rows with vMerge: a cell merged from above
    // is written again, empty, as the continuation.
    void TableRow(const ContentTable &table, int row)
    {
        Open(QStringLiteral("tr"));
        for (int column = 0; column < table.columns;) {
            // A position that no cell covers still gets an empty cell, or the cells to its right
            // would shift left.
            const ContentCell *cell = CellCovering(table, row, column);
            if (!cell) {
                TableCell(1, {}, {});
                ++column;
                continue;
            }
            // A cell at row 1 spanning two rows and three columns is written in row 1 as "restart"
            // with its text and in row 2 as "continue" without it, both times three columns wide,
            // so that the two pieces line up.
            const bool starts = cell->row == row;
            const QString merge = cell->rowSpan == 1 ? QString()
                                  : starts           ? QStringLiteral("restart")
                                                     : QStringLiteral("continue");
            TableCell(cell->columnSpan, merge, starts ? cell->text : QString());
            // Jumps past all the columns the cell spans, since gridSpan already accounts for them.
            column = cell->column + cell->columnSpan;
        }
        Close();
    }

    static const ContentCell *CellCovering(const ContentTable &table, int row, int column)
    {
        for (const ContentCell &cell : table.cells) {
            if (row >= cell.row && row < cell.row + cell.rowSpan && column >= cell.column
                && column < cell.column + cell.columnSpan)
                return &cell;
        }
        return nullptr;
    }

    void TableCell(int columnSpan, const QString &verticalMerge, const QString &text)
    {
        Open(QStringLiteral("tc"));
        Open(QStringLiteral("tcPr"));
        // The schema wants gridSpan before vMerge inside the cell properties.
        if (columnSpan > 1)
            Element(QStringLiteral("gridSpan"), {{"val", QString::number(columnSpan)}});
        if (!verticalMerge.isEmpty())
            Element(QStringLiteral("vMerge"), {{"val", verticalMerge}});
        Close();
        // Splitting empty text yields one empty line, so blank and continued cells still receive
        // their required paragraph.
        for (const QString &line : text.split(u'\n'))
            Paragraph(line);
        Close();
    }

    void Section(const QPageLayout &layout)
    {
        // fullRect() already follows the orientation, so landscape A4 gives 297 by 210 mm. Word
        // expects the turned dimensions as well; "orient" alone does not swap them.
        const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        Open(QStringLiteral("sectPr"));
        const bool landscape = layout.orientation() == QPageLayout::Landscape;
        Element(QStringLiteral("pgSz"), {{"w", Twips(paper.width())},
                                         {"h", Twips(paper.height())},
                                         {"orient", landscape ? "landscape" : "portrait"}});
        // The schema requires all seven attributes, so the header, footer and gutter distances are
        // written even though they are zero.
        Element(QStringLiteral("pgMar"), {{"top", Twips(margins.top())},
                                          {"right", Twips(margins.right())},
                                          {"bottom", Twips(margins.bottom())},
                                          {"left", Twips(margins.left())},
                                          {"header", "0"},
                                          {"footer", "0"},
                                          {"gutter", "0"}});
        Close();
    }

    QXmlStreamWriter m_xml;
};

} // namespace

void WriteDocx(const QString &path, const QList<QList<ContentItem>> &pages, const QPageLayout &layout)
{
    QByteArray document;
    // The temporary writer fills the array completely before the next statement reads it for
    // packing.
    DocumentWriter(&document).Write(pages, layout);
    WriteZipPackage(path, {{QStringLiteral("[Content_Types].xml"), ContentTypes},
                           {QStringLiteral("_rels/.rels"), PackageRelations},
                           {QStringLiteral("word/document.xml"), document}});
}
