/*
 * Turns the bytes of a CSV list into a SheetTable. The bytes are first brought to UTF-8, then to
 * LF line ends, and only then is the delimiter guessed, since the guess stops at the first LF
 * outside quotes. The liborcus parser then runs over that text and hands each cell to
 * RowCollector, which fills the table.
 */
#include "roster/csvsheet.h"

#include <QStringDecoder>

#include <orcus/csv_parser.hpp>

#include <array>

namespace {

QByteArray Utf8Text(const QByteArray &bytes)
{
    static const QByteArray Bom("\xEF\xBB\xBF");
    // After a byte-order mark the rest is taken as UTF-8 without being checked.
    if (bytes.startsWith(Bom))
        return bytes.mid(Bom.size());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes); // decoding tells whether the bytes are valid UTF-8
    if (!utf8.hasError())
        return bytes;
    QStringDecoder windows1251("windows-1251");
    return QString(windows1251(bytes)).toUtf8();
}

// liborcus ends a row only at LF: Windows' CR LF and old Macs' CR become LF.
QByteArray WithLineFeeds(QByteArray text)
{
    // CR LF must go first: replacing CR alone beforehand would turn each CR LF into two LFs and
    // add an empty row.
    return text.replace("\r\n", "\n").replace('\r', '\n');
}

char Delimiter(const QByteArray &text)
{
    static constexpr std::array<char, 3> Candidates{';', ',', '\t'};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (const char c : text) {
        // A doubled quote inside a quoted field flips the state twice and so leaves it unchanged.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\n')
            break;
        for (size_t at = 0; !quoted && at < Candidates.size(); ++at)
            counts[at] += c == Candidates[at];
    }
    size_t best = 0;
    // Only a higher count wins, so a tie goes to the earlier candidate: "a;b,c" counts 1, 1, 0 and
    // gives ';', as does a line with no delimiter.
    for (size_t at = 1; at < Candidates.size(); ++at)
        if (counts[at] > counts[best])
            best = at;
    return Candidates[best];
}

class RowCollector {
public:
    explicit RowCollector(SheetTable &table) : m_table(table) {}

    void begin_parse() {}
    void end_parse() {}
    void begin_row() { m_row.clear(); }
    // The row is moved out here; begin_row clears m_row before it is filled again.
    void end_row() { m_table.rows.append(std::move(m_row)); }
    void cell(const char *p, size_t n, bool) { m_row.append({QString::fromUtf8(p, qsizetype(n))}); }

private:
    SheetTable &m_table;
    SheetRow m_row;
};

} // namespace

SheetTable ReadCsvSheet(const QByteArray &bytes)
{
    const QByteArray text = WithLineFeeds(Utf8Text(bytes));
    orcus::csv::parser_config config;
    config.delimiters = std::string(1, Delimiter(text));
    config.text_qualifier = '"';
    config.trim_cell_value = false;
    SheetTable table;
    // An upper estimate: LFs inside quoted cells are counted too, and the 1 is for a last row
    // without LF.
    table.rows.reserve(text.count('\n') + 1);
    RowCollector collector(table);
    orcus::csv_parser<RowCollector> parser(text.constData(), size_t(text.size()), collector, config);
    parser.parse();
    return table;
}
