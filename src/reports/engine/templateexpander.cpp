/*
 * Walks a template tree depth first and builds a new tree with the values filled in. Elements are
 * dropped, repeated or copied according to their attributes, and texts are cut at their bracket
 * expressions into plain text and ready markup. The current record of each dataset is kept in the
 * shared DatasetValues: a master loop sets it before expanding a row, and the expressions inside
 * read it from there. Escaping and number format travel down the tree in Context.
 */
#include "reports/engine/templateexpander.h"

#include "reports/engine/datasetvalues.h"
#include "reports/engine/expression.h"

namespace {

const QString BlockAttribute = QStringLiteral("data-block");
const QString MasterAttribute = QStringLiteral("data-master");
const QString CellAttribute = QStringLiteral("data-cell");
const QString HtmlAttribute = QStringLiteral("data-html");
const QString FormatAttribute = QStringLiteral("data-format");

// Index of the bracket closing the expression opened at `open`, skipping quoted texts; -1 when none.
qsizetype ClosingBracket(const QString &text, qsizetype open)
{
    QChar quote;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes only the same kind of quote ends the text, so the first "]" in ["a]b"] is
        // passed over.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u']') {
            // Opening brackets are not counted, so one bracket expression cannot hold another.
            return i;
        }
    }
    return -1;
}

// HTML collapses blanks and ignores line ends; the values of the forms rely on both. A line end
// closing a value is dropped: it would only add an empty line, and on a full page an empty sheet.
QString ValueMarkup(const QString &value, bool html)
{
    QString text = html ? value : value.toHtmlEscaped();
    // The pair is replaced first; otherwise one Windows line end would turn into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            // The first blank of a run inside a line stays ordinary, so the line can still wrap
            // there. Of three blanks between two words the second and third become no-break
            // spaces; the third is caught because the one before it has already been replaced.
            if (line[i] == u' ' && (i == 0 || line[i - 1] == u' ' || line[i - 1] == QChar::Nbsp))
                line[i] = QChar::Nbsp;
        }
    }
    return lines.join(QLatin1String("<br />"));
}

} // namespace

TemplateExpander::TemplateExpander(DatasetValues &values, const QHash<QString, QString> &cells) : m_values(values)
{
    for (auto it = cells.begin(); it != cells.end(); ++it)
        m_cells.insert(it.key().toLower(), it.value());
}

QList<TemplateNode> TemplateExpander::Expand(const TemplateNode &node)
{
    QList<TemplateNode> out;
    ExpandInto(node, {}, out);
    return out;
}

// The block test comes before the master loop, so a hidden element asks for no rows. A dataset
// without rows leaves no copy of the element.
void TemplateExpander::ExpandInto(const TemplateNode &node, const Context &context, QList<TemplateNode> &out)
{
    if (node.kind == TemplateNode::Kind::Text) {
        ExpandText(node.text, context, out);
        return;
    }
    if (node.HasAttribute(BlockAttribute) && !m_values.BlockVisible(node.Attribute(BlockAttribute)))
        return;
    if (!node.HasAttribute(MasterAttribute)) {
        out.append(ExpandElement(node, context));
        return;
    }
    const QString dataset = node.Attribute(MasterAttribute);
    for (int row = 0; row < m_values.RowCount(dataset); ++row) {
        m_values.SetRecord(dataset, row);
        out.append(ExpandElement(node, context));
    }
    // Expressions after the repeated element read the first record again, not the last one
    // printed.
    m_values.SetRecord(dataset, 0);
}

// The context is taken by value, so a change reaches this element's descendants but not its
// siblings. An inner data-format replaces the outer one, while data-html cannot be switched off
// further down.
TemplateNode TemplateExpander::ExpandElement(const TemplateNode &node, Context context)
{
    TemplateNode element = node;
    element.children.clear();
    context.html = context.html || node.HasAttribute(HtmlAttribute);
    if (node.HasAttribute(FormatAttribute))
        context.format = node.Attribute(FormatAttribute);
    if (node.HasAttribute(CellAttribute)) {
        // A cell given by code replaces the children without evaluating their expressions, and its
        // text is escaped even under data-html. When code gave nothing for the name, the
        // template's own content is expanded as usual.
        const auto cell = m_cells.constFind(node.Attribute(CellAttribute).toLower());
        if (cell != m_cells.constEnd()) {
            element.children.append(TemplateNode::Markup(ValueMarkup(*cell, false)));
            return element;
        }
    }
    for (const TemplateNode &child : node.children)
        ExpandInto(child, context, element.children);
    return element;
}

// "No [Num], page" becomes the text "No ", the value as markup and the text ", page". `done` is
// the end of the part already written. A bracket that is never closed ends the search, and the
// rest is printed as it stands.
void TemplateExpander::ExpandText(const QString &text, const Context &context, QList<TemplateNode> &out)
{
    qsizetype done = 0;
    for (qsizetype open = text.indexOf(u'['); open >= 0; open = text.indexOf(u'[', done)) {
        const qsizetype close = ClosingBracket(text, open);
        if (close < 0)
            break;
        if (open > done)
            out.append(TemplateNode::Text(text.mid(done, open - done)));
        const QVariant value = EvaluateExpression(text.mid(open + 1, close - open - 1), m_values);
        out.append(TemplateNode::Markup(ValueMarkup(ValueText(value, context.format), context.html)));
        done = close + 1;
    }
    if (done < text.size())
        out.append(TemplateNode::Text(text.mid(done)));
}
