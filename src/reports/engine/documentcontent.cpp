/*
 * Flattens a text document into one list of lines and tables, and reads printed numbers back from
 * text. AppendFrame walks the frames in document order, hands tables to TableContent and text
 * blocks to AppendParagraph, and descends into other frames, whose content joins the same list.
 */
#include "reports/engine/documentcontent.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

QString CellText(const QTextTableCell &cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // selectedText() marks block ends with U+2029 and soft breaks with U+2028, so both have to
    // become "\n".
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
    return text.trimmed();
}

ContentTable TableContent(const QTextTable &table)
{
    ContentTable content{table.rows(), table.columns(), table.format().border() > 0, {}, {}};
    for (const QTextLength &width : table.format().columnWidthConstraints())
        content.columnPercents.append(width.type() == QTextLength::PercentageLength ? width.rawValue() : 0);
    for (int row = 0; row < table.rows(); ++row) {
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // cellAt() returns a merged cell for every position it covers: one spanning (0,0) and
            // (0,1) is met twice and taken only at (0,0).
            if (cell.row() == row && cell.column() == column)
                content.cells.append({row, column, cell.rowSpan(), cell.columnSpan(), CellText(cell)});
        }
    }
    return content;
}

void AppendParagraph(QList<ContentItem> &items, const QString &text)
{
    for (QString line : text.split(QChar::LineSeparator)) {
        line = line.replace(QChar::Nbsp, u' ').trimmed();
        if (!line.isEmpty())
            items.append(line);
    }
}

void AppendFrame(QList<ContentItem> &items, QTextFrame *frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        // A table is itself a frame, so it is tested first; otherwise its cells would dissolve
        // into loose lines.
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
            items.append(TableContent(*table));
        else if (it.currentFrame())
            AppendFrame(items, it.currentFrame());
        else
            AppendParagraph(items, it.currentBlock().text());
    }
}

} // namespace

QList<ContentItem> DocumentContent(const QTextDocument &document)
{
    QList<ContentItem> items;
    AppendFrame(items, document.rootFrame());
    return items;
}

std::optional<double> CellNumber(const QString &text)
{
    // "0,5" and "-12.50" match; "05", "1 000" and "5," do not.
    static const QRegularExpression pattern(QStringLiteral("^-?(0|[1-9][0-9]*)([.,][0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QString(text).replace(u',', u'.').toDouble();
}

int DecimalPlaces(const QString &number)
{
    static const QRegularExpression separator(QStringLiteral("[.,]"));
    const qsizetype at = number.indexOf(separator);
    // For "12,50" the separator is at 2, giving 5 - 2 - 1 = 2.
    return at < 0 ? 0 : int(number.size() - at - 1);
}
