#pragma once
// Turns a template tree into the tree of the prepared report: hidden blocks dropped, master rows
// repeated once per record, named cells filled by code, bracket expressions replaced by values.
#include "reports/engine/templatetree.h"

#include <QHash>

class DatasetValues;

// Attributes a template may carry:
//   data-block="Name"     the element is left out when a dataset answers its name with false;
//   data-master="dataset" the element is repeated once per row of the dataset, whose provider is
//                         asked with the row's record number;
//   data-cell="Name"      the element's content is replaced by the text code gave for the name;
//   data-html             values inside carry HTML tags and are not escaped;
//   data-format="%2.2f"   numbers inside are printed in this format.
// Line ends in values break the line, and runs of blanks are kept, as the printed forms show them.
class TemplateExpander {
public:
    TemplateExpander(DatasetValues &values, const QHash<QString, QString> &cells);

    QList<TemplateNode> Expand(const TemplateNode &node);

private:
    struct Context {
        bool html = false;
        QString format;
    };

    void ExpandInto(const TemplateNode &node, const Context &context, QList<TemplateNode> &out);
    TemplateNode ExpandElement(const TemplateNode &node, Context context);
    void ExpandText(const QString &text, const Context &context, QList<TemplateNode> &out);

    DatasetValues &m_values;
    QHash<QString, QString> m_cells; // by name in lower case
};
