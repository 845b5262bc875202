#include "roster/duplicates.h"

#include "roster/rosterkey.h"
#include "roster/tableworkbook.h"
#include "storage/storageclient.h"

#include <QHash>

#include <algorithm>

namespace {

const QString ByPerson = QStringLiteral("ФИО и дата рождения");
const QString ByPolicy = QStringLiteral("номер полиса");

// The IDs of the students sharing one key, ascending as the rows are read.
using KeyGroups = QHash<QString, QList<qint64>>;

void appendPairs(const KeyGroups &groups, const QString &rule, QList<DuplicatePair> &pairs)
{
    for (const QList<qint64> &ids : groups)
        for (qsizetype i = 0; i < ids.size(); ++i)
            for (qsizetype j = i + 1; j < ids.size(); ++j)
                pairs.append({ids[i], ids[j], rule});
}

bool sameStudents(const DuplicatePair &a, const DuplicatePair &b)
{
    return a.first == b.first && a.second == b.second;
}

bool byIds(const DuplicatePair &a, const DuplicatePair &b)
{
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}

const ResultColumn SideColumns[] = {
    {"ID", "ID", CellKind::Number},
    {"Фамилия", "Fam"},
    {"Имя", "Im"},
    {"Отчество", "Ot"},
    {"Дата рождения", "Dr", CellKind::Date},
    {"Полис", "Policy"},
    {"Учебное заведение", "UZ"},
    {"Курс", "Kurs", CellKind::Number},
    {"Дата осмотра", "DateObsl", CellKind::Date},
};
constexpr int SideWidth = int(std::size(SideColumns));

constexpr qsizetype IdsPerQuery = 500;
const QString StudentsOfIds =
    QStringLiteral("SELECT ID, Fam, Im, Ot, Dr, trim(coalesce(SPSer, '') || ' ' || coalesce(SPNum, '')) AS Policy, UZ, "
                   "Kurs, DateObsl FROM Patients WHERE ID IN (%1) ORDER BY ID");

// The rows of tables of the same columns one after another.
ResultTable joined(const QList<ResultTable> &parts)
{
    if (parts.size() == 1)
        return parts.first();
    const ResultTable &first = parts.first();
    QList<QByteArray> names;
    for (int field = 0; field < first.FieldCount(); ++field)
        names << first.GetUtf8(0, field).toByteArray();
    ResultTable::Builder builder(names);
    for (const ResultTable &part : parts)
        for (int row = 1; row <= part.RowCount(); ++row)
            for (int field = 0; field < part.FieldCount(); ++field) {
                const QByteArrayView cell = part.GetUtf8(row, field);
                builder.addCell(cell.data(), int(cell.size()), part.IsNull(row, field));
            }
    return builder.take();
}

// The date of a stored date of birth, read as ISO 8601 without a format string to parse for each of
// a region's 200 000 students.
QDate birthDate(QByteArrayView iso)
{
    constexpr qsizetype DateLength = 10; // "2005-03-01", then a time when one is set
    return QDate::fromString(QString::fromLatin1(iso.data(), std::min(iso.size(), DateLength)), Qt::ISODate);
}

// The row of each ID of the table.
QHash<qint64, int> rowsById(const ResultTable &table)
{
    QHash<qint64, int> rows;
    rows.reserve(table.RowCount());
    for (int row = 1; row <= table.RowCount(); ++row)
        rows.insert(table.GetInt(row, 0), row);
    return rows;
}

} // namespace

QList<DuplicatePair> FindProbableDuplicates(StorageClient &storage)
{
    const ResultTable students =
        storage.ExecuteList(QStringLiteral("SELECT ID, Fam, Im, Ot, Dr, SPNum FROM Patients ORDER BY ID"));
    KeyGroups byPerson, byPolicy;
    byPerson.reserve(students.RowCount());
    byPolicy.reserve(students.RowCount());
    for (int row = 1; row <= students.RowCount(); ++row) {
        const qint64 id = students.GetInt(row, 0);
        const QString person = PersonKey(students.Get(row, 1), students.Get(row, 2), students.Get(row, 3),
                                         birthDate(students.GetUtf8(row, 4)));
        if (!person.isEmpty())
            byPerson[person].append(id);
        const QString policy = PolicyKey(students.Get(row, 5));
        if (!policy.isEmpty())
            byPolicy[policy].append(id);
    }
    QList<DuplicatePair> pairs;
    appendPairs(byPerson, ByPerson, pairs);
    appendPairs(byPolicy, ByPolicy, pairs);
    // A pair of both rules keeps the first: the stable sort leaves it ahead of its twin.
    std::stable_sort(pairs.begin(), pairs.end(), byIds);
    pairs.erase(std::unique(pairs.begin(), pairs.end(), sameStudents), pairs.end());
    return pairs;
}

ResultTable DuplicateStudents(StorageClient &storage, const QList<DuplicatePair> &pairs)
{
    QList<qint64> ids;
    for (const DuplicatePair &pair : pairs)
        ids << pair.first << pair.second;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The IDs are bound a few hundred at a time, far within SQLite's limit on bound values; a
    // server lets no table of its own (such as a JSON list) be read instead.
    QList<ResultTable> parts;
    qsizetype from = 0;
    do {
        const QList<qint64> chunk = ids.mid(from, IdsPerQuery);
        parts << storage.ExecuteList(
            StudentsOfIds.arg(QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            QVariantList(chunk.begin(), chunk.end()));
        from += IdsPerQuery;
    } while (from < ids.size());
    return joined(parts);
}

void ExportDuplicatePairs(StorageClient &storage, const QList<DuplicatePair> &pairs, const QString &xlsxPath)
{
    const ResultTable students = DuplicateStudents(storage, pairs);
    const ResultColumns columns(students, SideColumns);
    const QHash<qint64, int> rows = rowsById(students);
    WorkbookTable table;
    table.groups = {{QStringLiteral("Первая запись"), 1, SideWidth},
                    {QStringLiteral("Вторая запись"), SideWidth + 1, 2 * SideWidth}};
    table.headings = QStringList{QStringLiteral("Правило")} + columns.headings() + columns.headings();
    for (const DuplicatePair &pair : pairs) {
        const auto first = rows.constFind(pair.first), second = rows.constFind(pair.second);
        if (first != rows.cend() && second != rows.cend()) // a student deleted since is no duplicate now
            table.rows << (QVariantList{pair.rule} + columns.cells(*first) + columns.cells(*second));
    }
    WriteTableWorkbook(table, xlsxPath);
}
