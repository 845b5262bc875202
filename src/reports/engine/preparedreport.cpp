/*
 * Turns the HTML of prepared template pages into paper or files. Page texts are wrapped with the
 * template's head and read by QTextDocument, and from there the paths part. Printing and PDF lay
 * out content and footer separately in the device's resolution and paint sheet by sheet, so the
 * footer returns on each sheet. The other formats take the footer once, after its page's content:
 * as a list of items, as plain text or as one merged HTML text. Output files are built aside and
 * committed as the last step, so an exception on the way skips the commit.
 */
#include "reports/engine/preparedreport.h"

#include "common/files.h"
#include "reports/engine/docxexport.h"
#include "reports/engine/reporterror.h"
#include "reports/engine/sheetexport.h"
#include "reports/engine/zippackage.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QXmlStreamWriter>
#include <utility>

namespace {

// The printed forms are set in Arial 10 pt unless a template says otherwise.
QFont FormFont()
{
    return QFont(QStringLiteral("Arial"), 10);
}

ReportError WriteError(const QString &path, const ReplacementFile &file)
{
    return ReportError(FileNotWrittenText(path, file.FailureReason()));
}

// Both words are valid in the ODT attribute print-orientation and in the CSS @page rule, and both
// places take them from here.
QString CssOrientation(const QPageLayout &layout)
{
    return layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
}

// The temporary file beside the path, open for writing, or the failure to make one.
QIODevice &OpenDevice(ReplacementFile &file, const QString &path)
{
    // The returned reference belongs to the ReplacementFile, so the file must outlive whatever
    // writes through it.
    if (!file.Device().isOpen())
        throw WriteError(path, file);
    return file.Device();
}

void Commit(ReplacementFile &file, const QString &path)
{
    if (!file.Commit())
        throw WriteError(path, file);
}

// The bytes are UTF-8 because Html() declares that charset in the head; the two must change
// together.
void WriteFile(const QString &path, const QString &text)
{
    ReplacementFile file(path);
    OpenDevice(file, path).write(text.toUtf8());
    Commit(file, path);
}

// QString::number ignores the user's locale, so the decimal mark is a point as XML needs: 210
// becomes "210.0mm".
QString Millimetres(qreal value)
{
    return QString::number(value, 'f', 1) + QStringLiteral("mm");
}

// The page of an ODT: Qt's writer leaves it out, so LibreOffice would take its own default paper.
QByteArray OdtPageStyles(const QPageLayout &layout)
{
    // Readers recognise ODF elements by these exact URIs; the prefixes declared below are only
    // shorthand for them.
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
    const QString fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
    // The full rectangle already follows the orientation: landscape A4 gives 297 by 210, so width
    // and height need no swapping here.
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    // Namespaces declared before the first start element are attached to it, so the root carries
    // all three.
    xml.writeNamespace(office, QStringLiteral("office"));
    xml.writeNamespace(style, QStringLiteral("style"));
    xml.writeNamespace(fo, QStringLiteral("fo"));
    xml.writeStartElement(office, QStringLiteral("document-styles"));
    xml.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(office, QStringLiteral("automatic-styles"));
    xml.writeStartElement(style, QStringLiteral("page-layout"));
    xml.writeAttribute(style, QStringLiteral("name"), QStringLiteral("ReportPage"));
    // Attributes written after an empty element still belong to it until the next element starts,
    // so the paper size and margins below all land here.
    xml.writeEmptyElement(style, QStringLiteral("page-layout-properties"));
    xml.writeAttribute(fo, QStringLiteral("page-width"), Millimetres(paper.width()));
    xml.writeAttribute(fo, QStringLiteral("page-height"), Millimetres(paper.height()));
    xml.writeAttribute(style, QStringLiteral("print-orientation"), CssOrientation(layout));
    xml.writeAttribute(fo, QStringLiteral("margin-top"), Millimetres(margins.top()));
    xml.writeAttribute(fo, QStringLiteral("margin-bottom"), Millimetres(margins.bottom()));
    xml.writeAttribute(fo, QStringLiteral("margin-left"), Millimetres(margins.left()));
    xml.writeAttribute(fo, QStringLiteral("margin-right"), Millimetres(margins.right()));
    // Closes page-layout, and the next call closes automatic-styles, so that master-styles becomes
    // their sibling.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(office, QStringLiteral("master-styles"));
    xml.writeEmptyElement(style, QStringLiteral("master-page"));
    xml.writeAttribute(style, QStringLiteral("name"), QStringLiteral("Standard"));
    // This must repeat the name given to the page-layout above; the master page finds its paper
    // and margins through it.
    xml.writeAttribute(style, QStringLiteral("page-layout-name"), QStringLiteral("ReportPage"));
    // Also closes the two elements still open, master-styles and the root.
    xml.writeEndDocument();
    return bytes;
}

// Qt's ODT package with the page styles added to it and to its manifest.
QList<PackageEntry> WithPageStyles(QList<PackageEntry> entries, const QPageLayout &layout)
{
    const QByteArray manifestEnd = "</manifest:manifest>";
    for (PackageEntry &entry : entries) {
        // The replacement text ends with the closing tag it replaces, so the new file-entry
        // becomes the last child and the manifest stays well-formed.
        if (entry.name == QLatin1String("META-INF/manifest.xml") && entry.bytes.contains(manifestEnd))
            entry.bytes.replace(
                manifestEnd, R"(<manifest:file-entry manifest:media-type="text/xml" manifest:full-path="styles.xml"/>)"
                                 + manifestEnd);
    }
    // Appended at the end, so the entries that came from Qt's package keep their places.
    entries.append({QStringLiteral("styles.xml"), OdtPageStyles(layout)});
    return entries;
}

// Layout in the device's own resolution, so that text measures on paper as it is printed.
void LayOut(QTextDocument &document, QPagedPaintDevice &device)
{
    document.documentLayout()->setPaintDevice(&device);
    // The device's page layout already supplies the margins; the document's own default margin
    // would be added to them.
    document.setDocumentMargin(0);
}

// Paints one rectangle of the document with its top left corner at the given point of the sheet.
// With pages 2800 high, the second sheet's area starts at y = 2800 and the painter is moved up by
// 2800, so that strip lands at the top.
void DrawArea(QPainter &painter, QTextDocument &document, const QRectF &area, const QPointF &at)
{
    painter.save();
    painter.translate(at - area.topLeft());
    // Set after the translation, so the clip is in document coordinates like the area itself.
    painter.setClipRect(area);
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout draws every line that touches the clip, and a line moved to the next sheet starts
    // exactly on the sheet's edge: a clip shrunk a little leaves it to its own sheet. Painted under
    // the clip it would not show, but its text would be in the PDF on both sheets.
    constexpr qreal EdgeShrink = 0.5;
    context.clip = area.adjusted(0, EdgeShrink, 0, -EdgeShrink);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

PreparedReport::PreparedReport(QString title, QPageLayout layout, QString style, QList<PreparedPage> pages)
    : m_title(std::move(title)), m_layout(std::move(layout)), m_style(std::move(style)), m_pages(std::move(pages))
{
}

// The footer is measured before the content is laid out, because its height is taken off each
// content page. On a device 3000 high with a footer of 200, content pages are 2800 high, the
// second sheet shows the document from 2800 to 5600, and the footer starts at 2800 on both.
void PreparedReport::Paint(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Не удалось начать печать отчета «%1»").arg(m_title));
    // The device opens with a sheet ready, so newPage() is called before every sheet but the very
    // first, counted across all template pages.
    bool firstSheet = true;
    for (const PreparedPage &page : m_pages) {
        const std::unique_ptr<QTextDocument> content = Document(page.content);
        const std::unique_ptr<QTextDocument> footer = Document(page.footer);
        LayOut(*footer, device);
        // The width has to be set before the size is read, since the height depends on where the
        // lines wrap.
        footer->setTextWidth(device.width());
        // A document without text still has the height of one empty line, so a missing footer is
        // recognised by its HTML and takes no room.
        const qreal footerHeight = page.footer.isEmpty() ? 0 : footer->size().height();
        LayOut(*content, device);
        // Setting a page size makes QTextDocument break its content into pages, which pageCount()
        // below then counts.
        content->setPageSize(QSizeF(device.width(), device.height() - footerHeight));
        for (int sheet = 0; sheet < content->pageCount(); ++sheet) {
            if (!std::exchange(firstSheet, false))
                device.newPage();
            const QRectF area(QPointF(0, sheet * content->pageSize().height()), content->pageSize());
            DrawArea(painter, *content, area, QPointF(0, 0));
            if (footerHeight > 0)
                DrawArea(painter, *footer, QRectF(QPointF(0, 0), footer->size()),
                         QPointF(0, device.height() - footerHeight));
        }
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("Не удалось закончить печать отчета «%1»").arg(m_title));
}

std::unique_ptr<QTextDocument> PreparedReport::PageDocument(qsizetype page) const
{
    // The index is not checked here: it must lie between 0 and PageCount() - 1.
    return Document(m_pages[page].content + m_pages[page].footer);
}

QString PreparedReport::PlainText() const
{
    // A form feed on a line of its own lets a line-oriented reader split the pages without cutting
    // the last line of one page from the first line of the next.
    QString text;
    for (qsizetype page = 0; page < m_pages.size(); ++page) {
        // A text that already ends its line gets no second line end, which would show as an empty
        // line. Pages "a" and "b" give "a", a line end, the form feed, a line end and "b".
        if (page > 0)
            text += text.endsWith(QLatin1Char('\n')) ? QStringLiteral("\f\n") : QStringLiteral("\n\f\n");
        text += PageDocument(page)->toPlainText();
    }
    return text;
}

// The writer paints into a device of the program's own: one it opened itself would say nothing of
// a failed write, and one it could not open would only complain on the console.
void PreparedReport::WritePdf(const QString &path) const
{
    ReplacementFile file(path);
    {
        // The inner block destroys the writer before Commit, so nothing still holds the device
        // when the file is put in place.
        QPdfWriter writer(&OpenDevice(file, path));
        writer.setPageLayout(m_layout);
        // Must be set before Paint, which measures text in these dots: a printable width of 190 mm
        // is about 2244 of them.
        writer.setResolution(300);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Зорива"));
        try {
            Paint(writer);
        } catch (const ReportError &error) {
            // Paint's message names only the report, so it is wrapped in one that names the file
            // too. Leaving by the exception skips Commit.
            throw ReportError(
                FileNotWrittenText(path, QStringLiteral("страницы не нарисованы (%1)").arg(error.Message())));
        }
    }
    Commit(file, path);
}

void PreparedReport::WriteOdt(const QString &path) const
{
    const std::unique_ptr<QTextDocument> document = Document({});
    // MergedHtml() is already a whole HTML text with its head, so it is set directly; passing it
    // to Document() would wrap it a second time. The empty document made above supplies the
    // default font.
    document->setHtml(MergedHtml());
    // The package is built in memory because it has to be unpacked and given its page styles
    // before anything reaches the path.
    QBuffer package;
    package.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&package, "odf");
    if (!writer.write(document.get()))
        throw ReportError(FileNotWrittenText(path, QStringLiteral("не удалось составить документ ODT")));
    WriteZipPackage(path, WithPageStyles(ReadZipPackage(package.data()), m_layout));
}

void PreparedReport::WriteOds(const QString &path) const
{
    WriteOdsWorkbook(path, PageContents(), m_layout);
}

// The leading :: selects the free function of docxexport.h; inside the class the bare name means
// this method.
void PreparedReport::WriteDocx(const QString &path) const
{
    ::WriteDocx(path, PageContents(), m_layout);
}

void PreparedReport::WriteHtml(const QString &path) const
{
    WriteFile(path, MergedHtml());
}

void PreparedReport::WriteText(const QString &path) const
{
    WriteFile(path, PlainText());
}

void PreparedReport::WriteXlsx(const QString &path) const
{
    WriteWorkbook(path, PageContents(), m_layout);
}

void PreparedReport::WriteByExtension(const QString &path) const
{
    using Writer = void (PreparedReport::*)(const QString &) const;
    static const QHash<QString, Writer> writers{
        {QStringLiteral("pdf"), &PreparedReport::WritePdf},   {QStringLiteral("odt"), &PreparedReport::WriteOdt},
        {QStringLiteral("ods"), &PreparedReport::WriteOds},   {QStringLiteral("docx"), &PreparedReport::WriteDocx},
        {QStringLiteral("html"), &PreparedReport::WriteHtml}, {QStringLiteral("txt"), &PreparedReport::WriteText},
        {QStringLiteral("xlsx"), &PreparedReport::WriteXlsx}};
    // Only the part after the last dot counts, in lower case: "form.v2.PDF" gives "pdf". An
    // unknown or missing extension finds no entry, and value() then returns a null pointer.
    const Writer writer = writers.value(QFileInfo(path).suffix().toLower());
    if (!writer)
        throw ReportError(
            QStringLiteral("Отчет нельзя сохранить в файл %1: выберите формат PDF, ODT, ODS, DOCX, HTML, TXT или XLSX")
                .arg(QDir::toNativeSeparators(path)));
    (this->*writer)(path);
}

std::unique_ptr<QTextDocument> PreparedReport::Document(const QString &bodyHtml) const
{
    auto document = std::make_unique<QTextDocument>();
    // Only a fallback: fonts named in the template's styles or in the page's HTML take precedence.
    document->setDefaultFont(FormFont());
    document->setHtml(Html(bodyHtml));
    return document;
}

// The page style follows the template's own head, so on equal terms its rules win. Document()
// leaves it empty, as paper and margins come from the device there.
QString PreparedReport::Html(const QString &bodyHtml, const QString &pageStyle) const
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\" />") + m_style + pageStyle
           + QStringLiteral("</head><body>") + bodyHtml + QStringLiteral("</body></html>");
}

// Each page is read from a fresh document with the footer behind the content, so a footer appears
// once per template page here, not once per sheet.
QList<QList<ContentItem>> PreparedReport::PageContents() const
{
    QList<QList<ContentItem>> pages;
    for (qsizetype page = 0; page < m_pages.size(); ++page)
        pages.append(DocumentContent(*PageDocument(page)));
    return pages;
}

QString PreparedReport::MergedHtml() const
{
    QString body;
    for (const PreparedPage &page : m_pages) {
        const QString html = page.content + page.footer;
        // The first page with any HTML goes in bare, since a break before it would open the output
        // with an empty sheet; later ones are wrapped in a div that forces a new sheet.
        body += body.isEmpty()
                    ? html
                    : QStringLiteral("<div style=\"page-break-before: always\">") + html + QStringLiteral("</div>");
    }
    return QStringLiteral("<!DOCTYPE html>\n")
           + Html(body,
                  QStringLiteral("<style>@page { size: A4 %1; margin: 10mm; }</style>").arg(CssOrientation(m_layout)));
}
