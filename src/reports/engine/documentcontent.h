#pragma once
// What the file writers that do not draw (workbooks, DOCX) read of a prepared page: its lines of
// text and its tables, in order, without fonts. A table keeps its grid, its merged cells and the
// widths its columns were given.
#include <QList>
#include <QString>
#include <optional>
#include <variant>

class QTextDocument;

struct ContentCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    QString text; // lines of the cell separated by "\n"
};

struct ContentTable {
    int rows = 0;
    int columns = 0;
    bool bordered = false;
    QList<double> columnPercents; // share of the page's width, 0 where the template gave none
    QList<ContentCell> cells; // each merged cell once, at its top-left position
};

// A line of a paragraph (never empty) or a table.
using ContentItem = std::variant<QString, ContentTable>;

QList<ContentItem> DocumentContent(const QTextDocument &document);

// A number as the forms print it: no leading zero (row numbers like "01" stay texts), a decimal
// comma or point; none for any other text.
std::optional<double> CellNumber(const QString &text);
// The number of digits after the decimal separator of a printed number.
int DecimalPlaces(const QString &number);
