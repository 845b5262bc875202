// An institution's list of 20 000 students read into the roster of a new database (ReadSheet,
// RecogniseHeadings, PlanRosterImport, CommitRosterImport), against liborcus alone reading the same
// workbook into its own document model in the same run. Mark 2×. Then the peak memory of that
// import, and of checking CSV lists of 199 999 students (the largest the row limit lets through)
// and of 1 000 000 (`import-list --dry-run` in this process, then the program itself): under 300 MB
// whether the list is read or refused.
// Usage: bench_rosterimport [students] [runs] [csv students]
#include "benchsupport.h"
#include "datagen.h"

#include "roster/listlimits.h"
#include "roster/rosterimport.h"
#include "roster/sheetreader.h"

#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>

#include <QProcess>
#include <QTemporaryDir>
#include <malloc.h>
#include <xlsxwriter.h>

namespace {

// Position here is the column number, and the numbers in ListSheet::write must agree with it:
// "Дата рождения" is 4, "Курс" 6, "Полис" 7.
const char *const Headings[] = {"№",     "Фамилия", "Имя",   "Отчество", "Дата рождения", "Пол", "Курс",
                                "Полис", "СМО",     "Город", "Улица",    "Дом",           "Кв."};

// "ИВАНОВА" as a list writes it, "Иванова".
std::string written(const QByteArray &capitals)
{
    // Decoded before it is cut, because a Cyrillic letter takes two bytes in UTF-8 and taking one
    // byte would split it.
    const QString text = QString::fromUtf8(capitals);
    return (text.left(1) + text.mid(1).toLower()).toStdString();
}

struct ListRow {
    int number = 0;
    std::string fam, im, ot;
    QDate birth; // none: the row writes a date that is no date
    std::string sex;
    int course = 0;
    std::string policy, company, street, house, flat;
};

// Makes up one student from the shared generator. The draws happen in a fixed order, so adding or
// moving one changes all the students after it.
ListRow student(bench::datagen::Random &random, int number)
{
    using namespace bench::datagen;
    const bool male = random.chance(0.4);
    const QByteArray &surname = random.common(surnames());
    const auto &patronymic = random.any(patronymics());
    ListRow row;
    row.number = number;
    row.fam = written(male ? surname : feminineSurname(surname));
    row.im = written(random.common(male ? maleNames() : femaleNames()));
    row.ot = written(male ? patronymic.first : patronymic.second);
    row.course = random.between(1, 5);
    // The course is drawn first because the year of birth follows from it: 2006 for course 1, 2002
    // for course 5. Numbers divisible by 100 keep an invalid date, which ListSheet::write turns
    // into an impossible one.
    if (number % 100 != 0)
        row.birth = QDate(2007 - row.course, 1, 1).addDays(random.below(365));
    row.sex = male ? "м" : "ж";
    row.policy = random.digits(16).toStdString();
    row.company = random.any(insuranceCompanies()).toStdString();
    row.street = written(random.any(streets()));
    row.house = std::to_string(random.between(1, 120));
    row.flat = std::to_string(random.between(1, 300));
    return row;
}

// Writes the list into a sheet of the given book. The sheet and the date format belong to the
// book, so an object of this class must not be used once the book is closed.
class ListSheet {
public:
    explicit ListSheet(lxw_workbook *book)
        : m_sheet(workbook_add_worksheet(book, nullptr)), m_date(workbook_add_format(book))
    {
        // A date cell is a plain number in a workbook; this format is what marks it as a date for
        // a reader.
        format_set_num_format(m_date, "dd.mm.yyyy");
        // The title is in row 0 and the headings in row 1, so RecogniseHeadings gets a sheet whose
        // headings are not on its first line.
        text(0, 0, "Список студентов медицинского колледжа");
        for (lxw_col_t col = 0; col < std::size(Headings); ++col)
            text(1, col, Headings[col]);
    }

    void write(lxw_row_t at, const ListRow &row)
    {
        worksheet_write_number(m_sheet, at, 0, row.number, nullptr);
        // The policy goes in as text because a number cell keeps about fifteen significant digits
        // and would spoil the last of its sixteen.
        const std::pair<lxw_col_t, const std::string *> texts[] = {
            {1, &row.fam},     {2, &row.im},      {3, &row.ot},     {5, &row.sex},  {7, &row.policy},
            {8, &row.company}, {10, &row.street}, {11, &row.house}, {12, &row.flat}};
        for (const auto &[col, value] : texts)
            text(at, col, *value);
        text(at, 9, "Зареченск");
        worksheet_write_number(m_sheet, at, 6, row.course, nullptr);
        // February has no 31st, so the cell holds text that looks like a date and is none. The
        // date is written last, which lets this branch simply return.
        if (!row.birth.isValid()) {
            text(at, 4, "31.02.2005");
            return;
        }
        lxw_datetime when{};
        when.year = row.birth.year();
        when.month = uint8_t(row.birth.month());
        when.day = uint8_t(row.birth.day());
        worksheet_write_datetime(m_sheet, at, 4, &when, m_date);
    }

private:
    void text(lxw_row_t row, lxw_col_t col, const std::string &value)
    {
        worksheet_write_string(m_sheet, row, col, value.c_str(), nullptr);
    }

    lxw_worksheet *m_sheet;
    lxw_format *m_date;
};

// A title, the headings and one row per student: dates of birth as date cells, courses as numbers,
// new-style policies; one row in a hundred with a date that is no date, one in two hundred the
// repeat of the row before.
void writeList(const QString &path, int students)
{
    bench::datagen::Random random(2025);
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    ListSheet sheet(book);
    ListRow row;
    for (int n = 1; n <= students; ++n) {
        // Every 200th row keeps the student of the row before, number included: row 200 repeats
        // student 199. Since student() is not called for multiples of 200, the impossible dates
        // fall on 100, 300, 500 and so on.
        if (n % 200 != 0)
            row = student(random, n);
        // The first student goes to row 2, counted from zero, right under the headings.
        sheet.write(lxw_row_t(n + 1), row);
    }
    // The book is written to disk only on closing, so a failure shows up here and stops the
    // benchmark before anything is timed.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("the list could not be written");
}

// The rows as a spreadsheet saves a list in CSV: the same columns, ";" between them, CR LF.
void writeCsvList(const QString &path, int students)
{
    bench::datagen::Random random(2026);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("the CSV list could not be written");
    QByteArray lines = QByteArrayList(std::begin(Headings), std::end(Headings)).join(';') + "\r\n";
    for (int n = 1; n <= students; ++n) {
        const ListRow row = student(random, n);
        const std::string fields[] = {std::to_string(row.number),
                                      row.fam,
                                      row.im,
                                      row.ot,
                                      row.birth.toString(QStringLiteral("dd.MM.yyyy")).toStdString(),
                                      row.sex,
                                      std::to_string(row.course),
                                      row.policy,
                                      row.company,
                                      "Зареченск",
                                      row.street,
                                      row.house,
                                      row.flat};
        for (const std::string &field : fields)
            lines.append(field.data(), qsizetype(field.size())).append(';');
        lines.back() = '\r';
        lines.append('\n');
        if (lines.size() > 1 << 20 && file.write(std::exchange(lines, {})) < 0)
            throw std::runtime_error("the CSV list could not be written");
    }
    file.write(lines);
}

// Peak memory of the import (VmHWM since the counter was reset, after what earlier work freed went
// back to the system), in MB.
double importPeakMB(const std::function<void()> &import)
{
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    import();
    return bench::peakMemoryMB();
}

// A CSV list checked as `import-list --dry-run` checks it (read, headings, rows), in this process:
// its peak memory from the start of the check, its time, and the summary or the refusal.
void checkCsv(const QString &list, const QString &database, double mark)
{
    QString outcome;
    QElapsedTimer timer;
    timer.start();
    const double peak = importPeakMB([&] {
        try {
            LocalClient storage(database);
            const SheetTable sheet = ReadSheet(list);
            outcome = RosterImportSummary(
                PlanRosterImport(storage, sheet, RecogniseHeadings(sheet), {}, list, QDate::currentDate()));
        } catch (const SheetReadError &refused) {
            outcome = QString::fromUtf8(refused.what());
        }
    });
    const double seconds = timer.nsecsElapsed() / 1e9;
    bench::printAgainstMark(
        QStringLiteral("peak memory of checking a CSV list (%1 MB)").arg(QFileInfo(list).size() / 1e6, 0, 'f', 0), peak,
        -1, mark, QStringLiteral("MB"));
    QTextStream(stdout) << "  (" << QString::number(seconds, 'f', 2) << " s: " << outcome << ")" << Qt::endl;
}

// The program itself refusing or checking the list: its time and what it said.
void checkCsvByProgram(const QString &folder, const QString &list)
{
    QProcess program;
    program.setWorkingDirectory(bench::dataFolder());
    const double seconds = bench::secondsOf([&] {
        program.start(QStringLiteral(ZORIVA_PROGRAM), {QStringLiteral("--dir"), folder, QStringLiteral("import-list"),
                                                       list, QStringLiteral("--dry-run")});
        program.waitForFinished(-1);
    });
    // The summary comes first; a refusal last, after whatever Qt said about the environment.
    const QString said = program.exitCode() == 0
                             ? QString::fromUtf8(program.readAllStandardOutput()).section(u'\n', 0, 0)
                             : QString::fromUtf8(program.readAllStandardError().trimmed()).section(u'\n', -1);
    QTextStream(stdout) << "`zoriva import-list --dry-run` on it: " << QString::number(seconds, 'f', 2)
                        << " s, exit code " << program.exitCode() << ": " << said << Qt::endl;
}

// The document is given the full size of an XLSX sheet, 1048576 rows by 16384 columns. Building
// and destroying it are inside the timed work along with the reading.
double orcusSeconds(const QString &path)
{
    return bench::secondsOf([&] {
        orcus::spreadsheet::document document{orcus::spreadsheet::range_size_t{1048576, 16384}};
        orcus::spreadsheet::import_factory factory{document};
        orcus::orcus_xlsx reader(&factory);
        reader.read_file(QFile::encodeName(path).toStdString());
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int students = argc > 1 ? atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? atoi(argv[2]) : 3;
    const int csvStudents = argc > 3 ? atoi(argv[3]) : 1000000;
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("список.xlsx"));
    writeList(list, students);

    double program = 1e9, floor = 1e9, read = 1e9, plan = 1e9, commit = 1e9;
    RosterImportPlan result;
    for (int run = 0; run < runs; ++run) {
        floor = std::min(floor, orcusSeconds(list));
        LocalClient storage(dir.filePath(QStringLiteral("run%1.db3").arg(run)));
        SheetTable sheet;
        const double readSeconds = bench::secondsOf([&] { sheet = ReadSheet(list); });
        const double planSeconds = bench::secondsOf([&] {
            result = PlanRosterImport(storage, sheet, RecogniseHeadings(sheet), {}, list, QDate::currentDate());
        });
        const double commitSeconds = bench::secondsOf([&] { CommitRosterImport(storage, result); });
        read = std::min(read, readSeconds);
        plan = std::min(plan, planSeconds);
        commit = std::min(commit, commitSeconds);
        program = std::min(program, readSeconds + planSeconds + commitSeconds);
    }
    const double peak = importPeakMB([&] {
        LocalClient storage(dir.filePath(QStringLiteral("peak.db3")));
        const SheetTable sheet = ReadSheet(list);
        CommitRosterImport(storage,
                           PlanRosterImport(storage, sheet, RecogniseHeadings(sheet), {}, list, QDate::currentDate()));
    });
    QTextStream out(stdout);
    bench::printFigure(QStringLiteral("import of a list of %1 students").arg(students), program, floor, 2);
    out << "  (read " << QString::number(read, 'f', 3) << " s, check " << QString::number(plan, 'f', 3) << " s, write "
        << QString::number(commit, 'f', 3) << " s; " << RosterImportSummary(result) << ")" << Qt::endl;
    out << "peak memory of the import (VmHWM from its start): " << QString::number(peak, 'f', 1) << " MB" << Qt::endl;

    const QString folder = dir.filePath(QStringLiteral("program"));
    QProcess info;
    info.setWorkingDirectory(bench::dataFolder());
    info.start(QStringLiteral(ZORIVA_PROGRAM), {QStringLiteral("--dir"), folder, QStringLiteral("info")});
    info.waitForFinished(-1);
    // Refused or read, the large list stays under 300 MB; the largest list read at all stays under the
    // 500 MB a dry run of the program may take.
    const std::pair<int, double> csvLists[] = {{csvStudents, 300}, {int(MaxListRows) - 1, 500}};
    for (const auto &[rows, mark] : csvLists) {
        const QString csv = dir.filePath(QStringLiteral("список %1.csv").arg(rows));
        writeCsvList(csv, rows);
        out << "a CSV list of " << rows << " students:" << Qt::endl;
        checkCsv(csv, dir.filePath(QStringLiteral("check%1.db3").arg(rows)), mark);
        checkCsvByProgram(folder, csv);
        QFile::remove(csv);
    }
    return 0;
}
