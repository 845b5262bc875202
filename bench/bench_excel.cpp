// The Excel list of 100 000 students (ExportStudentList, query included), against libxlsxwriter
// alone writing the same cells in the same run: the cells are worked out beforehand, untimed, and
// the two workbooks' sheets are compared to prove they are the same. Mark 1.5×.
// Usage: bench_excel [students] [runs]
#include "benchsupport.h"
#include "datagen.h"

#include "common/text.h"
#include "exchange/excellist.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <string>
#include <vector>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// The sheet has eighteen columns, 0 to 17: nine of personal data, then nine of dates, so
// LastColumn = 9 + 9 - 1 = 17. The headings table, the date fields of the query and
// StudentRow::dates must keep to these counts.
constexpr lxw_col_t DateColumns = 9, FirstDateColumn = 9, LastColumn = FirstDateColumn + DateColumns - 1;

// One student's row as the sheet shows it.
struct StudentRow {
    // Chooses between the two layouts of a row: dates when true, the merged red reason when false.
    // The reason is filled for every student but written only when this is false.
    bool passed = true;
    std::string institution, name, sex, birth, address, policy, codes, reason;
    std::string dates[DateColumns];
};

// Turns "2005-03-01" into "01.03.2005" by cutting at fixed positions, so anything after the tenth
// character is ignored. Null or a shorter text gives an empty string, which studentRows relies on
// to notice a missing date.
std::string shortDate(const char *iso)
{
    const std::string text = iso ? iso : "";
    if (text.size() < 10)
        return {};
    return text.substr(8, 2) + '.' + text.substr(5, 2) + '.' + text.substr(0, 4);
}

// Copies the text at once, because SQLite's pointer is good only until the statement is stepped or
// finalized. NULL becomes an empty string.
std::string column(sqlite3_stmt *statement, int c)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
    return text ? text : "";
}

// Every row of the list, read and laid out before the floor's clock starts.
std::vector<StudentRow> studentRows(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    PrepareConnection(db);
    std::vector<StudentRow> rows;
    std::vector<qint64> ids;
    sqlite3_stmt *s = nullptr;
    // The numbers passed to column() below are positions in this list: 15 is DontPass, 16 the
    // reason, 17 to 25 the nine dates in the order of the sheet's columns. A field added in the
    // middle shifts all that follow. The order by ID is needed by the pass over the diagnoses
    // further down.
    sqlite3_prepare_v2(db,
                       "SELECT ID, UZ, Fam, Im, Ot, Sex, Dr, Gorod, Poselok, Ulica, Dom, Kv, SPSer, SPNum, SPComp, "
                       "DontPass, RtF, DateAkGen, DateOkulist, DateOtalor, DatePediator, DateAnalizKr, DateAMochi, "
                       "DateEkg, DatePikf, DateFlur FROM Patients ORDER BY ID",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        StudentRow row;
        const auto q = [&](int c) { return QString::fromStdString(column(s, c)); };
        row.institution = column(s, 1);
        row.name = column(s, 2) + ' ' + column(s, 3) + ' ' + column(s, 4);
        row.sex = column(s, 5);
        row.birth = shortDate(column(s, 6).c_str());
        row.address = (q(7) + q(8) + AddressPart(q(9), QStringLiteral("ул.")) + AddressPart(q(10), QStringLiteral("д."))
                       + AddressPart(q(11), QStringLiteral("кв.")))
                          .toStdString();
        row.policy = column(s, 12) + ' ' + column(s, 13) + ' ' + column(s, 14);
        row.passed = sqlite3_column_int(s, 15) == 0;
        row.reason = "НЕ ПРОХОДИЛ ДИСПАНСЕРИЗАЦИЮ, ПРИЧИНА: " + column(s, 16);
        for (lxw_col_t d = 0; d < DateColumns; ++d)
            row.dates[d] = shortDate(column(s, 17 + int(d)).c_str());
        // Only the last of the nine dates, the one under "Флюорография", has a word in place of a
        // missing value; the other eight stay empty.
        if (row.dates[DateColumns - 1].empty())
            row.dates[DateColumns - 1] = "Медотвод";
        ids.push_back(sqlite3_column_int64(s, 0));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    // DISTINCT keeps a diagnosis entered twice for one student from showing its code twice.
    // Sorting by Source first gives the same order as ids, so one pass over both is enough.
    sqlite3_prepare_v2(db,
                       "SELECT DISTINCT p.Source, d.ID, d.Code FROM PersonDiagnoses p JOIN PersonDiagnose d ON "
                       "d.ID = p.Dest ORDER BY p.Source, d.ID",
                       -1, &s, nullptr);
    size_t row = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const qint64 source = sqlite3_column_int64(s, 0);
        // A merge of two sorted lists: row only moves forward. With ids 1, 2, 5 and source 5 it
        // stops at index 2; with source 3 it also stops there, finds 5 instead of 3, and the
        // diagnosis is skipped as having no student. It stays in place for a student's further
        // codes.
        while (row < ids.size() && ids[row] < source)
            ++row;
        if (row == ids.size() || ids[row] != source)
            continue;
        if (!rows[row].codes.empty())
            rows[row].codes += ", ";
        rows[row].codes += column(s, 2);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// libxlsxwriter alone: the sheet's formats, headings and cells, nothing else.
void writeFloorWorkbook(const QString &path, const std::vector<StudentRow> &rows)
{
    // Position in this table is the column number; the second value is the column's width.
    static const std::pair<const char *, double> headings[] = {
        {"№ п/п", 6},
        {"Учебное заведение", 24},
        {"Фамилия, имя, отчество", 32},
        {"Пол", 5},
        {"Дата рождения", 11},
        {"Адрес проживания", 36},
        {"Полис ОМС: серия, номер, страховая компания", 28},
        {"Диагнозы (коды МКБ-10)", 16},
        {"Примечание", 14},
        {"Акушер-гинеколог", 12},
        {"Окулист", 11},
        {"Оториноларинголог", 18},
        {"Педиатр (терапевт)", 12},
        {"Анализ крови", 11},
        {"Анализ мочи", 11},
        {"ЭКГ", 11},
        {"Пикфлоуметрия", 14},
        {"Флюорография", 13},
    };
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // Indexed by two flags, red and centred. Students who passed use only [false][false]; for the
    // others [true][false] serves the personal cells and [true][true] the reason and the codes.
    lxw_format *cells[2][2];
    for (const bool red : {false, true})
        for (const bool centred : {false, true}) {
            lxw_format *format = workbook_add_format(book);
            format_set_border(format, LXW_BORDER_THIN);
            if (red) {
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_bg_color(format, 0xFF0000);
            }
            if (centred)
                format_set_align(format, LXW_ALIGN_CENTER);
            cells[red][centred] = format;
        }
    lxw_format *title = workbook_add_format(book);
    format_set_border(title, LXW_BORDER_THIN);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format *heading = workbook_add_format(book);
    format_set_border(heading, LXW_BORDER_THIN);
    format_set_bold(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(heading);

    worksheet_merge_range(sheet, 0, 0, 0, LastColumn, "Список студентов: профилактический медицинский осмотр", title);
    worksheet_merge_range(sheet, 1, FirstDateColumn, 1, LastColumn, "Даты осмотров врачей и исследований", heading);
    for (lxw_col_t col = 0; col <= LastColumn; ++col) {
        worksheet_set_column(sheet, col, col, headings[col].second, nullptr);
        // The nine personal headings span rows 1 and 2. A date heading takes row 2 alone, since
        // row 1 above it already belongs to the merged caption over columns 9 to 17.
        if (col < FirstDateColumn)
            worksheet_merge_range(sheet, 1, col, 2, col, headings[col].first, heading);
        else
            worksheet_write_string(sheet, 2, col, headings[col].first, heading);
    }
    worksheet_set_row(sheet, 2, 32, nullptr);
    // Rows 0 to 2, the title and both heading rows, stay in view while the list scrolls.
    worksheet_freeze_panes(sheet, 3, 0);

    // Data begins under the three heading rows, and i and r advance together: the first student
    // has i = 0, sheet row 3 and number 1.
    lxw_row_t r = 3;
    for (size_t i = 0; i < rows.size(); ++i, ++r) {
        const StudentRow &row = rows[i];
        lxw_format *personal = cells[!row.passed][false];
        // The order of these calls matters, not just their cells: libxlsxwriter numbers shared
        // strings as they are first written, and the sheet refers to them by that number. Swapping
        // two writes can change both entries that main compares, though the sheet would look the
        // same.
        worksheet_write_number(sheet, r, 0, double(i + 1), personal);
        worksheet_write_string(sheet, r, 1, row.institution.c_str(), personal);
        worksheet_write_string(sheet, r, 2, row.name.c_str(), personal);
        worksheet_write_string(sheet, r, 3, row.sex.c_str(), personal);
        worksheet_write_string(sheet, r, 4, row.birth.c_str(), personal);
        worksheet_write_string(sheet, r, 5, row.address.c_str(), personal);
        worksheet_write_string(sheet, r, 6, row.policy.c_str(), personal);
        if (row.passed) {
            worksheet_write_blank(sheet, r, 8, cells[false][false]);
            // An empty date still leaves a cell with its border: given an empty string and a
            // format, libxlsxwriter writes a blank cell.
            for (lxw_col_t d = 0; d < DateColumns; ++d)
                worksheet_write_string(sheet, r, FirstDateColumn + d, row.dates[d].c_str(), cells[false][false]);
        } else {
            // The merge covers columns 6 to 17, so the reason takes the place of the policy
            // written just before.
            worksheet_merge_range(sheet, r, 6, r, LastColumn, row.reason.c_str(), cells[true][true]);
        }
        // Must come after the merge, which fills the cells it covers with blanks and would wipe
        // the codes from column 7.
        worksheet_write_string(sheet, r, 7, row.codes.c_str(), cells[!row.passed][!row.passed]);
    }
    // The file is put together and written only here, so this belongs to the timed work. It also
    // frees the book with its sheet and formats.
    workbook_close(book);
}

// Unpacks one entry of a workbook, which is a ZIP archive. The result is empty if the archive does
// not open or lacks the entry, and main counts an empty entry as a mismatch.
QByteArray zipEntry(const QString &path, const char *entry)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_stat(archive, entry, 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(archive, entry, 0)) {
            bytes.resize(qsizetype(stat.size));
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int students = argc > 1 ? atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? atoi(argv[2]) : 3;
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("zoriva.db3"));
    bench::GenerateStudentDatabase(database, students);
    const QString exportFolder = dir.filePath(QStringLiteral("export"));
    const QString floorBook = dir.filePath(QStringLiteral("floor.xlsx"));
    const std::vector<StudentRow> rows = studentRows(database);

    LocalClient client(database);
    double program = 1e9, floor = 1e9;
    ExportResult result;
    // Floor and program take turns within each run, so a passing load on the machine touches both,
    // and the least time of each is kept.
    for (int run = 0; run < runs; ++run) {
        floor = std::min(floor, bench::secondsOf([&] { writeFloorWorkbook(floorBook, rows); }));
        program = std::min(program, bench::secondsOf([&] { result = ExportStudentList(client, exportFolder, false); }));
    }
    QTextStream out(stdout);
    // An empty path means there is nothing to compare, so the program's notice is printed instead
    // of a figure.
    if (result.path.isEmpty()) {
        out << "the program wrote no workbook: " << result.notice << Qt::endl;
        return 1;
    }
    bool same = true;
    // Both entries are needed: cells hold only the index of their text, so equal sheets with
    // different string tables would show different words.
    for (const char *entry : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        const QByteArray ours = zipEntry(result.path, entry), theirs = zipEntry(floorBook, entry);
        same = same && !ours.isEmpty() && ours == theirs;
    }
    bench::printFigure(QStringLiteral("Excel list of %1 students").arg(students), program, floor, 1.5);
    out << "  (the two sheets are " << (same ? "the same" : "NOT the same") << "; workbook "
        << QFileInfo(result.path).size() / 1024 << " KB)" << Qt::endl;
    // Differing sheets make the run fail, as the ratio would then compare unequal work.
    return same ? 0 : 1;
}
