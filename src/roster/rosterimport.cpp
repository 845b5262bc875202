#include "roster/rosterimport.h"

#include "common/keyfilters.h"
#include "common/text.h"
#include "common/xlsxwrites.h"
#include "records/validation.h"
#include "roster/listlimits.h"
#include "roster/rosterkey.h"
#include "roster/tableworkbook.h"
#include "storage/storageclient.h"
#include "storage/values.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

constexpr int FieldCount = int(RosterField::Kv) + 1;
constexpr int LastCourse = 5;
// A spreadsheet's day number 1 is 1899-12-31.
const QDate SpreadsheetDayZero(1899, 12, 30);
// Often enough for a progress bar, few enough requests for a network computer.
constexpr qsizetype CommitChunk = 1000;
// Well below the 32 766 values SQLite binds to one statement.
constexpr qsizetype RowsPerInsert = 250;

const QString BusyDatabase = QStringLiteral("Список не добавлен: в базу сейчас идет другая запись. Повторите импорт");

// A cell's text without blanks and control characters at either end; the cell's own text, not a
// copy of it, when it has none there, as most cells.
QString trimmedText(const QString &text)
{
    const auto blank = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    if (text.isEmpty() || (!blank(text.front()) && !blank(text.back())))
        return text;
    return TrimControls(text);
}

// The cell of each field in one row of the list; a field without a column reads as empty.
class RowCells {
public:
    RowCells(const SheetRow &row, const QList<RosterField> &columns)
    {
        for (qsizetype column = 0; column < columns.size() && column < row.size(); ++column)
            if (columns[column] != RosterField::None)
                m_cells[size_t(columns[column])] = &row[column];
    }

    QString text(RosterField field) const
    {
        const SheetCell *found = cell(field);
        return found ? trimmedText(found->text) : QString();
    }
    const SheetCell *cell(RosterField field) const { return m_cells[size_t(field)]; }

private:
    std::array<const SheetCell *, FieldCount> m_cells{};
};

// A name or a place as the personal page stores it: in capitals, single blanks between words.
QString capitals(QString text)
{
    return std::move(text).simplified().toUpper();
}

// The name fields take Russian letters, blanks and hyphens, as their key filter does.
bool russianName(const QString &name)
{
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c == u' ' || c == u'-' || RussianLetters.contains(c); });
}

// A date written "dd.mm.yyyy", "d.m.yyyy" or "yyyy-mm-dd".
struct DateForm {
    QChar separator;
    int day, month, year; // the parts' places
};
const DateForm DateForms[] = {{u'.', 0, 1, 2}, {u'-', 2, 1, 0}};

QDate writtenDate(const QString &text)
{
    for (const DateForm &form : DateForms) {
        const QStringList parts = text.split(form.separator);
        if (parts.size() != 3 || parts[form.year].size() != 4 || parts[form.day].size() > 2
            || parts[form.month].size() > 2 || !std::all_of(parts.begin(), parts.end(), [](const QString &p) {
                   return !p.isEmpty() && IsDigitsOnly(p);
               }))
            continue;
        return QDate(parts[form.year].toInt(), parts[form.month].toInt(), parts[form.day].toInt());
    }
    return {};
}

// A date as a list writes it, or a date cell's day number.
QDate birthDate(const SheetCell &cell)
{
    if (cell.isNumber)
        return cell.number >= 1 ? SpreadsheetDayZero.addDays(qint64(cell.number)) : QDate();
    return writtenDate(TrimControls(cell.text));
}

// The stored sex ("М" or "Ж") of what a list writes; empty for what it cannot be read from.
QString storedSex(const QString &text)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("м"), QStringLiteral("М")},       {QStringLiteral("муж"), QStringLiteral("М")},
        {QStringLiteral("мужской"), QStringLiteral("М")}, {QStringLiteral("ж"), QStringLiteral("Ж")},
        {QStringLiteral("жен"), QStringLiteral("Ж")},     {QStringLiteral("женский"), QStringLiteral("Ж")},
    };
    QString word = text.toLower();
    if (word.endsWith(u'.'))
        word.chop(1);
    return words.value(word);
}

// The course 1 to 5 of "3", "III" or "3 курс"; 0 for anything else.
int course(const QString &text)
{
    static const QStringList roman{QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"),
                                   QStringLiteral("IV"), QStringLiteral("V")};
    const QString number = QString(text).remove(QStringLiteral("курс"), Qt::CaseInsensitive).trimmed().toUpper();
    const int place = int(roman.indexOf(number));
    if (place >= 0)
        return place + 1;
    bool ok = false;
    const int value = number.toInt(&ok);
    return ok && value >= 1 && value <= LastCourse ? value : 0;
}

struct NameRule {
    QString TSQLPerson::*name;
    RosterField field;
    const char *missing; // nullptr: the name may be missing
    const char *notRussian;
};
const NameRule NameRules[] = {
    {&TSQLPerson::Fam, RosterField::Fam, "нет фамилии", "фамилия не русскими буквами"},
    {&TSQLPerson::Im, RosterField::Im, "нет имени", "имя не русскими буквами"},
    {&TSQLPerson::Ot, RosterField::Ot, nullptr, "отчество не русскими буквами"},
};

// The longest value of each field: as the personal page's fields take them (its maxLength), and an
// institution's name as long as the institutions' full names run.
struct FieldLength {
    QString TSQLRosters::*value;
    qsizetype longest;
    const char *name;
};
const FieldLength FieldLengths[] = {
    {&TSQLRosters::Fam, 28, "фамилия"},
    {&TSQLRosters::Im, 28, "имя"},
    {&TSQLRosters::Ot, 28, "отчество"},
    {&TSQLRosters::Gorod, 28, "город"},
    {&TSQLRosters::Poselok, 28, "населенный пункт"},
    {&TSQLRosters::Ulica, 28, "улица"},
    {&TSQLRosters::Dom, 16, "дом"},
    {&TSQLRosters::Kv, 16, "квартира"},
    {&TSQLRosters::SPSer, 16, "серия полиса"},
    {&TSQLRosters::SPNum, 16, "номер полиса"},
    {&TSQLRosters::SPComp, 28, "СМО"},
    {&TSQLRosters::UZ, 150, "учебное заведение"},
};

QString tooLong(const TSQLRosters &entry)
{
    for (const FieldLength &field : FieldLengths)
        if ((entry.*field.value).size() > field.longest)
            return QStringLiteral("%1 длиннее %2 символов").arg(QString::fromUtf8(field.name)).arg(field.longest);
    return {};
}

// A cell's text as a reason shows it: in quotes, and no longer than a reason should be.
QString quoted(const QString &text)
{
    constexpr qsizetype Shown = 40;
    return QStringLiteral("«%1»").arg(text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text);
}

// Reads one row of the list into a roster entry, by the rules the personal page checks a student
// with; each read answers the reason of the first rule the row fails, or the empty text.
class RowReader {
public:
    RowReader(const QList<RosterField> &columns, const RosterDefaults &defaults, const QDate &today)
        : m_columns(columns), m_institution(capitals(defaults.institution)), m_course(defaults.course), m_today(today)
    {
    }

    QString read(const SheetRow &row, TSQLRosters &entry) const
    {
        const RowCells cells(row, m_columns);
        readPlaces(cells, entry);
        for (auto step : {&RowReader::readNames, &RowReader::readBirthDate, &RowReader::readSex, &RowReader::readCourse,
                          &RowReader::readPolicy})
            if (QString reason = (this->*step)(cells, entry); !reason.isEmpty())
                return reason;
        return tooLong(entry);
    }

private:
    QString readNames(const RowCells &cells, TSQLRosters &entry) const
    {
        // A whole name splits at its blanks; whatever follows the name ("оглы") is the patronymic.
        const QStringList words = cells.text(RosterField::Fio).simplified().split(u' ', Qt::SkipEmptyParts);
        entry.Fam = words.value(0);
        entry.Im = words.value(1);
        entry.Ot = words.mid(2).join(u' ');
        for (const NameRule &rule : NameRules) {
            const QString own = cells.text(rule.field);
            QString &name = entry.*rule.name;
            name = capitals(own.isEmpty() ? name : own);
            if (name.isEmpty() && rule.missing)
                return QString::fromUtf8(rule.missing);
            if (!russianName(name))
                return QString::fromUtf8(rule.notRussian);
        }
        return {};
    }

    QString readBirthDate(const RowCells &cells, TSQLRosters &entry) const
    {
        const SheetCell *cell = cells.cell(RosterField::Dr);
        const QString text = cells.text(RosterField::Dr);
        if (!cell || (text.isEmpty() && !cell->isNumber))
            return QStringLiteral("нет даты рождения");
        const QDate date = birthDate(*cell);
        if (!date.isValid())
            return QStringLiteral("неверная дата рождения %1").arg(quoted(text));
        // A date ahead has a reason of its own, told before the age.
        if (date > m_today)
            return QStringLiteral("дата рождения в будущем");
        if (!DatePasses(date, m_today, false))
            return QStringLiteral("моложе 15 лет");
        entry.Dr = DateValue(date);
        return {};
    }

    QString readSex(const RowCells &cells, TSQLRosters &entry) const
    {
        const QString text = cells.text(RosterField::Sex);
        entry.Sex = storedSex(text);
        if (!text.isEmpty() && entry.Sex.isEmpty())
            return QStringLiteral("неверный пол %1").arg(quoted(text));
        return {};
    }

    QString readCourse(const RowCells &cells, TSQLRosters &entry) const
    {
        const QString text = cells.text(RosterField::Kurs);
        entry.Kurs = text.isEmpty() ? m_course : course(text);
        if (!text.isEmpty() && entry.Kurs == 0)
            return QStringLiteral("неверный курс %1").arg(quoted(text));
        return {};
    }

    QString readPolicy(const RowCells &cells, TSQLRosters &entry) const
    {
        // A policy in one column: the series, then the number after the last blank; digits alone
        // are the number, however spaced.
        const QString policy = cells.text(RosterField::Policy).simplified();
        const qsizetype blank = policy.lastIndexOf(u' ');
        const bool numberOnly = blank < 0 || IsDigitsOnly(QString(policy).remove(u' '));
        entry.SPSer = numberOnly ? QString() : policy.left(blank);
        entry.SPNum = numberOnly ? QString(policy).remove(u' ') : policy.mid(blank + 1);
        const QString series = cells.text(RosterField::SPSer), number = cells.text(RosterField::SPNum).remove(u' ');
        if (!series.isEmpty())
            entry.SPSer = series;
        if (!number.isEmpty())
            entry.SPNum = number;
        if (!IsDigitsOnly(entry.SPNum))
            return QStringLiteral("номер полиса не из цифр");
        if (entry.SPNum.isEmpty())
            return {};
        // Temporary certificates and new policies have no series, as the page clears it for them.
        if (!SeriesRequired(entry.SPNum))
            entry.SPSer.clear();
        else if (entry.SPSer.isEmpty())
            return QStringLiteral("нет серии полиса");
        return {};
    }

    void readPlaces(const RowCells &cells, TSQLRosters &entry) const
    {
        entry.SPComp = capitals(cells.text(RosterField::SPComp));
        entry.Gorod = capitals(cells.text(RosterField::Gorod));
        entry.Poselok = capitals(cells.text(RosterField::Poselok));
        entry.Ulica = capitals(cells.text(RosterField::Ulica));
        entry.Dom = cells.text(RosterField::Dom);
        entry.Kv = cells.text(RosterField::Kv);
        const QString institution = capitals(cells.text(RosterField::UZ));
        entry.UZ = institution.isEmpty() ? m_institution : institution;
    }

    QList<RosterField> m_columns;
    QString m_institution;
    int m_course;
    QDate m_today;
};

// The keys of the students of a table, read in one query.
struct KnownStudents {
    QSet<QString> persons, policies;
};

KnownStudents knownStudents(StorageClient &storage, const QString &table)
{
    const ResultTable rows = storage.ExecuteList(QStringLiteral("SELECT Fam, Im, Ot, Dr, SPNum FROM %1").arg(table));
    KnownStudents known;
    known.persons.reserve(rows.RowCount());
    for (int row = 1; row <= rows.RowCount(); ++row) {
        const QString person =
            PersonKey(rows.Get(row, 0), rows.Get(row, 1), rows.Get(row, 2), IsoToDateTime(rows.Get(row, 3)).date());
        if (!person.isEmpty())
            known.persons.insert(person);
        const QString policy = PolicyKey(rows.Get(row, 4));
        if (!policy.isEmpty())
            known.policies.insert(policy);
    }
    return known;
}

// A row's keys, as the duplicate rules compare students.
struct RowKeys {
    QString person, policy;
};

RowKeys keysOf(const TSQLRosters &entry)
{
    return {PersonKey(entry.Fam, entry.Im, entry.Ot, entry.Dr.date()), PolicyKey(entry.SPNum)};
}

// Tells the rows of students already listed, already examined or met earlier in the same list.
class DuplicateFinder {
public:
    explicit DuplicateFinder(StorageClient &storage)
        : m_listed(knownStudents(storage, TSQLRosters::tableInfo().name)),
          m_examined(knownStudents(storage, TSQLPatients::tableInfo().name))
    {
    }

    QString reason(const RowKeys &keys) const
    {
        const auto knows = [&](const KnownStudents &known) {
            return known.persons.contains(keys.person)
                   || (!keys.policy.isEmpty() && known.policies.contains(keys.policy));
        };
        if (knows(m_listed))
            return QStringLiteral("уже в списке");
        if (knows(m_examined))
            return QStringLiteral("уже осмотрен");
        const int line =
            m_filePersons.value(keys.person, keys.policy.isEmpty() ? 0 : m_filePolicies.value(keys.policy));
        return line ? QStringLiteral("повтор строки %1").arg(line) : QString();
    }

    void remember(const RowKeys &keys, int line)
    {
        m_filePersons.insert(keys.person, line);
        if (!keys.policy.isEmpty())
            m_filePolicies.insert(keys.policy, line);
    }

private:
    KnownStudents m_listed, m_examined;
    QHash<QString, int> m_filePersons, m_filePolicies;
};

bool emptyRow(const SheetRow &row)
{
    return std::all_of(row.begin(), row.end(), [](const SheetCell &cell) { return trimmedText(cell.text).isEmpty(); });
}

QStringList textsOf(const SheetRow &row)
{
    QStringList texts;
    texts.reserve(row.size());
    for (const SheetCell &cell : row)
        texts << cell.text;
    return texts;
}

QStringList headingsOf(const SheetTable &sheet, const ColumnAssignment &columns)
{
    QStringList headings(columns.columns.size());
    const SheetRow row = columns.headingRow >= 0 ? sheet.rows[columns.headingRow] : SheetRow();
    for (qsizetype column = 0; column < headings.size() && column < row.size(); ++column)
        headings[column] = row[column].text;
    return headings;
}

// The text as far as a workbook cell holds it, never cutting a character of two UTF-16 units apart.
QString fitted(const QString &text)
{
    if (text.size() <= XlsxCellChars)
        return text;
    return text.left(text.at(XlsxCellChars - 1).isHighSurrogate() ? XlsxCellChars - 1 : XlsxCellChars);
}

// The columns every entry of one import fills alike: its file, its time and no student yet.
const QStringList SharedColumns{QStringLiteral("SourceFile"), QStringLiteral("ImportDate"), QStringLiteral("Patient")};

// The entries from..to as one statement adding many rows: a row at a time, each statement would
// cost more to build and run than SQLite takes to store its row. The values the rows share are
// bound once, ahead of the rows' own.
SqlStatement insertStatement(const QList<TSQLRosters> &entries, qsizetype from, qsizetype to,
                             const QVariantList &shared)
{
    const TableInfo &table = TSQLRosters::tableInfo();
    QStringList names, own;
    QList<int> ownColumns;
    for (int column = 0; column < table.columns.size(); ++column) {
        if (SharedColumns.contains(table.columns[column].name))
            continue;
        ownColumns << column;
        names << table.columns[column].name;
        own << QStringLiteral("column%1").arg(ownColumns.size());
    }
    const QString row = QLatin1Char('(') + QStringLiteral("?,").repeated(ownColumns.size() - 1) + QLatin1String("?)");
    SqlStatement statement{QStringLiteral("INSERT INTO %1 (%2,%3) SELECT %4,?,?,? FROM (VALUES %5)")
                               .arg(table.name, names.join(QLatin1Char(',')), SharedColumns.join(QLatin1Char(',')),
                                    own.join(QLatin1Char(',')), QStringList(to - from, row).join(QLatin1Char(','))),
                           shared};
    statement.params.reserve(shared.size() + (to - from) * ownColumns.size());
    for (qsizetype i = from; i < to; ++i)
        for (const int column : ownColumns)
            statement.params << ValueToSql(entries[i].value(column), table.columns[column].type);
    return statement;
}

} // namespace

RosterImportPlan PlanRosterImport(StorageClient &storage, const SheetTable &sheet, const ColumnAssignment &columns,
                                  const RosterDefaults &defaults, const QString &sourceFile, const QDate &today)
{
    RosterImportPlan plan;
    plan.sourceFile = QFileInfo(sourceFile).fileName();
    plan.headings = headingsOf(sheet, columns);
    const RowReader reader(columns.columns, defaults, today);
    DuplicateFinder duplicates(storage);
    plan.entries.reserve(sheet.rows.size());
    plan.entryLines.reserve(sheet.rows.size());
    for (qsizetype row = columns.headingRow + 1; row < sheet.rows.size(); ++row) {
        if (!sheet.rows.rowHasValue(row))
            continue;
        const SheetRow cells = sheet.rows[row];
        if (emptyRow(cells))
            continue;
        const int line = int(row) + 1;
        if (const QString damaged = sheet.damagedRows.value(row); !damaged.isEmpty()) {
            plan.rejected.append({line, textsOf(cells), damaged});
            continue;
        }
        TSQLRosters entry;
        if (const QString reason = reader.read(cells, entry); !reason.isEmpty()) {
            plan.rejected.append({line, textsOf(cells), reason});
            continue;
        }
        const RowKeys keys = keysOf(entry);
        if (const QString repeated = duplicates.reason(keys); !repeated.isEmpty()) {
            plan.duplicates.append({line, textsOf(cells), repeated});
        } else {
            duplicates.remember(keys, line);
            entry.SourceFile = plan.sourceFile;
            plan.entries.append(std::move(entry));
            plan.entryLines.append(line);
        }
    }
    return plan;
}

void CommitRosterImport(StorageClient &storage, const RosterImportPlan &plan, const RosterProgress &progress)
{
    if (plan.entries.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime stamp(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QVariantList shared{plan.sourceFile, ValueToSql(stamp, ColumnType::DateTime), 0};
    if (!storage.TransactionBegin(TSQLRosters::tableInfo()))
        throw StorageError(BusyDatabase.toStdString());
    try {
        const qsizetype total = plan.entries.size();
        for (qsizetype from = 0; from < total; from += CommitChunk) {
            const qsizetype to = std::min(from + CommitChunk, total);
            QList<SqlStatement> inserts;
            for (qsizetype first = from; first < to; first += RowsPerInsert)
                inserts << insertStatement(plan.entries, first, std::min(first + RowsPerInsert, to), shared);
            storage.ExecuteBatch(inserts);
            if (progress)
                progress(int(to), int(total));
        }
        storage.Commit();
    } catch (...) {
        storage.RollBack();
        throw;
    }
}

QString RosterImportSummary(const RosterImportPlan &plan)
{
    return QStringLiteral("Добавлено: %1, повторов: %2, отклонено: %3")
        .arg(plan.entries.size())
        .arg(plan.duplicates.size())
        .arg(plan.rejected.size());
}

void SaveListedRows(const QList<ListedRow> &rows, const QStringList &headings, const QString &xlsxPath)
{
    qsizetype width = headings.size();
    for (const ListedRow &row : rows)
        width = std::max(width, row.cells.size());
    WorkbookTable table;
    table.headings << QStringLiteral("Строка");
    for (qsizetype column = 0; column < width; ++column)
        table.headings << fitted(headings.value(column));
    table.headings << QStringLiteral("Причина");
    for (const ListedRow &row : rows) {
        QVariantList cells{row.line};
        QStringList reason{row.reason};
        for (qsizetype column = 0; column < width; ++column) {
            const QString text = row.cells.value(column);
            cells << fitted(text);
            if (text.size() > XlsxCellChars)
                reason << QStringLiteral("значение столбца %1 обрезано до %2 символов")
                              .arg(column + 1)
                              .arg(GroupedNumber(XlsxCellChars));
        }
        cells << reason.join(QStringLiteral("; "));
        table.rows << cells;
    }
    WriteTableWorkbook(table, xlsxPath);
}
