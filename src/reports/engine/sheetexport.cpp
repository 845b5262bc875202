#include "reports/engine/sheetexport.h"

#include "reports/engine/reporterror.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <optional>
#include <xlsxwriter.h>

namespace {

// Widths in characters for a table's columns given in percent of the page.
constexpr double SheetWidthChars = 150;
constexpr uint8_t PaperA4 = 9;
constexpr double MarginInches = 10 / 25.4;

// A number as the forms print it: no leading zero (row numbers like "01" stay texts), a decimal
// comma or point.
std::optional<double> CellNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?(0|[1-9][0-9]*)([.,][0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QString(text).replace(u',', u'.').toDouble();
}

QString CellText(const QTextTableCell &cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
    return text.trimmed();
}

class SheetWriter {
public:
    SheetWriter(lxw_workbook *workbook, lxw_worksheet *sheet) : m_workbook(workbook), m_sheet(sheet) {}

    void WriteFrame(QTextFrame *frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
                WriteTable(*table);
            else if (it.currentFrame())
                WriteFrame(it.currentFrame());
            else
                WriteParagraph(it.currentBlock().text());
        }
    }

private:
    // A line of its own for each line the paragraph breaks into.
    void WriteParagraph(const QString &text)
    {
        for (QString line : text.split(QChar::LineSeparator)) {
            line = line.replace(QChar::Nbsp, u' ').trimmed();
            if (!line.isEmpty())
                worksheet_write_string(m_sheet, m_row++, 0, line.toUtf8().constData(), nullptr);
        }
    }

    void WriteTable(const QTextTable &table)
    {
        const QList<QTextLength> widths = table.format().columnWidthConstraints();
        for (int column = 0; column < widths.size(); ++column) {
            if (widths[column].type() == QTextLength::PercentageLength)
                WidenColumn(column, widths[column].rawValue() / 100 * SheetWidthChars);
        }
        const bool bordered = table.format().border() > 0;
        for (int row = 0; row < table.rows(); ++row) {
            for (int column = 0; column < table.columns(); ++column) {
                const QTextTableCell cell = table.cellAt(row, column);
                if (cell.row() == row && cell.column() == column)
                    WriteCell(m_row + row, cell, bordered);
            }
        }
        m_row += table.rows();
    }

    void WriteCell(lxw_row_t row, const QTextTableCell &cell, bool bordered)
    {
        const auto column = lxw_col_t(cell.column());
        const QString text = CellText(cell);
        const std::optional<double> number = CellNumber(text);
        lxw_format *format = Format(bordered, number ? Decimals(text) : -1);
        if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
            worksheet_merge_range(m_sheet, row, column, row + cell.rowSpan() - 1, column + cell.columnSpan() - 1, "",
                                  format);
        if (number)
            worksheet_write_number(m_sheet, row, column, *number, format);
        else
            worksheet_write_string(m_sheet, row, column, text.toUtf8().constData(), format);
    }

    static int Decimals(const QString &number)
    {
        static const QRegularExpression separator(QStringLiteral("[.,]"));
        const qsizetype at = number.indexOf(separator);
        return at < 0 ? 0 : int(number.size() - at - 1);
    }

    // Texts wrap inside their cell; numbers show as many decimals as the form printed.
    lxw_format *Format(bool bordered, int decimals)
    {
        lxw_format *&format = m_formats[{bordered, decimals}];
        if (!format) {
            format = workbook_add_format(m_workbook);
            format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
            if (bordered)
                format_set_border(format, LXW_BORDER_THIN);
            if (decimals < 0)
                format_set_text_wrap(format);
            else
                format_set_num_format(format, (decimals ? "0." + QByteArray(decimals, '0') : QByteArray("0")).constData());
        }
        return format;
    }

    void WidenColumn(int column, double width)
    {
        double &known = m_widths[column];
        if (width > known) {
            known = width;
            worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
        }
    }

    lxw_workbook *m_workbook;
    lxw_worksheet *m_sheet;
    QHash<QPair<bool, int>, lxw_format *> m_formats;
    QHash<int, double> m_widths;
    lxw_row_t m_row = 0;
};

} // namespace

void WriteWorkbook(const QString &path, const std::vector<std::unique_ptr<QTextDocument>> &pages, bool landscape)
{
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        throw ReportError(QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(path)));
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const QByteArray name = QStringLiteral("Страница %1").arg(page + 1).toUtf8();
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.constData());
        worksheet_set_paper(sheet, PaperA4);
        if (landscape)
            worksheet_set_landscape(sheet);
        worksheet_set_margins(sheet, MarginInches, MarginInches, MarginInches, MarginInches);
        SheetWriter(workbook, sheet).WriteFrame(pages[page]->rootFrame());
    }
    if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("Не удалось записать файл %1: %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}
