/*
 * Turns a template and a set of datasets into a report whose pages are finished HTML. The template
 * is parsed into a tree, its page elements are picked out, and each is expanded and split into
 * body and footer text. One expander and one set of dataset values serve all pages, in template
 * order. The tree must stay alive until the last page is done, because pages, head and body are
 * pointers into it.
 */
#include "reports/engine/reportengine.h"

#include "reports/engine/datasetvalues.h"
#include "reports/engine/templateexpander.h"
#include "reports/engine/templatetree.h"

#include <QFile>

namespace {

const QString PageAttribute = QStringLiteral("data-page");
const QString FooterAttribute = QStringLiteral("data-footer");

TemplateNode LoadTemplate(const QString &templateResource)
{
    QFile file(templateResource);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не найден шаблон отчета %1").arg(templateResource));
    return ParseTemplate(QString::fromUtf8(file.readAll()), templateResource);
}

// Looks only at the body's direct children. Once one of them is marked, its unmarked siblings are
// not printed.
QList<const TemplateNode *> PageNodes(const TemplateNode &body)
{
    QList<const TemplateNode *> pages;
    for (const TemplateNode &child : body.children) {
        if (child.HasAttribute(PageAttribute))
            pages.append(&child);
    }
    return pages.isEmpty() ? QList<const TemplateNode *>{&body} : pages;
}

// The page's own tag is dropped and its children written. A hidden page expands to nothing and
// gives an empty PreparedPage; the copies of a page repeated by data-master are joined into one.
PreparedPage PreparePage(const TemplateNode &page, TemplateExpander &expander)
{
    PreparedPage prepared;
    for (const TemplateNode &expanded : expander.Expand(page)) {
        for (const TemplateNode &child : expanded.children)
            (child.HasAttribute(FooterAttribute) ? prepared.footer : prepared.content) += NodeHtml(child);
    }
    return prepared;
}

// A missing head or title gives an empty text, and a title broken over indented lines comes out as
// one line.
QString TitleOf(const TemplateNode *head)
{
    const TemplateNode *title = head ? head->Child(QStringLiteral("title")) : nullptr;
    QString text;
    for (const TemplateNode &child : title ? title->children : QList<TemplateNode>())
        text += child.text;
    return text.simplified();
}

QPageLayout PageLayoutOf(const TemplateNode &root)
{
    const bool landscape = root.Attribute(QStringLiteral("data-orientation")) == u"landscape";
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

} // namespace

PreparedReport ReportEngine::Prepare(const QString &templateResource, const ReportDatasets &datasets,
                                     const QHash<QString, QString> &cells)
{
    const TemplateNode root = LoadTemplate(templateResource);
    const TemplateNode *head = root.Child(QStringLiteral("head"));
    const TemplateNode *body = root.Child(QStringLiteral("body"));
    if (!body)
        throw ReportError(QStringLiteral("В шаблоне отчета %1 нет тела страницы").arg(templateResource));
    DatasetValues values(datasets);
    TemplateExpander expander(values, cells);
    QList<PreparedPage> pages;
    for (const TemplateNode *page : PageNodes(*body))
        pages.append(PreparePage(*page, expander));
    return PreparedReport(TitleOf(head), PageLayoutOf(root), head ? ChildrenHtml(*head) : QString(), pages);
}
