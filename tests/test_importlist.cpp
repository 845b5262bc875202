// `zoriva import-list`: the program itself (ZORIVA_BIN) reads real lists, a workbook written by
// libxlsxwriter and a Windows-1251 CSV, into the roster of its own database.
#include "roster/sheetreader.h"
#include "storage/localclient.h"
#include "testsupport.h"

#include <QStringEncoder>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace {

// The position here is the column in the sheet; writeWorkbook() addresses the same columns by
// number, with the date of birth at 4.
const char *const Headings[] = {"№", "Фамилия", "Имя", "Отчество", "Дата рождения", "Пол", "Курс", "Полис"};

// One line of the list. An invalid `dr` makes writeWorkbook() write `drText` instead.
struct Student {
    const char *fam, *im, *ot;
    QDate dr; // written as a date cell
    const char *drText; // written as text when there is no date
    const char *sex, *kurs, *policy;
};

// The title and the headings take sheet rows 1 and 2, so these students stand in rows 3 to 6, the
// numbers the program reports. Row 4 has no first name, row 5 has its date as text and a Roman
// course, and row 6 carries the policy number of a patient already examined.
const Student Students[] = {
    {"Иванова", "Мария", "Петровна", QDate(2005, 2, 1), "", "ж", "1", "1234567890123456"},
    {"Петров", "", "Ильич", QDate(2005, 3, 1), "", "м", "2", ""},
    {"Сидоров", "Олег", "", {}, "2006-03-04", "м", "II", ""},
    {"Орлов", "Иван", "", QDate(2004, 5, 6), "", "м", "4", "9998887776665554"},
};

void writeText(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const char *text)
{
    worksheet_write_string(sheet, row, col, text, nullptr);
}

// A title, the headings, then the students; the dates of birth as the date cells of a spreadsheet.
void writeWorkbook(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *date = workbook_add_format(book);
    // A spreadsheet keeps a date as a plain number; the cell's format is what marks it as a date.
    format_set_num_format(date, "dd.mm.yyyy");
    writeText(sheet, 0, 0, "Список группы 11-Ф");
    for (lxw_col_t col = 0; col < std::size(Headings); ++col)
        writeText(sheet, 1, col, Headings[col]);
    lxw_row_t row = 2;
    for (const Student &s : Students) {
        // Rows count from 0 and the first student is in row 2, so row - 1 numbers the students
        // from 1.
        worksheet_write_number(sheet, row, 0, row - 1, nullptr);
        // Column 4 is left out, since the date of birth may need a cell of another type.
        const std::pair<lxw_col_t, const char *> texts[] = {{1, s.fam}, {2, s.im},   {3, s.ot},
                                                            {5, s.sex}, {6, s.kurs}, {7, s.policy}};
        for (const auto &[col, text] : texts)
            writeText(sheet, row, col, text);
        if (s.dr.isValid()) {
            // Zeroed, so that the time of day stays at midnight and the cell holds a whole day.
            lxw_datetime when{};
            when.year = s.dr.year();
            when.month = s.dr.month();
            when.day = s.dr.day();
            worksheet_write_datetime(sheet, row, 4, &when, date);
        } else {
            writeText(sheet, row, 4, s.drText);
        }
        ++row;
    }
    // libxlsxwriter creates the file only on closing, so nothing can read the workbook earlier. A
    // failed check here marks the test as failed but returns from this helper only.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

void writeWindows1251(const QString &path, const QString &text)
{
    QStringEncoder windows1251("windows-1251");
    const QByteArray bytes = windows1251(text);
    // Asked after `bytes` is filled, because the encoder converts only when its result is
    // assigned. An error means a character that Windows-1251 doesn't have.
    QVERIFY(!windows1251.hasError());
    testsupport::writeFile(path, bytes);
}

QStringList lines(const QString &text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestImportList : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    static testsupport::ProgramRun zoriva(const QStringList &args)
    {
        return testsupport::runProgram(args, testsupport::fixturesFolder());
    }

    // A program folder made by the program, with its database.
    QString programFolder(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        // `info` is enough to make the folder and its database. A failure is only printed, because
        // QVERIFY returns no value and can't be used in a function that must return one.
        const testsupport::ProgramRun run = zoriva({"--dir", folder, "info"});
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.err));
        return folder;
    }

    static QStringList roster(const QString &folder)
    {
        // The client is a temporary that ends with this statement, so the test keeps none on the
        // file while the program runs.
        const ResultTable rows =
            LocalClient(folder + "/zoriva.db3")
                .ExecuteList("SELECT Fam, Im, Dr, Sex, Kurs, UZ, SPNum, SourceFile FROM Rosters ORDER BY ID");
        QStringList texts;
        // ResultTable counts rows from 1 but fields from 0.
        for (int row = 1; row <= rows.RowCount(); ++row) {
            QStringList cells;
            for (int field = 0; field < rows.FieldCount(); ++field)
                cells << rows.Get(row, field);
            texts << cells.join(u'|');
        }
        return texts;
    }

    static QString form(const QString &folder, const QString &name)
    {
        const QString out = folder + "/" + name + ".txt";
        const testsupport::ProgramRun run = zoriva({"--dir", folder, "report", "pril4", "--out", out});
        // A failed run gives its error text in place of the form.
        return run.exitCode == 0 ? QString::fromUtf8(testsupport::readFile(out)) : run.err;
    }

private slots:
    // The examined student is left out; the forms count the examined students only, before and after.
    void importsWorkbook()
    {
        const QString folder = programFolder("workbook");
        // Name and course differ from Orlov's in the list; the shared policy number is what makes
        // row 6 "уже осмотрен".
        LocalClient(folder + "/zoriva.db3")
            .Execute("INSERT INTO Patients(Fam, Im, Sex, Kurs, SPNum) VALUES('КУЗНЕЦОВ', 'ЛЕВ', 'М', 3, "
                     "'9998887776665554')");
        // Taken after the patient is inserted and before the import, so that the import is the
        // only change between the two forms.
        const QString formBefore = form(folder, "before");
        const QString list = m_dir.filePath("список.xlsx");
        writeWorkbook(list);
        const QString rejected = m_dir.filePath("отклонено.xlsx");

        const testsupport::ProgramRun run = zoriva({"--dir", folder, "import-list", list, "--out", rejected});
        QCOMPARE(run.exitCode, 0);
        // Rows 3 and 5 are added, row 6 is the repeat and row 4 the rejected one.
        QCOMPARE(lines(run.out), QStringList({"Добавлено: 2, повторов: 1, отклонено: 1", "строка 4: нет имени",
                                              "строка 6: уже осмотрен"}));
        // Stored values are normalised: names in capitals, dates as yyyy-MM-dd, course "II" as 2,
        // and the source as a bare file name without its folder.
        QCOMPARE(roster(folder), QStringList({"ИВАНОВА|МАРИЯ|2005-02-01|Ж|1||1234567890123456|список.xlsx",
                                              "СИДОРОВ|ОЛЕГ|2006-03-04|М|2|||список.xlsx"}));
        const SheetTable saved = ReadSheet(rejected);
        // A leading row and Petrov. Orlov is a repeat, not a rejection, and is not saved here. The
        // first cell is the row number in the source list, the last one the reason.
        QCOMPARE(saved.rows.size(), 2);
        QCOMPARE(saved.rows[1].first().text, "4");
        QCOMPARE(saved.rows[1].last().text, "нет имени");
        QCOMPARE(form(folder, "after"), formBefore);

        const testsupport::ProgramRun again = zoriva({"--dir", folder, "import-list", list});
        QCOMPARE(again.exitCode, 0);
        // The two students added before now count as repeats along with Orlov, which makes 3;
        // Petrov is rejected again.
        QCOMPARE(lines(again.out).first(), "Добавлено: 0, повторов: 3, отклонено: 1");
        QCOMPARE(roster(folder).size(), 2);
    }

    void importsWindows1251CsvWithDefaults()
    {
        const QString folder = programFolder("csv");
        const QString list = m_dir.filePath("group.csv");
        // Covers a full name in one column, a date without leading zeros and "муж" for the sex.
        writeWindows1251(list, "ФИО;Дата рождения;Пол\r\n"
                               "Ёлкина Дарья Сергеевна;03.04.2006;Ж\r\n"
                               "Белов Артём;4.5.2006;муж\r\n");
        // The file has no columns for these two, so each student gets them from the command line.
        const QStringList defaults{"--institution", "Педагогический колледж", "--course", "3"};

        const testsupport::ProgramRun dry =
            zoriva(QStringList{"--dir", folder, "import-list", list, "--dry-run"} + defaults);
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(dry.out.startsWith("Добавлено: 2, повторов: 0, отклонено: 0 (проверка"), qPrintable(dry.out));
        // Checked before the real import below, which would hide any rows a dry run had written.
        QCOMPARE(roster(folder), QStringList());

        QCOMPARE(zoriva(QStringList{"--dir", folder, "import-list", list} + defaults).exitCode, 0);
        QCOMPARE(roster(folder), QStringList({"ЁЛКИНА|ДАРЬЯ|2006-04-03|Ж|3|ПЕДАГОГИЧЕСКИЙ КОЛЛЕДЖ||group.csv",
                                              "БЕЛОВ|АРТЁМ|2006-05-04|М|3|ПЕДАГОГИЧЕСКИЙ КОЛЛЕДЖ||group.csv"}));
    }

    void refusesWhatItCannotImport_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes"); // none: the file is not made
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        // Exit code 1 goes with a list that can't be imported, 2 with a wrong option value.
        QTest::newRow("missing file") << "нет такого.xlsx" << QByteArray() << QStringList() << 1 << "нет такого.xlsx";
        QTest::newRow("damaged workbook")
            << "битый.xlsx" << QByteArray("не архив") << QStringList() << 1 << "битый.xlsx";
        QTest::newRow("no headings") << "без заголовков.csv" << QByteArray("1;2;3\n4;5;6\n") << QStringList() << 1
                                     << "строка заголовков";
        // The headings are valid, so only the course can cause the refusal.
        QTest::newRow("course out of range")
            << "курс.csv" << QByteArray("Фамилия;Имя\n") << QStringList{"--course", "6"} << 2 << "Неверный курс: 6";
    }

    void refusesWhatItCannotImport()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        // Static, so one folder serves all the data rows; this works because no refused import may
        // leave anything in the roster.
        static const QString folder = programFolder("refused");
        const QString path = m_dir.filePath(file);
        if (!bytes.isEmpty())
            testsupport::writeFile(path, bytes);
        const testsupport::ProgramRun run = zoriva(QStringList{"--dir", folder, "import-list", path} + options);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(roster(folder), QStringList());
    }

    // A named pipe would keep the reading waiting for a writer for ever, and a link to /dev/zero
    // would read until memory ran out; a list past the row limit would be held whole before its
    // rows were checked. The program refuses each at once, well within the watchdog.
    void refusesWhatWouldNotEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("watchdogMs");
        QTest::addColumn<QString>("reason");
        QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath("x.csv")).constData(), 0600) == 0);
        QTest::newRow("named pipe") << "x.csv" << 10000 << "не является обычным файлом: это именованный канал";
        QVERIFY(QFile::link("/dev/zero", m_dir.filePath("zero.csv")));
        QTest::newRow("link to /dev/zero") << "zero.csv" << 20000 << "не является обычным файлом: это устройство";
        QFile big(m_dir.filePath("million.csv"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write("Фамилия;Имя;Дата рождения;Пол;Курс\n");
        const QByteArray row("Иванов;Петр;01.02.2005;м;1\n");
        QByteArray rows;
        for (int at = 0; at < 1000; ++at)
            rows += row;
        for (int at = 0; at < 1000; ++at)
            big.write(rows);
        big.close();
        QTest::newRow("1 000 000 rows") << "million.csv" << 60000
                                        << "слишком большой файл: 1 000 001 строка, допускается 200 000";
    }

    void refusesWhatWouldNotEnd()
    {
        QFETCH(QString, file);
        QFETCH(int, watchdogMs);
        QFETCH(QString, reason);
        static const QString folder = programFolder("endless");
        const testsupport::ProgramRun run =
            testsupport::runProgram({"--dir", folder, "import-list", m_dir.filePath(file), "--dry-run"},
                                    testsupport::fixturesFolder(), watchdogMs);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Файл списка %1").arg(m_dir.filePath(file)))
                     && run.err.contains(reason),
                 qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestImportList)
#include "test_importlist.moc"
