#pragma once
// A report template read into a tree. Templates are well-formed XHTML (entities written as numbers,
// "&#160;"), so the engine finds the elements carrying its data- attributes without an HTML parser of
// its own; what it writes back is the HTML that QTextDocument renders.
#include <QList>
#include <QPair>
#include <QString>

struct TemplateNode {
    enum class Kind {
        Element,
        Text, // text, escaped when written
        Markup, // HTML written as it is: the values filled in, already escaped where they must be
    };

    Kind kind = Kind::Element;
    QString name; // tag of an element
    QString text; // content of a text or markup node
    QList<QPair<QString, QString>> attributes;
    QList<TemplateNode> children;

    static TemplateNode Text(const QString &text) { return {Kind::Text, {}, text, {}, {}}; }
    static TemplateNode Markup(const QString &html) { return {Kind::Markup, {}, html, {}, {}}; }

    bool HasAttribute(const QString &attribute) const;
    QString Attribute(const QString &attribute) const; // empty when absent
    const TemplateNode *Child(const QString &tag) const; // first child element with the tag
};

// The root element of the XHTML text; throws ReportError naming the line of a syntax error.
TemplateNode ParseTemplate(const QString &xhtml, const QString &templateName);

// HTML of the node's content; the engine's own data- attributes are left out.
QString ChildrenHtml(const TemplateNode &node);
QString NodeHtml(const TemplateNode &node);
