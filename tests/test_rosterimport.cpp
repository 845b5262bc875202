// An institution's list read into the roster of a real database file: the headings recognised, each
// row checked, students already known left out, the rest added in one transaction or not at all.
#include "roster/rosterimport.h"
#include "roster/sheetreader.h"
#include "storage/localclient.h"
#include "storage/values.h"
#include "testsupport.h"

#include <memory>

namespace {

// The day the rows are checked on.
const QDate Today(2026, 9, 1);

// A cell written "#38353" is a number cell holding 38353, as a date cell of a workbook reads.
SheetCell cell(const QString &text)
{
    // For "#38353" this gives the text "38353", the number 38353 and the number flag, so the code
    // under test sees both the digits and the cell's type.
    if (text.startsWith(u'#'))
        return {text.mid(1), text.mid(1).toDouble(), true};
    return {text, 0, false};
}

// Cells separated by "|".
SheetRow row(const QString &cells)
{
    // Empty parts are kept, so "Петров|||01.02.2005" still has its date in the fourth column. An
    // empty string gives a row with one empty cell, which serves as a blank line.
    SheetRow parsed;
    for (const QString &text : cells.split(u'|'))
        parsed << cell(text);
    return parsed;
}

SheetTable sheet(const QStringList &rows)
{
    SheetTable table;
    for (const QString &r : rows)
        table.rows << row(r);
    return table;
}

// Comparing captions instead of enumeration values makes a failed comparison readable and checks
// the captions themselves along the way.
QStringList captions(const QList<RosterField> &fields)
{
    QStringList texts;
    for (RosterField field : fields)
        texts << RosterFieldCaption(field);
    return texts;
}

// Joins line and reason into one text, for example "2: уже в списке", so one comparison covers
// which rows were listed, why, and in what order.
QStringList described(const QList<ListedRow> &rows)
{
    QStringList texts;
    for (const ListedRow &r : rows)
        texts << QStringLiteral("%1: %2").arg(r.line).arg(r.reason);
    return texts;
}

// Empty values leave two bars side by side, so a value that landed in the neighbouring field
// changes the text even when nothing is lost. The date is written in ISO form.
QString stored(const TSQLRosters &e)
{
    return QStringList{e.Fam, e.Im, e.Ot, DateTimeToIso(e.Dr), e.Sex, QString::number(e.Kurs), e.SPSer, e.SPNum, e.UZ}
        .join(u'|');
}

// Rows written under these headings must keep this column order, with surname, name and patronymic
// apart and the policy split into series and number.
const QString SeparateHeadings =
    QStringLiteral("Фамилия|Имя|Отчество|Дата рождения|Пол|Курс|Серия полиса|Номер полиса");
// The other shape of list: the full name in one column and the policy in one, which the import has
// to take apart itself.
const QString WholeHeadings = QStringLiteral("ФИО|Дата рождения|Пол|Курс|Полис|Учебное заведение");

} // namespace

// Test functions share the temporary folder but not their data: a test that needs storage opens a
// database file of its own, so the students of one test are not known to another.
class TestRosterImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_databases = 0;

    // The counter grows before it is used, giving db1.db3, db2.db3 and so on. A test with data
    // rows calls this once per row and therefore starts each row with an empty list.
    std::unique_ptr<LocalClient> database()
    {
        return std::make_unique<LocalClient>(m_dir.filePath(QStringLiteral("db%1.db3").arg(++m_databases)));
    }

    // Runs the two steps in their required order: the headings assign the columns, and the plan
    // then reads the rows by that assignment. The fixed day keeps the age checks independent of
    // the clock, and the last part of the path is what the entries must store as their source.
    static RosterImportPlan plan(StorageClient &storage, const SheetTable &list, const RosterDefaults &defaults = {})
    {
        return PlanRosterImport(storage, list, RecogniseHeadings(list), defaults, QStringLiteral("/списки/группа.xlsx"),
                                Today);
    }

    // `count` students of one name told apart by their dates of birth, one of them named `odd`
    // at the place `oddAt`.
    static SheetTable students(int count, const QString &odd = {}, int oddAt = -1)
    {
        QStringList rows{SeparateHeadings};
        // Student i is born i days after 1 January 2000 and stands on line i + 2. Even the last of
        // 2500 is born in November 2006, so every one passes the age check on the day used here.
        // With the default oddAt of -1 no student gets the odd name.
        for (int i = 0; i < count; ++i)
            rows << QStringLiteral("%1|Петр|Петрович|%2|м|2||")
                        .arg(i == oddAt ? odd : QStringLiteral("Петров"),
                             QDate(2000, 1, 1).addDays(i).toString("dd.MM.yyyy"));
        return sheet(rows);
    }

    static int rosterRows(StorageClient &storage)
    {
        // Result rows are counted from 1 and columns from 0, so this is the first value of the
        // first row.
        return int(storage.ExecuteList(QStringLiteral("SELECT count(*) FROM Rosters")).GetInt(1, 0));
    }

private slots:
    void recognisesHeadings_data()
    {
        QTest::addColumn<QStringList>("rows");
        // The index counts from 0, unlike the line numbers in the reasons; -1 means that no
        // headings row was found.
        QTest::addColumn<int>("headingRow");
        QTest::addColumn<QStringList>("fields");
        // The title has a single unknown cell and is passed over, so the headings are at index 1.
        // "№" names no field, and its column stays in the list as one not to be loaded, which
        // keeps the others in place.
        QTest::newRow("title above separate names")
            << QStringList{"Список группы 21-П", "№|Фамилия|Имя|Отчество|Дата рождения|Пол"} << 1
            << QStringList{"(не загружать)", "Фамилия", "Имя", "Отчество", "Дата рождения", "Пол"};
        // Recognition ignores case, dots and surplus blanks, also those before and after the
        // heading.
        QTest::newRow("initials, case, blanks, dots")
            << QStringList{"  ф.и.о. |ДАТА   РОЖД.|курс|Образовательное учреждение|серия полиса|НОМЕР ПОЛИСА"} << 0
            << QStringList{"Фамилия Имя Отчество", "Дата рождения", "Курс",
                           "Учебное заведение",    "Серия полиса",  "Номер полиса"};
        // The words of the full name may come in any order, and "Посёлок" stands for the
        // settlement although the caption has another word. A lone "Полис" means series and number
        // together.
        QTest::newRow("word order, ё, one-column policy")
            << QStringList{"Пол|Имя, фамилия, отчество|Д.Р.|Полис|Страховая компания|Посёлок|Улица|Дом|Кв."} << 0
            << QStringList{"Пол",     "Фамилия Имя Отчество", "Дата рождения", "Полис (серия и номер)",
                           "СМО",     "Населенный пункт",     "Улица",         "Дом",
                           "Квартира"};
        // The first column of that name wins and the later one is not loaded, so a second value
        // cannot overwrite the first. Two different fields remain, which is enough for a headings
        // row.
        QTest::newRow("a field named twice is read once")
            << QStringList{"Фамилия|Имя|Фамилия"} << 0 << QStringList{"Фамилия", "Имя", "(не загружать)"};
        // Even the recognised "Фамилия" is dropped here: without a headings row no column is
        // assigned.
        QTest::newRow("one known heading is no headings row")
            << QStringList{"Фамилия|Группа|Телефон"} << -1
            << QStringList{"(не загружать)", "(не загружать)", "(не загружать)"};
        // Ten rows of notes fill indexes 0 to 9, so the real headings are in the eleventh row,
        // where they are no longer looked for. Two columns are still reported, as many as the
        // widest row has.
        QStringList late(10, QStringLiteral("примечание"));
        late << QStringLiteral("Фамилия|Имя");
        QTest::newRow("below the tenth row") << late << -1 << QStringList{"(не загружать)", "(не загружать)"};
    }

    void recognisesHeadings()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, headingRow);
        QFETCH(QStringList, fields);
        const ColumnAssignment assignment = RecogniseHeadings(sheet(rows));
        QCOMPARE(assignment.headingRow, headingRow);
        QCOMPARE(captions(assignment.columns), fields);
    }

    void fieldsOfTheDialog()
    {
        const QList<RosterField> &fields = AssignableRosterFields();
        QCOMPARE(fields.first(), RosterField::None);
        // Counting from zero, the values up to Kv are Kv + 1 in number, so the list has to offer
        // that many fields.
        QCOMPARE(fields.size(), int(RosterField::Kv) + 1);
        const QStringList texts = captions(fields);
        // A set drops repeated texts, so equal sizes prove that no two fields have the same
        // caption and the user can tell them apart.
        QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), fields.size());
    }

    void readsRows_data()
    {
        QTest::addColumn<QString>("cells"); // under WholeHeadings
        QTest::addColumn<QString>("stored");
        // The rows cover the forms a value may come in. Dates may be 01.02.2005, 1.2.2005, ISO or
        // the day number 38384, all meaning 1 February 2005; the course may be 3, III or "2 курс".
        // Words after the second belong to the patronymic. A policy splits into letters and
        // digits, blanks within the digits go, and digits alone leave the series empty. Results
        // are in upper case, and ё is kept.
        const struct {
            const char *name, *cells, *stored;
        } cases[] = {
            {"full name, day.month.year", "  иванова   мария петровна |01.02.2005|Ж|3|ЕА 123456|педагогический колледж",
             "ИВАНОВА|МАРИЯ|ПЕТРОВНА|2005-02-01|Ж|3|ЕА|123456|ПЕДАГОГИЧЕСКИЙ КОЛЛЕДЖ"},
            {"no patronymic, short date", "Петров Петр|1.2.2005|муж|III|1234567890123456|",
             "ПЕТРОВ|ПЕТР||2005-02-01|М|3||1234567890123456|МЕДИЦИНСКИЙ КОЛЛЕДЖ"},
            {"two-word patronymic, ISO date", "Алиев Эльчин Рашид оглы|2005-02-01|мужской|2 курс|123 456 789|",
             "АЛИЕВ|ЭЛЬЧИН|РАШИД ОГЛЫ|2005-02-01|М|2||123456789|МЕДИЦИНСКИЙ КОЛЛЕДЖ"},
            {"spreadsheet day number, defaults", "Семёнова-Орлова Анна|#38384|ЖЕН.|||",
             "СЕМЁНОВА-ОРЛОВА|АННА||2005-02-01|Ж|1|||МЕДИЦИНСКИЙ КОЛЛЕДЖ"},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << QString::fromUtf8(c.cells) << QString::fromUtf8(c.stored);
    }

    void readsRows()
    {
        QFETCH(QString, cells);
        QFETCH(QString, stored);
        auto storage = database();
        // The defaults fill what a row leaves empty: rows without an institution get this one in
        // upper case, and the last row, without a course, gets 1. Values present in the row take
        // precedence.
        const RosterImportPlan read =
            plan(*storage, sheet({WholeHeadings, cells}), {QStringLiteral("Медицинский колледж"), 1});
        QCOMPARE(described(read.rejected), QStringList());
        QCOMPARE(read.entries.size(), 1);
        // The leading colons pick the function at the top of the file, because QFETCH has declared
        // a local variable of the same name.
        QCOMPARE(::stored(read.entries[0]), stored);
        QCOMPARE(read.entryLines, QList<int>{2});
        // The file name is kept without its folder.
        QCOMPARE(read.entries[0].SourceFile, QStringLiteral("группа.xlsx"));
    }

    void rejectsRows_data()
    {
        QTest::addColumn<QString>("cells"); // under SeparateHeadings
        QTest::addColumn<QString>("reason");
        // The dates are chosen against 1 September 2026. 02.09.2026 is one day ahead and counts as
        // the future; someone born on 02.09.2011 turns 15 the next day and is still too young. A
        // number of 6 digits needs a series, while the numbers of 9 and 16 digits in readsRows
        // stand without one. The last row breaks several rules and reports the surname, so the
        // order of the checks is fixed too.
        const struct {
            const char *cells, *reason;
        } cases[] = {
            {"|Петр||01.02.2005|м|1||", "нет фамилии"},
            {"Smith|Петр||01.02.2005|м|1||", "фамилия не русскими буквами"},
            {"Петров|||01.02.2005|м|1||", "нет имени"},
            {"Петров|Пётр1||01.02.2005|м|1||", "имя не русскими буквами"},
            {"Петров|Петр|O'Neil|01.02.2005|м|1||", "отчество не русскими буквами"},
            {"Петров|Петр|||м|1||", "нет даты рождения"},
            {"Петров|Петр||31.02.2005|м|1||", "неверная дата рождения «31.02.2005»"},
            {"Петров|Петр||2005/02/01|м|1||", "неверная дата рождения «2005/02/01»"},
            {"Петров|Петр||02.09.2026|м|1||", "дата рождения в будущем"},
            {"Петров|Петр||02.09.2011|м|1||", "моложе 15 лет"},
            {"Петров|Петр||01.02.2005|мальчик|1||", "неверный пол «мальчик»"},
            {"Петров|Петр||01.02.2005|м|VI||", "неверный курс «VI»"},
            {"Петров|Петр||01.02.2005|м|0||", "неверный курс «0»"},
            {"Петров|Петр||01.02.2005|м|1|АБ|12-34", "номер полиса не из цифр"},
            {"Петров|Петр||01.02.2005|м|1||123456", "нет серии полиса"},
            {"|Петр||31.02.2005|мальчик|9||x", "нет фамилии"}, // the first rule the row fails
        };
        for (const auto &c : cases)
            QTest::newRow(c.cells) << QString::fromUtf8(c.cells) << QString::fromUtf8(c.reason);
    }

    void rejectsRows()
    {
        QFETCH(QString, cells);
        QFETCH(QString, reason);
        auto storage = database();
        const RosterImportPlan read = plan(*storage, sheet({SeparateHeadings, "", cells}));
        QCOMPARE(read.entries.size(), 0);
        QCOMPARE(described(read.rejected), QStringList{"3: " + reason});
        // The rejected row keeps its cells as they were written, not normalised, because they are
        // later saved for the user to correct.
        QCOMPARE(read.rejected[0].cells, cells.split(u'|'));
        QCOMPARE(read.headings, SeparateHeadings.split(u'|'));
    }

    // Each value as long as its field on the personal page holds is added, one character more
    // rejects the row; the institution takes 150 characters, whether the installation lists it or
    // not.
    void rejectsValuesLongerThanTheirFields_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason"); // empty: the row is added
        // The values consist of valid characters, so that a name passes the check for Russian
        // letters and length is the one thing that can be wrong with it.
        const auto letters = [](qsizetype count) { return QString(count, QChar(0x0416)); }; // Ж
        const auto digits = [](qsizetype count) { return QString(count, u'7'); };
        // Most limits appear as a pair, such as 28 letters accepted and 29 refused. The value of
        // 5242880 letters makes sure that an enormous cell gets the same short reason as one that
        // is slightly too long.
        const struct {
            const char *heading;
            QString value;
            const char *reason;
        } cases[] = {
            {"Фамилия", letters(28), ""},
            {"Фамилия", letters(29), "фамилия длиннее 28 символов"},
            {"Фамилия", letters(40), "фамилия длиннее 28 символов"},
            {"Фамилия", letters(5242880), "фамилия длиннее 28 символов"},
            {"Имя", letters(29), "имя длиннее 28 символов"},
            {"Отчество", letters(29), "отчество длиннее 28 символов"},
            {"Город", letters(29), "город длиннее 28 символов"},
            {"Населенный пункт", letters(29), "населенный пункт длиннее 28 символов"},
            {"Улица", letters(29), "улица длиннее 28 символов"},
            {"Дом", digits(16), ""},
            {"Дом", digits(17), "дом длиннее 16 символов"},
            {"Квартира", digits(17), "квартира длиннее 16 символов"},
            {"Серия полиса", letters(16), ""},
            {"Серия полиса", letters(17), "серия полиса длиннее 16 символов"},
            {"Номер полиса", digits(17), "номер полиса длиннее 16 символов"},
            {"СМО", letters(29), "СМО длиннее 28 символов"},
            {"Учебное заведение", "Колледж, которого нет в списке установки", ""},
            {"Учебное заведение", letters(150), ""},
            {"Учебное заведение", letters(151), "учебное заведение длиннее 150 символов"},
            {"Учебное заведение", letters(5000), "учебное заведение длиннее 150 символов"},
        };
        // Heading and length together name the data row, since the same heading occurs with
        // several lengths.
        for (const auto &c : cases)
            QTest::addRow("%s of %d", c.heading, int(c.value.size()))
                << QString::fromUtf8(c.heading) << c.value << QString::fromUtf8(c.reason);
    }

    void rejectsValuesLongerThanTheirFields()
    {
        QFETCH(QString, heading);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        // A row that is accepted as it stands, so a rejection can come only from the value under
        // test. It has a series because its 6-digit number requires one, and it shows that the
        // columns for sex and course may be absent.
        QList<std::pair<QString, QString>> fields{{"Фамилия", "Петров"},
                                                  {"Имя", "Петр"},
                                                  {"Дата рождения", "01.02.2005"},
                                                  {"Номер полиса", "123456"},
                                                  {"Серия полиса", "АБ"}};
        // The tested value replaces the one already in the row, or is added as a new column when
        // its heading is not there. Adding "Фамилия" a second time would not work, as the second
        // column of a name is not loaded.
        const auto own = std::find_if(fields.begin(), fields.end(), [&](const auto &f) { return f.first == heading; });
        if (own != fields.end())
            own->second = value;
        else
            fields.append({heading, value});
        SheetTable list;
        SheetRow headings, cells;
        for (const auto &[name, text] : fields) {
            headings << SheetCell{name};
            cells << SheetCell{text};
        }
        list.rows << headings << cells;
        auto storage = database();
        const RosterImportPlan read = plan(*storage, list);
        // An empty reason expects no rejections and one entry; any other expects exactly this
        // rejection and no entry.
        QCOMPARE(described(read.rejected), reason.isEmpty() ? QStringList() : QStringList{"2: " + reason});
        QCOMPARE(read.entries.size(), reason.isEmpty() ? 1 : 0);
    }

    // A reason quotes a wrong value no longer than a reason should be.
    void quotesWrongValuesShort()
    {
        auto storage = database();
        const QString sex(100, u'x');
        const RosterImportPlan read =
            plan(*storage, sheet({SeparateHeadings, "Петров|Петр||01.02.2005|" + sex + "|1||"}));
        // Of the 100 characters the first 40 are quoted, and the ellipsis shows that something was
        // cut.
        QCOMPARE(described(read.rejected), QStringList{"2: неверный пол «" + sex.left(40) + "…»"});
    }

    void leavesOutKnownStudents()
    {
        auto storage = database();
        TSQLRosters listed;
        listed.Fam = "СЕМЕНОВ";
        listed.Im = "ИВАН";
        listed.Dr = DateValue(QDate(2005, 2, 1));
        storage->Add(listed);
        TSQLPatients examined;
        examined.Fam = "ОРЛОВ";
        examined.SPNum = "1111222233334444";
        storage->Add(examined);
        const RosterImportPlan read = plan(*storage, sheet({SeparateHeadings,
                                                            "Семёнов|Иван||01.02.2005|м|1||", // 2
                                                            "Кузнецов|Олег||01.02.2005|м|1||1111222233334444", // 3
                                                            "Попов|Олег||01.02.2005|м|1||", // 4
                                                            "ПОПОВ|ОЛЕГ||2005-02-01|м|2||", // 5
                                                            "Попова|Ольга||01.03.2005|ж|1||999888777", // 6
                                                            "Попова|Ольга|Ивановна|01.04.2005|ж|1||999888777", // 7
                                                            "Семенов|Иван||01.02.2006|м|1||"})); // 8
        QCOMPARE(described(read.duplicates),
                 QStringList({"2: уже в списке", "3: уже осмотрен", "5: повтор строки 4", "7: повтор строки 6"}));
        QCOMPARE(read.entryLines, QList<int>({4, 6, 8}));
        QCOMPARE(RosterImportSummary(read), QStringLiteral("Добавлено: 3, повторов: 4, отклонено: 0"));
        QCOMPARE(rosterRows(*storage), 1); // planning writes nothing
    }

    void commitsEntriesWithFileAndTime()
    {
        auto storage = database();
        const RosterImportPlan read = plan(*storage, students(2500));
        QList<QPair<int, int>> progress;
        // One second is taken off because a stamp stored without fractions of a second would
        // otherwise seem older than the moment the import began.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        CommitRosterImport(*storage, read, [&](int done, int total) { progress.append({done, total}); });
        const QDateTime after = QDateTime::currentDateTime();
        // The last report must reach the total, and there must be more than one, so that a long
        // import shows movement and not just its end.
        QCOMPARE(progress.last(), qMakePair(2500, 2500));
        QVERIFY(progress.size() > 1);
        // One query checks all rows at once: where the minimum equals the maximum, every row has
        // that value. The distinct dates show that each student was stored once and none twice.
        const ResultTable rows = storage->ExecuteList(
            "SELECT count(*), count(DISTINCT Dr), min(SourceFile), max(SourceFile), min(ImportDate), max(ImportDate), "
            "max(Patient), min(Fam) FROM Rosters");
        QCOMPARE(rows.GetInt(1, 0), 2500);
        QCOMPARE(rows.GetInt(1, 1), 2500);
        QCOMPARE(rows.Get(1, 2), "группа.xlsx");
        QCOMPARE(rows.Get(1, 3), "группа.xlsx");
        // All rows carry the same import time, so one import can be told from another by its
        // stamp.
        QCOMPARE(rows.Get(1, 4), rows.Get(1, 5));
        const QDateTime stamp = IsoToDateTime(rows.Get(1, 4));
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(rows.Get(1, 4)));
        QCOMPARE(rows.GetInt(1, 6), 0);
        QCOMPARE(rows.Get(1, 7), "ПЕТРОВ");
    }

    // The database itself refuses one row past the first chunk: nothing of the list is added, and
    // the next import goes through.
    void failedCommitAddsNothing()
    {
        auto storage = database();
        // These three are the same as the first three of the next list, which the plan therefore
        // leaves out as known.
        CommitRosterImport(*storage, plan(*storage, students(3)));
        // The trigger compares with the surname in upper case, since that is how the plan stores
        // "Сбой". It lets all other rows through, so many inserts succeed before the refusal.
        storage->Execute("CREATE TRIGGER refuse BEFORE INSERT ON Rosters WHEN NEW.Fam = 'СБОЙ' "
                         "BEGIN SELECT RAISE(ABORT, 'строка отвергнута'); END");
        const RosterImportPlan refused = plan(*storage, students(1500, "Сбой", 1200));
        QCOMPARE(refused.entries.size(), 1497); // three of them were listed before
        QVERIFY_THROWS_EXCEPTION(StorageError, CommitRosterImport(*storage, refused));
        // Three rows remain from the first import. The rows inserted ahead of the refused one have
        // been rolled back with it.
        QCOMPARE(rosterRows(*storage), 3);
        storage->Execute("DROP TRIGGER refuse");
        // The same plan is committed again without being rebuilt, so a failed commit must leave
        // the plan usable and the storage outside any transaction: 3 + 1497 gives 1500.
        CommitRosterImport(*storage, refused);
        QCOMPARE(rosterRows(*storage), 1500);
    }

    void savesListedRowsAsWorkbook()
    {
        auto storage = database();
        // The middle row is good and must not reach the workbook. The last one stops after the
        // sex, which tests a row shorter than the headings.
        const RosterImportPlan read =
            plan(*storage, sheet({SeparateHeadings, "Smith|Петр||01.02.2005|м|1||", "Петров|Петр||01.02.2005|м|1||",
                                  "Петров|Петр||31.02.2005|м"}));
        const QString path = m_dir.filePath("listed.xlsx");
        SaveListedRows(read.rejected, read.headings, path);
        const SheetTable saved = ReadSheet(path);
        QCOMPARE(saved.rows.size(), 3);
        QStringList texts;
        for (const SheetRow &r : saved.rows) {
            QStringList cells;
            for (const SheetCell &c : r)
                cells << c.text;
            texts << cells.join(u'|');
        }
        // The line number is put in front and the reason behind the original columns. The short
        // row is filled up with empty cells, so its reason still stands under "Причина".
        QCOMPARE(texts, QStringList({"Строка|" + SeparateHeadings + "|Причина",
                                     "2|Smith|Петр||01.02.2005|м|1|||фамилия не русскими буквами",
                                     "4|Петров|Петр||31.02.2005|м||||неверная дата рождения «31.02.2005»"}));
        // The line number is written as a number, not as text, so that the workbook can sort by
        // it.
        QVERIFY(saved.rows[1][0].isNumber);
    }

    // A cell longer than a workbook cell holds goes into the workbook cut to 32 767 characters,
    // and its row's reason says so.
    void savesCellsCutToWhatAWorkbookCellHolds()
    {
        auto storage = database();
        // One value slightly above the limit of a workbook cell and one far above it.
        const QString tooLong(40000, QChar(0x0416)), longest(5242880, QChar(0x0416));
        const RosterImportPlan read =
            plan(*storage, sheet({SeparateHeadings, tooLong + "|Петр||01.02.2005|м|1||",
                                  "Петров|" + longest + "|" + longest + "|01.02.2005|м|1||"}));
        // The plan's own reasons say nothing about cutting, and the third line names only the
        // first value that is too long. The notes about cut cells are added when the workbook is
        // saved.
        QCOMPARE(described(read.rejected),
                 QStringList({"2: фамилия длиннее 28 символов", "3: имя длиннее 28 символов"}));
        const QString path = m_dir.filePath("cut.xlsx");
        SaveListedRows(read.rejected, read.headings, path);
        const SheetTable saved = ReadSheet(path);
        QCOMPARE(saved.rows.size(), 3);
        const SheetRow first = saved.rows[1], second = saved.rows[2];
        // The line number takes index 0 of a saved row, so column 1 of the list is found at index
        // 1, and the numbers in the notes refer to the columns of the user's own list.
        QCOMPARE(first[1].text, tooLong.left(32767));
        QCOMPARE(first.last().text, "фамилия длиннее 28 символов; значение столбца 1 обрезано до 32 767 символов");
        QCOMPARE(second[2].text.size(), 32767);
        QCOMPARE(second[3].text.size(), 32767);
        // Each cut cell adds its own note, in column order and separated by semicolons, after the
        // reason for the rejection.
        QCOMPARE(second.last().text, "имя длиннее 28 символов; значение столбца 2 обрезано до 32 767 символов; "
                                     "значение столбца 3 обрезано до 32 767 символов");
    }
};

// Nothing here opens a window, so a QCoreApplication is enough and the tests need no display.
QTEST_GUILESS_MAIN(TestRosterImport)
#include "test_rosterimport.moc"
