#include "roster/rosterstore.h"

#include "roster/tableworkbook.h"

namespace {

constexpr QChar CyrillicE(u'е'), CyrillicYo(u'ё');

// A surname as the search compares it: case folded, Ё as Е.
QString searchFolded(const QString &text)
{
    return text.toCaseFolded().replace(CyrillicYo, CyrillicE);
}

// The surnames that can begin with a folded prefix, as a range of the column's SYSTEMNOCASE order.
// That order tells Ё from Е but puts it right after Е, so the range ends at the prefix's first Е:
// it holds both letters there, and the rest of the prefix is checked row by row.
struct SurnameRange {
    QString from;
    QString before; // empty: no upper end
    bool exact = false; // every surname of the range begins with the prefix
};

SurnameRange surnameRange(const QString &foldedPrefix)
{
    const qsizetype e = foldedPrefix.indexOf(CyrillicE);
    SurnameRange range{e < 0 ? foldedPrefix : foldedPrefix.left(e + 1), {}, e < 0};
    // The character after the last one ends the range; half of a surrogate pair has no such next.
    const char16_t last = range.from.isEmpty() ? 0xFFFF : range.from.back().unicode();
    if (!QChar::isSurrogate(last) && last != 0xFFFF) {
        range.before = range.from;
        range.before.back() = QChar(char16_t(last + 1));
    }
    return range;
}

const QString MissingColumns = QStringLiteral("r.ID, r.Fam, r.Im, r.Ot, r.Dr, r.Sex, r.UZ, r.Kurs, r.SPSer, r.SPNum, "
                                              "r.SPComp, r.SourceFile");

const ResultColumn MissingExport[] = {
    {"Фамилия", "Fam"},
    {"Имя", "Im"},
    {"Отчество", "Ot"},
    {"Дата рождения", "Dr", CellKind::Date},
    {"Пол", "Sex"},
    {"Учебное заведение", "UZ"},
    {"Курс", "Kurs", CellKind::Number},
    {"Серия полиса", "SPSer"},
    {"Номер полиса", "SPNum"},
    {"СМО", "SPComp"},
};

} // namespace

QList<TSQLRosters> FindRosterEntries(StorageClient &storage, const QString &surnamePrefix, int limit)
{
    QList<TSQLRosters> found;
    if (limit <= 0)
        return found;
    const QString prefix = searchFolded(surnamePrefix.trimmed());
    const SurnameRange range = surnameRange(prefix);
    QString where = QStringLiteral("Patient = 0 AND Fam >= ?");
    QVariantList params{range.from};
    if (!range.before.isEmpty()) {
        where += QStringLiteral(" AND Fam < ?");
        params << range.before;
    }
    where += QStringLiteral(" ORDER BY Fam, Im, Ot, ID");
    if (range.exact) {
        where += QStringLiteral(" LIMIT ?");
        params << limit;
    }
    StorageClient::Cursor entries = storage.FillPrepare(TSQLRosters::tableInfo(), where, params);
    TSQLRosters entry;
    while (found.size() < limit && entries.FillOne(entry))
        if (searchFolded(entry.Fam).startsWith(prefix))
            found.append(entry);
    return found;
}

SqlStatement RosterLinkStatement(qint64 rosterId, const QString &patientIdSql)
{
    return {QStringLiteral("UPDATE Rosters SET Patient=%1 WHERE ID=?").arg(patientIdSql), {rosterId}};
}

SqlStatement RosterLinkStatement(qint64 rosterId, qint64 patientId)
{
    SqlStatement link = RosterLinkStatement(rosterId, QStringLiteral("?"));
    link.params.prepend(patientId);
    return link;
}

QList<RosterCountRow> RosterCounts(StorageClient &storage)
{
    // An entry counts as examined while its student is still there: a link may outlive its student.
    const ResultTable rows = storage.ExecuteList(
        QStringLiteral("SELECT r.UZ, r.Kurs, count(*), count(p.ID) FROM Rosters r "
                       "LEFT JOIN Patients p ON p.ID = r.Patient GROUP BY r.UZ, r.Kurs ORDER BY r.UZ, r.Kurs"));
    QList<RosterCountRow> counts;
    for (int row = 1; row <= rows.RowCount(); ++row)
        counts.append({rows.Get(row, 0), int(rows.GetInt(row, 1)), int(rows.GetInt(row, 2)), int(rows.GetInt(row, 3))});
    return counts;
}

ResultTable MissingStudents(StorageClient &storage, const QString &institution, int course)
{
    QString sql =
        QStringLiteral("SELECT %1 FROM Rosters r WHERE NOT EXISTS (SELECT 1 FROM Patients p WHERE p.ID = r.Patient)")
            .arg(MissingColumns);
    QVariantList params;
    if (!institution.isEmpty()) {
        sql += QStringLiteral(" AND r.UZ = ?");
        params << institution;
    }
    if (course != 0) {
        sql += QStringLiteral(" AND r.Kurs = ?");
        params << course;
    }
    sql += QStringLiteral(" ORDER BY r.UZ, r.Kurs, r.Fam, r.Im, r.Ot");
    return storage.ExecuteList(sql, params);
}

void ExportMissingStudents(const ResultTable &missing, const QString &xlsxPath)
{
    const ResultColumns columns(missing, MissingExport);
    WorkbookTable table;
    table.headings = columns.headings();
    for (int row = 1; row <= missing.RowCount(); ++row)
        table.rows << columns.cells(row);
    WriteTableWorkbook(table, xlsxPath);
}
