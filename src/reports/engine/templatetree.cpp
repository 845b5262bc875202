/*
 * Reads an XHTML template into a tree of nodes and writes such a tree back as HTML. ParseTemplate
 * finds the root and ReadElement builds the tree by calling itself for nested elements. NodeHtml
 * and ChildrenHtml call each other to write it, escaping texts and copying markup unchanged.
 * Syntax errors are kept in the reader during the descent and reported once, at the end of
 * parsing.
 */
#include "reports/engine/templatetree.h"

#include "reports/engine/reporterror.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace {

// These elements are written as one closed tag, so children they might have are not written.
bool IsVoidElement(const QString &tag)
{
    static const QStringList tags{"br", "hr", "img", "meta", "col"};
    return tags.contains(tag, Qt::CaseInsensitive);
}

QString AttributesHtml(const TemplateNode &node)
{
    QString html;
    for (const auto &[name, value] : node.attributes) {
        if (!name.startsWith(QLatin1String("data-")))
            html += QLatin1Char(' ') + name + QLatin1String("=\"") + value.toHtmlEscaped() + QLatin1Char('"');
    }
    return html;
}

// Expects the reader on a start tag and leaves it on the matching end tag. The end tag the loop
// meets is therefore this element's own, since nested ones were consumed by the inner calls. On an
// error the loops end at every level and a partial tree goes back to ParseTemplate, which rejects
// it. Comments are skipped.
TemplateNode ReadElement(QXmlStreamReader &reader)
{
    TemplateNode node;
    node.name = reader.name().toString();
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        node.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    while (reader.readNext() != QXmlStreamReader::EndElement && !reader.hasError()) {
        if (reader.isStartElement())
            node.children.append(ReadElement(reader));
        else if (reader.isCharacters())
            node.children.append(TemplateNode::Text(reader.text().toString()));
    }
    return node;
}

} // namespace

// Tells a mark with an empty value, such as data-page="", from an absent one; Attribute returns an
// empty text for both.
bool TemplateNode::HasAttribute(const QString &attribute) const
{
    return std::any_of(attributes.begin(), attributes.end(), [&](const auto &pair) { return pair.first == attribute; });
}

QString TemplateNode::Attribute(const QString &attribute) const
{
    for (const auto &[name, value] : attributes) {
        if (name == attribute)
            return value;
    }
    return {};
}

// The pointer leads into this node's children and holds only while that list is unchanged.
const TemplateNode *TemplateNode::Child(const QString &tag) const
{
    for (const TemplateNode &child : children) {
        if (child.kind == Kind::Element && child.name == tag)
            return &child;
    }
    return nullptr;
}

TemplateNode ParseTemplate(const QString &xhtml, const QString &templateName)
{
    QXmlStreamReader reader(xhtml);
    TemplateNode root;
    // Skips whatever stands before the root, such as an XML declaration or a DOCTYPE.
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (reader.isStartElement())
        root = ReadElement(reader);
    // An empty name means no root element was found.
    if (reader.hasError() || root.name.isEmpty())
        throw ReportError(QStringLiteral("Ошибка в шаблоне отчета %1, строка %2: %3")
                              .arg(templateName)
                              .arg(reader.lineNumber())
                              .arg(reader.errorString()));
    return root;
}

QString ChildrenHtml(const TemplateNode &node)
{
    QString html;
    for (const TemplateNode &child : node.children)
        html += NodeHtml(child);
    return html;
}

QString NodeHtml(const TemplateNode &node)
{
    // A text "a<b" is written as "a&lt;b", while a markup "<br />" stays a tag. Escaping markup
    // here would escape the filled-in values a second time.
    switch (node.kind) {
    case TemplateNode::Kind::Text:
        return node.text.toHtmlEscaped();
    case TemplateNode::Kind::Markup:
        return node.text;
    case TemplateNode::Kind::Element:
        break;
    }
    const QString open = QLatin1Char('<') + node.name + AttributesHtml(node);
    if (IsVoidElement(node.name))
        return open + QLatin1String(" />");
    return open + QLatin1Char('>') + ChildrenHtml(node) + QLatin1String("</") + node.name + QLatin1Char('>');
}
