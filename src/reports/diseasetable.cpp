#include "reports/diseasetable.h"

#include "reports/diagnosisscan.h"

#include "storage/collations.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// What a column counts besides the range: a condition on the diagnosis (empty: every one) and
// whether only young men's diagnoses count. The conditions name no table, so that they read the
// same on PersonDiagnoses alone and joined with Patients, which has no such columns.
struct Selection {
    const char *key;
    const char *diagnosis;
    bool male;
};

const Selection Selections[] = {
    {"All", "", false},
    {"AllM", "", true},
    {"New", "DisNew = 1", false},
    {"NewM", "DisNew = 1", true},
    {"Disp", R"(DispUch = "взят впервые")", false},
    {"DispM", R"(DispUch = "взят впервые")", true},
};
constexpr int SelectionCount = int(std::size(Selections));

const char *const Male = R"(Sex = "М")";

const Selection &selectionOf(TSelectType type)
{
    return Selections[int(type)];
}

// A row of the table: the codes of its first and last dictionary rows (no last code: the single
// first one) and whether its first-detected counts also go to the table-7 cells.
struct Row {
    const char *lower;
    const char *upper;
    bool table7;
};

const Row Rows[] = {
    {"A00", "B99", false}, // 1.
    {"A15", "A19.9", false}, // 1.1. tuberculosis
    {"B20", "B24", false}, // 1.2. HIV
    {"C00", "D48.9", false}, // 2.
    {"D50", "D89.9", false}, // 3.
    {"D50", "D53.9", false}, // 3.1. anaemia
    {"E00", "E90", false}, // 4.
    {"E10", "E14.9", false}, // 4.1. diabetes
    {"E40", "E46", false}, // 4.2. undernutrition
    {"E66", "E66.9", false}, // 4.3. obesity
    {"E30.0", nullptr, false}, // 4.4. delayed puberty
    {"E30.1", nullptr, false}, // 4.5. precocious puberty
    {"F00", "F99", false}, // 5.
    {"F70", "F79.9", false}, // 5.1. mental retardation
    {"G00", "G98", false}, // 6.
    {"G80", "G83", false}, // 6.1. cerebral palsy
    {"H00", "H59.9", true}, // 7.
    {"H60", "H95.9", true}, // 8.
    {"I00", "I99", true}, // 9.
    {"J00", "J99.8", false}, // 10.
    {"J45", "J46", false}, // 10.1. asthma
    {"K00", "K93.8", true}, // 11.
    {"L00", "L99.8", false}, // 12.
    {"M00", "M99.9", true}, // 13.
    {"M40", "M41.9", true}, // 13.1. kyphosis, lordosis, scoliosis
    {"N00", "N99.9", true}, // 14.
    {"N40", "N51.8", false}, // 14.1. male genital organs
    {"N91", "N94.5", false}, // 14.2. menstruation
    {"N70", "N77.8", false}, // 14.3. female pelvic inflammation
    {"N83", "N83.9", false}, // 14.4. female genital organs
    {"N60", "N64.9", false}, // 14.5. breast
    {"P00", "P96.9", false}, // 15.
    {"Q00", "Q99.9", false}, // 16.
    {"Q00", "Q07.9", false}, // 16.1. nervous system
    {"Q20", "Q28.9", false}, // 16.2. circulatory system
    {"Q65", "Q79.9", false}, // 16.3. musculoskeletal system
    {"Q50", "Q52.9", false}, // 16.4. female genital organs
    {"Q53", "Q55.9", false}, // 16.5. male genital organs
    {"S00", "T98.3", false}, // 17.
    {"A00", "T98.3", true}, // 19. all diseases
};

// A count made of ranges added or taken away.
struct Term {
    int sign;
    const char *lower;
    const char *upper;
};
using Sum = std::vector<Term>;

// The row "Прочие": the nervous-system codes that row 6 leaves out, pregnancy, symptoms.
const Sum Other{{+1, "G99", "G99.8"}, {+1, "O00", "O99.8"}, {+1, "R00", "R99"}};

// The table-7 columns that group the classes otherwise than the table's rows do.
const std::pair<const char *, Sum> Table7Groups[] = {
    {"ANPO", {{+1, "D50", "D53.9"}, {+1, "E40", "E46"}, {+1, "E66", "E66.9"}}},
    {"ENSIS", {{+1, "E00", "E90"}, {-1, "E40", "E46"}, {-1, "E66", "E66.9"}}},
    {"G00G99_8", {{+1, "G00", "G99.8"}}},
};

// The two rows of the preventive-examination tables: first-detected diagnoses, and of them young men's.
const std::pair<TSelectType, const char *> Table7Columns[] = {
    {TSelectType::stNew, "mAllT7DS"},
    {TSelectType::stNewM, "mAllMT7DS"},
};

QString codeText(const char *code)
{
    return code ? QString::fromLatin1(code) : QString();
}

QString rowKey(const Row &row)
{
    QString key = codeText(row.lower) + codeText(row.upper);
    return key.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Every table-7 column: the marked rows of the table, then the regrouped classes.
const std::vector<std::pair<QString, Sum>> &table7Sums()
{
    static const std::vector<std::pair<QString, Sum>> sums = [] {
        std::vector<std::pair<QString, Sum>> all;
        for (const Row &row : Rows)
            if (row.table7)
                all.push_back({rowKey(row), {{+1, row.lower, row.upper}}});
        for (const auto &[key, sum] : Table7Groups)
            all.push_back({QString::fromLatin1(key), sum});
        return all;
    }();
    return sums;
}

int countSum(const RangeCount &count, TSelectType type, const Sum &sum)
{
    int total = 0;
    for (const Term &term : sum)
        total += term.sign * count(type, codeText(term.lower), codeText(term.upper));
    return total;
}

QString cellName(TSelectType type, const QString &suffix)
{
    return QLatin1Char('m') + QLatin1String(selectionOf(type).key) + suffix;
}

// An upper bound written without a subcode ("G83") ends a range after its subcodes ("G83.0" …
// "G83.9"), which follow it in the dictionary: the class's codes are all of them.
bool coversSubcodes(const QString &upper)
{
    return !upper.contains(QLatin1Char('.'));
}

QString subcodePrefix(const QString &code)
{
    return code + QLatin1Char('.');
}

// ID of the dictionary row of a code as decimal text; empty when the dictionary lacks the code.
QString dictionaryId(const CounterContext &ctx, const QString &code)
{
    const std::optional<ResultTable> &rows =
        ctx.cache.Query(ctx.client, QStringLiteral("select ID from PersonDiagnose where Code = ?"), {code});
    return rows && rows->RowCount() > 0 ? rows->Get(1, 0) : QString();
}

// ID of the last dictionary row a range's upper code covers; empty when the dictionary lacks it.
QString lastCoveredId(const CounterContext &ctx, const QString &upper)
{
    const QString id = dictionaryId(ctx, upper);
    if (id.isEmpty() || !coversSubcodes(upper))
        return id;
    const QString prefix = subcodePrefix(upper);
    const std::optional<ResultTable> &rows = ctx.cache.Query(
        ctx.client,
        QStringLiteral("select max(ID) from PersonDiagnose where substr(Code, 1, ?) = ? collate SYSTEMNOCASE"),
        {int(prefix.size()), prefix});
    if (!rows || rows->RowCount() == 0 || rows->IsNull(1, 0))
        return id;
    return QString::number(std::max(id.toLongLong(), rows->GetInt(1, 0)));
}

// First and last dictionary row of a range, both included.
using IdRange = std::pair<qint64, qint64>;

// Codes compared as the dictionary's collation compares them.
struct CodeLess {
    bool operator()(const QByteArray &a, const QByteArray &b) const
    {
        return CompareNoCase(a.constData(), int(a.size()), b.constData(), int(b.size())) < 0;
    }
};

// The whole dictionary read at once instead of a request per bound code; of rows with one code
// the first is kept, as "Code = ?" finds it.
class DictionaryIds {
public:
    explicit DictionaryIds(const CounterContext &ctx)
    {
        const std::optional<ResultTable> &rows =
            ctx.cache.Query(ctx.client, QStringLiteral("select ID, Code from PersonDiagnose order by ID"));
        for (int row = 1; rows && row <= rows->RowCount(); ++row)
            m_ids.emplace(rows->GetUtf8(row, 1).toByteArray(), rows->GetInt(row, 0));
    }

    // The dictionary rows a range covers, or nothing when its lower code is missing.
    std::optional<IdRange> Range(const QString &lower, const QString &upper) const
    {
        const std::optional<qint64> first = find(lower);
        if (!first)
            return std::nullopt;
        return std::pair{*first, lastCovered(upper).value_or(*first)};
    }

private:
    std::optional<qint64> lastCovered(const QString &upper) const
    {
        std::optional<qint64> last = find(upper);
        if (!last || !coversSubcodes(upper))
            return last;
        // Codes sharing a prefix stand together in the collation's order.
        const QByteArray prefix = subcodePrefix(upper).toUtf8();
        for (auto it = m_ids.lower_bound(prefix);
             it != m_ids.end()
             && CompareNoCase(it->first.constData(), int(std::min(it->first.size(), prefix.size())), prefix.constData(),
                              int(prefix.size()))
                    == 0;
             ++it)
            last = std::max(*last, it->second);
        return last;
    }

    std::optional<qint64> find(const QString &code) const
    {
        const auto found = m_ids.find(code.toUtf8());
        return found == m_ids.end() ? std::nullopt : std::optional(found->second);
    }

    std::map<QByteArray, qint64, CodeLess> m_ids;
};

// Diagnoses per dictionary row in every column, as running totals: a range's count is then a
// difference of two of them.
class DiagnosisTally {
public:
    explicit DiagnosisTally(const DestCountList &perDest)
    {
        static_assert(std::tuple_size_v<DestCounts> == SelectionCount);
        for (const auto &[dest, counts] : perDest) {
            m_dests.push_back(dest);
            Counts total = m_totals.back();
            for (int column = 0; column < SelectionCount; ++column)
                total[size_t(column)] += counts[size_t(column)];
            m_totals.push_back(total);
        }
    }

    int Count(TSelectType type, IdRange ids) const
    {
        const auto [first, last] = ids;
        if (last < first)
            return 0;
        const auto from = std::lower_bound(m_dests.begin(), m_dests.end(), double(first)) - m_dests.begin();
        const auto to = std::upper_bound(m_dests.begin(), m_dests.end(), double(last)) - m_dests.begin();
        return m_totals[size_t(to)][size_t(type)] - m_totals[size_t(from)][size_t(type)];
    }

private:
    using Counts = DestCounts;

    std::vector<double> m_dests; // ascending
    std::vector<Counts> m_totals{Counts{}}; // m_totals[i]: diagnoses of the dests before m_dests[i]
};

} // namespace

int CountDiagnosesInRange(const CounterContext &ctx, TSelectType type, const QString &lower, const QString &upper)
{
    const QString first = dictionaryId(ctx, lower);
    const QString last = upper.isEmpty() ? QString() : lastCoveredId(ctx, upper);
    const QString range = last.isEmpty() ? QStringLiteral("Dest = ") + first
                                         : QStringLiteral("Dest between ") + first + QStringLiteral(" and ") + last;
    const Selection &selection = selectionOf(type);
    const QString diagnosis =
        *selection.diagnosis ? QStringLiteral(" and ") + QString::fromUtf8(selection.diagnosis) : QString();
    if (!selection.male)
        return CountRows(ctx, QStringLiteral("select Dest from PersonDiagnoses where ") + range + diagnosis);
    return CountRows(ctx, QStringLiteral("select pds.Dest from Patients p inner join PersonDiagnoses pds "
                                         "on p.ID = pds.Source where pds.")
                              + range + QStringLiteral(" and  p.") + QString::fromUtf8(Male) + diagnosis);
}

RangeCount CountRangesOf(const CounterContext &ctx, const DestCountList &perDest)
{
    auto dictionary = std::make_shared<const DictionaryIds>(ctx);
    auto tally = std::make_shared<const DiagnosisTally>(perDest);
    return [dictionary, tally](TSelectType type, const QString &lower, const QString &upper) {
        const auto ids = dictionary->Range(lower, upper);
        return ids ? tally->Count(type, *ids) : 0;
    };
}

DiseaseCells FillDiseaseTable(const CounterContext &ctx, bool shortForm)
{
    return FillDiseaseTable(CountRangesOf(ctx, SummarizeDiagnoses(ctx).perDest), shortForm);
}

DiseaseCells FillDiseaseTable(const RangeCount &count, bool shortForm)
{
    DiseaseCells cells;
    for (int column = 0; column < SelectionCount; ++column) {
        const auto type = TSelectType(column);
        for (const Row &row : Rows)
            cells.insert(cellName(type, QStringLiteral("DS") + rowKey(row)),
                         count(type, codeText(row.lower), codeText(row.upper)));
        cells.insert(cellName(type, QStringLiteral("Other")), countSum(count, type, Other));
    }
    if (shortForm)
        return cells;
    for (const auto &[type, prefix] : Table7Columns)
        for (const auto &[key, sum] : table7Sums())
            cells.insert(QLatin1String(prefix) + key, countSum(count, type, sum));
    return cells;
}
