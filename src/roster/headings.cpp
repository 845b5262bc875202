#include "roster/headings.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Only the headings row is searched for among these rows; below them lie the students.
constexpr int HeadingSearchRows = 10;
constexpr int FieldsOfHeadingsRow = 2;

struct FieldNames {
    RosterField field;
    const char *caption; // as the import dialog lists the field
    QList<const char *> headings; // as lists title the column
};

// In the dialog's order.
const FieldNames Fields[] = {
    {RosterField::None, "(не загружать)", {}},
    {RosterField::Fio, "Фамилия Имя Отчество", {"ФИО", "Фамилия Имя Отчество", "Фамилия, имя, отчество"}},
    {RosterField::Fam, "Фамилия", {"Фамилия"}},
    {RosterField::Im, "Имя", {"Имя"}},
    {RosterField::Ot, "Отчество", {"Отчество"}},
    {RosterField::Dr, "Дата рождения", {"Дата рождения", "Дата рожд", "ДР"}},
    {RosterField::Sex, "Пол", {"Пол"}},
    {RosterField::Kurs, "Курс", {"Курс"}},
    {RosterField::UZ,
     "Учебное заведение",
     {"Учебное заведение", "УЗ", "Образовательное учреждение", "Образовательная организация", "ВУЗ", "Колледж"}},
    {RosterField::Policy, "Полис (серия и номер)", {"Полис", "Полис ОМС", "Серия и номер полиса"}},
    {RosterField::SPSer, "Серия полиса", {"Серия полиса"}},
    {RosterField::SPNum, "Номер полиса", {"Номер полиса"}},
    {RosterField::SPComp, "СМО", {"СМО", "Страховая компания", "Страховая медицинская организация"}},
    {RosterField::Gorod, "Город", {"Город"}},
    {RosterField::Poselok, "Населенный пункт", {"Поселок", "Населенный пункт"}},
    {RosterField::Ulica, "Улица", {"Улица"}},
    {RosterField::Dom, "Дом", {"Дом"}},
    {RosterField::Kv, "Квартира", {"Квартира", "Кв"}},
};

// A heading reduced to what tells it: lower case, Ё as Е, its words without the dots, commas and
// blanks between them and in alphabetical order ("Ф.И.О." and "ф и о" alike; "Имя Фамилия
// Отчество" as "Фамилия Имя Отчество").
QString headingKey(const QString &heading)
{
    static const QRegularExpression separators(QStringLiteral("[\\s.,;:()/\\\\_-]+"));
    QStringList words = heading.toLower().replace(QChar(0x0451), QChar(0x0435)).split(separators, Qt::SkipEmptyParts);
    // Single letters run together: "Ф.И.О." reads as "ФИО", "Д.Р." as "ДР".
    if (std::all_of(words.begin(), words.end(), [](const QString &w) { return w.size() == 1; }))
        return words.join(QString());
    words.sort();
    return words.join(QLatin1Char(' '));
}

const QHash<QString, RosterField> &knownHeadings()
{
    static const QHash<QString, RosterField> known = [] {
        QHash<QString, RosterField> table;
        for (const FieldNames &names : Fields)
            for (const char *heading : names.headings)
                table.insert(headingKey(QString::fromUtf8(heading)), names.field);
        return table;
    }();
    return known;
}

// The fields the row's cells name, a field named twice read from its first column only.
QList<RosterField> assign(const SheetRow &row, int width)
{
    QList<RosterField> columns(width, RosterField::None);
    for (int column = 0; column < row.size(); ++column) {
        const RosterField field = knownHeadings().value(headingKey(row[column].text), RosterField::None);
        if (!columns.contains(field))
            columns[column] = field;
    }
    return columns;
}

} // namespace

QString RosterFieldCaption(RosterField field)
{
    for (const FieldNames &names : Fields)
        if (names.field == field)
            return QString::fromUtf8(names.caption);
    return {};
}

const QList<RosterField> &AssignableRosterFields()
{
    static const QList<RosterField> fields = [] {
        QList<RosterField> list;
        for (const FieldNames &names : Fields)
            list << names.field;
        return list;
    }();
    return fields;
}

ColumnAssignment RecogniseHeadings(const SheetTable &sheet)
{
    const int width = int(sheet.rows.widest());
    const int searched = std::min(int(sheet.rows.size()), HeadingSearchRows);
    for (int row = 0; row < searched; ++row) {
        QList<RosterField> columns = assign(sheet.rows[row], width);
        if (columns.size() - columns.count(RosterField::None) >= FieldsOfHeadingsRow)
            return {row, columns};
    }
    return {-1, QList<RosterField>(width, RosterField::None)};
}
