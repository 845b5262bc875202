// The fields are read in place from the file's bytes: both encodings write the delimiters, quotes
// and line ends as ASCII, so only the texts kept are decoded, one cell at a time.
#include "roster/csvsheet.h"
#include "roster/listlimits.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view Bom("\xEF\xBB\xBF");

// Valid UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const uchar lead = uchar(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        if (length == 0 || at + length > text.size())
            return false;
        const uchar second = uchar(text[at + 1]);
        const uchar low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const uchar high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high)
            return false;
        for (size_t next = 2; next < length; ++next)
            if ((uchar(text[at + next]) & 0xC0) != 0x80)
                return false;
        at += length;
    }
    return true;
}

bool EndsLine(char c)
{
    return c == '\n' || c == '\r';
}

char Delimiter(std::string_view text)
{
    static constexpr std::array<char, 3> Candidates{';', ',', '\t'};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && EndsLine(c))
            break;
        for (size_t at = 0; !quoted && at < Candidates.size(); ++at)
            counts[at] += c == Candidates[at];
    }
    return Candidates[size_t(std::max_element(counts.begin(), counts.end()) - counts.begin())];
}

// The fields of the text one by one: a quoted field loses its quotes and has each doubled quote
// made one; whatever follows its closing quote up to the delimiter is kept after it.
class CsvFields {
public:
    CsvFields(std::string_view text, char delimiter) : m_text(text), m_delimiter(delimiter) {}

    // False when the text has no field left.
    bool next()
    {
        if (m_at >= m_text.size() && !m_fieldAhead)
            return false;
        m_field.clear();
        m_fieldAhead = false;
        if (m_endsRecord)
            m_unclosedOn = 0;
        if (m_at < m_text.size() && m_text[m_at] == '"')
            readQuoted();
        readPlain();
        m_endsRecord = m_at >= m_text.size() || EndsLine(m_text[m_at]);
        if (m_at < m_text.size())
            skipSeparator();
        return true;
    }
    std::string_view field() const { return m_field; }
    bool endsRecord() const { return m_endsRecord; }
    // The line where a quote of the record's fields opened and never closed, 0 for none; the
    // record then ends with that line, its fields read as if unquoted.
    qint64 unclosedOn() const { return m_unclosedOn; }

private:
    // A quote that closes on a later line only where a field may end: another quote there opens
    // the field of a later line, and the quote left open is the damage of its own line alone.
    void readQuoted()
    {
        const qint64 openedOn = m_line;
        std::string field;
        bool spansLines = false;
        for (size_t from = m_at + 1;;) {
            const size_t quote = m_text.find('"', from);
            spansLines = spansLines || m_text.substr(from, quote - from).find('\n') != std::string_view::npos;
            if (quote != std::string_view::npos && quote + 1 < m_text.size() && m_text[quote + 1] == '"') {
                field.append(m_text.substr(from, quote - from)).push_back('"');
                from = quote + 2;
                continue;
            }
            if (quote == std::string_view::npos || (spansLines && !endsField(quote + 1))) {
                m_unclosedOn = openedOn;
                return;
            }
            field.append(m_text.substr(from, quote - from));
            countLines(m_text.substr(m_at, quote - m_at));
            m_field = std::move(field);
            m_at = quote + 1;
            return;
        }
    }
    bool endsField(size_t at) const { return at >= m_text.size() || m_text[at] == m_delimiter || EndsLine(m_text[at]); }
    void readPlain()
    {
        size_t end = m_at;
        while (end < m_text.size() && m_text[end] != m_delimiter && !EndsLine(m_text[end]))
            ++end;
        m_field.append(m_text.substr(m_at, end - m_at));
        m_at = end;
    }
    void skipSeparator()
    {
        if (m_text[m_at] == m_delimiter) {
            ++m_at;
            m_fieldAhead = true; // a delimiter at the very end still has an empty field after it
            return;
        }
        m_at += m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n' ? 2 : 1;
        ++m_line;
    }
    void countLines(std::string_view text) { m_line += std::count(text.begin(), text.end(), '\n'); }

    std::string_view m_text;
    char m_delimiter;
    size_t m_at = 0;
    qint64 m_line = 1;
    bool m_fieldAhead = false;
    bool m_endsRecord = false;
    qint64 m_unclosedOn = 0;
    std::string m_field;
};

// Windows-1251 bytes as UTF-8, through a table made once by Qt's decoder.
class Windows1251 {
public:
    Windows1251()
    {
        QStringDecoder decoder("windows-1251");
        for (int byte = 0; byte < 256; ++byte)
            m_utf8[size_t(byte)] = QString(decoder(QByteArray(1, char(byte)))).toStdString();
    }
    const std::string &toUtf8(std::string_view bytes)
    {
        m_text.clear();
        for (const char c : bytes)
            m_text.append(m_utf8[uchar(c)]);
        return m_text;
    }

private:
    std::array<std::string, 256> m_utf8;
    std::string m_text;
};

void CheckShape(std::string_view text, char delimiter)
{
    CsvFields fields(text, delimiter);
    qint64 records = 0, columns = 0, widest = 0;
    while (fields.next()) {
        ++columns;
        if (fields.endsRecord()) {
            ++records;
            widest = std::max(widest, columns);
            columns = 0;
        }
    }
    CheckRowCount(records);
    CheckColumnCount(widest);
}

} // namespace

SheetTable ReadCsvSheet(const QByteArray &bytes)
{
    std::string_view text(bytes.constData(), size_t(bytes.size()));
    const bool bom = text.substr(0, Bom.size()) == Bom;
    if (bom)
        text.remove_prefix(Bom.size());
    const bool utf8 = bom || IsUtf8(text);
    const char delimiter = Delimiter(text);
    CheckShape(text, delimiter);
    Windows1251 windows1251;
    SheetTable table;
    CsvFields fields(text, delimiter);
    qsizetype column = 0;
    while (fields.next()) {
        if (column == 0)
            table.rows.startRow();
        if (!fields.field().empty())
            table.rows.addText(column, utf8 ? fields.field() : windows1251.toUtf8(fields.field()));
        ++column;
        if (fields.endsRecord()) {
            if (fields.unclosedOn() > 0)
                table.damagedRows.insert(table.rows.size() - 1,
                                         QStringLiteral("кавычка, открытая в строке %1, не закрыта")
                                             .arg(GroupedNumber(fields.unclosedOn())));
            table.rows.widenRow(column);
            column = 0;
        }
    }
    return table;
}
