#pragma once
// The first sheet of a workbook as the rows of texts a reader sees, read from the file's XML.
#include "testsupport.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace testsupport {

// Each row of sheet1 from the first, each cell's shared string or number as written; the cells a
// row leaves out read as empty texts.
inline QList<QStringList> workbookRows(const QString &path)
{
    QStringList strings;
    QXmlStreamReader shared(zipEntry(path, "xl/sharedStrings.xml"));
    while (!shared.atEnd())
        if (shared.readNext() == QXmlStreamReader::StartElement) {
            if (shared.name() == u"si")
                strings << QString();
            else if (shared.name() == u"t")
                strings.last() += shared.readElementText();
        }
    QList<QStringList> rows;
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    int column = 0;
    bool isString = false;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = sheet.attributes();
        if (sheet.name() == u"row") {
            rows.resize(a.value(QLatin1String("r")).toInt());
        } else if (sheet.name() == u"c") {
            column = 0;
            for (const QChar letter : a.value(QLatin1String("r")))
                if (letter.isLetter())
                    column = column * 26 + (letter.unicode() - u'A' + 1);
            isString = a.value(QLatin1String("t")) == u"s";
        } else if (sheet.name() == u"v") {
            const QString value = sheet.readElementText();
            QStringList &row = rows.last();
            while (row.size() < column)
                row << QString();
            row[column - 1] = isString ? strings.value(value.toInt()) : value;
        }
    }
    return rows;
}

} // namespace testsupport
