#include "exchange/excellist.h"

#include "common/files.h"
#include "common/text.h"
#include "common/xlsxwrites.h"
#include "storage/storageclient.h"
#include "storage/values.h"

#include <QDir>
#include <QLocale>

#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <xlsxwriter.h>

namespace {

// The sheet's columns from column A.
enum Column : lxw_col_t {
    ColNumber,
    ColInstitution,
    ColName,
    ColSex,
    ColBirth,
    ColAddress,
    ColPolicy,
    ColDiagnoses,
    ColNote,
    ColFirstDate,
    ColLastDate = ColFirstDate + 8,
    ColumnCount
};

// The title, the heading over the date columns, the column headings, then one row per student.
enum Row : lxw_row_t { RowTitle, RowGroup, RowHeadings, RowFirstStudent };

struct ColumnHeading {
    const char *text;
    double width;
};

const ColumnHeading Headings[ColumnCount] = {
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

const char *const Title = "Список студентов: профилактический медицинский осмотр";
const char *const DatesHeading = "Даты осмотров врачей и исследований";
constexpr double HeadingRowHeight = 32;

// The columns read for each student, the dates in the order of the sheet's date columns.
enum Field {
    FieldID,
    FieldUZ,
    FieldFam,
    FieldIm,
    FieldOt,
    FieldSex,
    FieldDr,
    FieldGorod,
    FieldPoselok,
    FieldUlica,
    FieldDom,
    FieldKv,
    FieldSPSer,
    FieldSPNum,
    FieldSPComp,
    FieldDontPass,
    FieldRtF,
    FieldFirstDate
};
const char *const Fields[] = {
    "ID",           "UZ",         "Fam",     "Im",        "Ot",          "Sex",        "Dr",
    "Gorod",        "Poselok",    "Ulica",   "Dom",       "Kv",          "SPSer",      "SPNum",
    "SPComp",       "DontPass",   "RtF",     "DateAkGen", "DateOkulist", "DateOtalor", "DatePediator",
    "DateAnalizKr", "DateAMochi", "DateEkg", "DatePikf",  "DateFlur",
};
static_assert(std::size(Fields) == FieldFirstDate + (ColLastDate - ColFirstDate + 1));

const QString HousePrefix = QStringLiteral("д.");
const char *const NoFluorography = "Медотвод";
const char *const ReasonPrefix = "НЕ ПРОХОДИЛ ДИСПАНСЕРИЗАЦИЮ, ПРИЧИНА: ";
constexpr lxw_color_t Red = 0xFF0000;

// Often enough for a progress bar, rarely enough to cost nothing on a long list.
constexpr int ProgressStep = 1000;

QString studentsQuery()
{
    QStringList columns;
    for (const char *field : Fields)
        columns << QLatin1String(field);
    return QStringLiteral("SELECT %1 FROM Patients ORDER BY ID").arg(columns.join(QStringLiteral(", ")));
}

void append(std::string &text, QByteArrayView utf8)
{
    text.append(utf8.data(), size_t(utf8.size()));
}

// The ICD-10 codes of all diagnoses, read at once and handed out student by student in ascending ID,
// each student's codes in the order of the dictionary.
class DiagnosisCodes {
public:
    explicit DiagnosisCodes(StorageClient &storage)
        : m_codes(storage.ExecuteList(QStringLiteral(
            "SELECT DISTINCT p.Source, d.ID, d.Code FROM PersonDiagnoses p JOIN PersonDiagnose d ON d.ID = p.Dest "
            "ORDER BY p.Source, d.ID")))
    {
    }

    std::string of(qint64 student)
    {
        while (m_row <= m_codes.RowCount() && m_codes.GetInt(m_row, 0) < student)
            ++m_row;
        std::string codes;
        for (const int first = m_row; m_row <= m_codes.RowCount() && m_codes.GetInt(m_row, 0) == student; ++m_row) {
            if (m_row > first)
                codes += ", ";
            append(codes, m_codes.GetUtf8(m_row, 2));
        }
        return codes;
    }

private:
    ResultTable m_codes;
    int m_row = 1;
};

// Writes the headings and the students' rows. Every cell of the used range carries a thin border,
// which draws the inner lines and the outline alike.
class StudentSheet {
public:
    // The students' table must outlive the sheet: the cache of date texts keeps views into it.
    StudentSheet(lxw_workbook *book, const ResultTable &students, bool mergeDates)
        : m_book(book), m_sheet(workbook_add_worksheet(book, nullptr)), m_students(students), m_mergeDates(mergeDates)
    {
        if (!m_sheet)
            CheckXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("лист"));
        for (const bool red : {false, true})
            for (const bool centred : {false, true})
                m_cells[red][centred] = cellFormat(red, centred);
    }

    void writeHeadings()
    {
        lxw_format *title = borderedFormat();
        format_set_bold(title);
        format_set_font_size(title, 14);
        format_set_align(title, LXW_ALIGN_CENTER);
        lxw_format *heading = borderedFormat();
        format_set_bold(heading);
        format_set_align(heading, LXW_ALIGN_CENTER);
        format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
        format_set_text_wrap(heading);

        const QString headings = QStringLiteral("заголовок списка");
        CheckXlsx(worksheet_merge_range(m_sheet, RowTitle, ColNumber, RowTitle, ColLastDate, Title, title), headings);
        CheckXlsx(worksheet_merge_range(m_sheet, RowGroup, ColFirstDate, RowGroup, ColLastDate, DatesHeading, heading),
                  headings);
        for (lxw_col_t col = ColNumber; col < ColumnCount; ++col) {
            CheckXlsx(worksheet_set_column(m_sheet, col, col, Headings[col].width, nullptr), headings);
            if (col < ColFirstDate)
                CheckXlsx(worksheet_merge_range(m_sheet, RowGroup, col, RowHeadings, col, Headings[col].text, heading),
                          headings);
            else
                CheckXlsx(worksheet_write_string(m_sheet, RowHeadings, col, Headings[col].text, heading), headings);
        }
        CheckXlsx(worksheet_set_row(m_sheet, RowHeadings, HeadingRowHeight, nullptr), headings);
        worksheet_freeze_panes(m_sheet, RowFirstStudent, 0);
    }

    // The student of the table's row `student` (from 1) with the codes of the diagnoses.
    void writeStudent(int student, const std::string &codes)
    {
        const lxw_row_t row = RowFirstStudent + lxw_row_t(student - 1);
        const bool passed = m_students.GetInt(student, FieldDontPass) == 0;
        writePersonal(row, student, m_cells[!passed][false]);
        if (passed) {
            CheckXlsx(worksheet_write_blank(m_sheet, row, ColNote, m_cells[false][false]), cellName(row, ColNote));
            writeDates(row, student);
        } else {
            writeReason(row, student);
        }
        // Also under the merged reason, where the codes stay in the cell though the reason hides them.
        writeText(row, ColDiagnoses, codes, m_cells[!passed][!passed]);
    }

private:
    lxw_format *borderedFormat()
    {
        lxw_format *format = workbook_add_format(m_book);
        if (!format)
            CheckXlsx(LXW_ERROR_MEMORY_MALLOC_FAILED, QStringLiteral("формат ячеек"));
        format_set_border(format, LXW_BORDER_THIN);
        return format;
    }

    // "ячейка <column> строки <row>" of the sheet, for the reason of a refused write.
    static QString cellName(lxw_row_t row, lxw_col_t col)
    {
        return QStringLiteral("ячейка %1 строки %2").arg(col + 1).arg(row + 1);
    }

    lxw_format *cellFormat(bool red, bool centred)
    {
        lxw_format *format = borderedFormat();
        if (red) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, Red);
        }
        if (centred)
            format_set_align(format, LXW_ALIGN_CENTER);
        return format;
    }

    void writeText(lxw_row_t row, lxw_col_t col, const std::string &text, lxw_format *format)
    {
        // An empty text becomes a blank cell that keeps its border.
        CheckXlsx(worksheet_write_string(m_sheet, row, col, text.c_str(), format), cellName(row, col));
    }

    std::string field(int student, Field f) const
    {
        std::string text;
        append(text, m_students.GetUtf8(student, f));
        return text;
    }

    // Fields joined with one blank between them, blanks kept even around empty fields.
    std::string spaced(int student, std::initializer_list<Field> fields) const
    {
        std::string text;
        const char *separator = "";
        for (const Field f : fields) {
            text += separator;
            append(text, m_students.GetUtf8(student, f));
            separator = " ";
        }
        return text;
    }

    std::string address(int student) const
    {
        const auto get = [&](Field f) { return m_students.Get(student, f); };
        return (get(FieldGorod) + get(FieldPoselok) + AddressPart(get(FieldUlica), QStringLiteral("ул."))
                + AddressPart(get(FieldDom), HousePrefix) + AddressPart(get(FieldKv), QStringLiteral("кв.")))
            .toStdString();
    }

    void writePersonal(lxw_row_t row, int student, lxw_format *format)
    {
        CheckXlsx(worksheet_write_number(m_sheet, row, ColNumber, student, format), cellName(row, ColNumber));
        writeText(row, ColInstitution, field(student, FieldUZ), format);
        writeText(row, ColName, spaced(student, {FieldFam, FieldIm, FieldOt}), format);
        writeText(row, ColSex, field(student, FieldSex), format);
        writeText(row, ColBirth, dateText(m_students.GetUtf8(student, FieldDr)), format);
        writeText(row, ColAddress, address(student), format);
        writeText(row, ColPolicy, spaced(student, {FieldSPSer, FieldSPNum, FieldSPComp}), format);
    }

    void writeReason(lxw_row_t row, int student)
    {
        std::string reason = ReasonPrefix;
        append(reason, m_students.GetUtf8(student, FieldRtF));
        CheckXlsx(worksheet_merge_range(m_sheet, row, ColPolicy, row, ColLastDate, reason.c_str(), m_cells[true][true]),
                  cellName(row, ColPolicy));
    }

    QByteArrayView date(int student, lxw_col_t col) const
    {
        return m_students.GetUtf8(student, Field(FieldFirstDate + int(col - ColFirstDate)));
    }

    // Whether the date of `col` continues the run of the column before it. A missing fluorography
    // date is an exemption with its own text, never part of a run.
    bool continuesRun(int student, lxw_col_t col) const
    {
        const QByteArrayView value = date(student, col);
        return m_mergeDates && value == date(student, col - 1) && !(col == ColLastDate && value.isEmpty());
    }

    // Each run of equal dates becomes one centred cell: merged ranges must not overlap, or spreadsheet
    // programs report the workbook as damaged.
    void writeDates(lxw_row_t row, int student)
    {
        for (lxw_col_t first = ColFirstDate; first <= ColLastDate;) {
            lxw_col_t last = first;
            while (last < ColLastDate && continuesRun(student, last + 1))
                ++last;
            const QByteArrayView value = date(student, first);
            const std::string text = first == ColLastDate && value.isEmpty() ? NoFluorography : dateText(value);
            if (last > first)
                CheckXlsx(worksheet_merge_range(m_sheet, row, first, row, last, text.c_str(), m_cells[false][true]),
                          cellName(row, first));
            else
                writeText(row, first, text, m_cells[false][false]);
            first = last + 1;
        }
    }

    // The short date of the locale for a stored date, the empty text for none. Examination dates repeat
    // across a list, so each distinct one is formatted once.
    const std::string &dateText(QByteArrayView iso)
    {
        const std::string_view key(iso.data(), size_t(iso.size()));
        auto it = m_dateTexts.find(key);
        if (it == m_dateTexts.end())
            it = m_dateTexts
                     .emplace(key, QLocale()
                                       .toString(IsoToDateTime(QString::fromUtf8(iso)).date(), QLocale::ShortFormat)
                                       .toStdString())
                     .first;
        return it->second;
    }

    lxw_workbook *m_book;
    lxw_worksheet *m_sheet;
    const ResultTable &m_students;
    bool m_mergeDates;
    lxw_format *m_cells[2][2] = {}; // [red][centred]
    std::unordered_map<std::string_view, std::string> m_dateTexts;
};

ExportResult saveFailed(const QString &path,
                        const QString &reason = QStringLiteral("нет места на диске или доступа к папке"))
{
    return {
        {},
        QStringLiteral("Ошибка! Не удалось сохранить файл %1 (%2). Прежний файл с этим именем, если он был, не изменен")
            .arg(QDir::toNativeSeparators(path), reason),
        ExportNoticeKind::Error};
}

void writeStudents(lxw_workbook *book, const ResultTable &students, DiagnosisCodes &codes, bool mergeDates,
                   const ExportProgress &progress)
{
    StudentSheet sheet(book, students, mergeDates);
    sheet.writeHeadings();
    const int total = students.RowCount();
    for (int student = 1; student <= total; ++student) {
        sheet.writeStudent(student, codes.of(students.GetInt(student, FieldID)));
        if (progress && (student % ProgressStep == 0 || student == total))
            progress(student, total);
    }
}

} // namespace

ExportResult ExportStudentListTo(StorageClient &storage, const QString &path, bool mergeDates,
                                 const ExportProgress &progress)
{
    const ResultTable students = storage.ExecuteList(studentsQuery());
    if (students.RowCount() == 0)
        return {{}, QStringLiteral("Ошибка! Не выгружено не одной записи"), ExportNoticeKind::Information};
    DiagnosisCodes codes(storage);
    try {
        if (!WriteXlsxWorkbook(path,
                               [&](lxw_workbook *book) { writeStudents(book, students, codes, mergeDates, progress); }))
            return saveFailed(path);
    } catch (const XlsxError &error) {
        return saveFailed(path, QString::fromUtf8(error.what()));
    }
    return {path, QStringLiteral("Записи успешно выгружены.\r\nЩелкните для открытия файла"),
            ExportNoticeKind::Information};
}

ExportResult ExportStudentList(StorageClient &storage, const QString &exportFolder, bool mergeDates,
                               const ExportProgress &progress)
{
    QDir().mkpath(exportFolder);
    return ExportStudentListTo(storage, QDir(exportFolder).filePath(StudentListWorkbookName), mergeDates, progress);
}
