/*
 * Carries a student record between the database columns and the form's controls. Two tables bind a
 * column to a control name, a kind of conversion and a reset rule, and loading, saving, clearing,
 * captions and the snapshot of the form walk them by one running index. Widgets are looked up by
 * object name under the root at each use, so the names in the tables must match those of the built
 * pages. The fluorography exemption check box has no row and is handled apart wherever the tables
 * are walked for a whole record. Saving depends on table order, because later columns look at the
 * sex and the "did not pass" mark already written to the record.
 */
#include "records/widgets/studentform.h"

#include "records/widgets/dateedit.h"
#include "records/widgets/radiogroup.h"
#include "storage/values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {

// How a control shows a column.
enum class Kind {
    Text, // edit or combo box text
    ListItem, // drop-down list: the item with that text, no selection when none has it
    ListItemFirst, // drop-down list falling back to its first item
    Reason, // the reason of a student who did not pass: empty unless "Не проходил"
    Check, // check box, 0/1
    Course, // radio item number 1..5, 0 for none
    Sex, // "Мужской" for "М", else "Женский"; stored as the first letter
    RadioText, // radio item text, the first item when none matches
    YesNo, // radio "НЕТ"/"ДА"
    Real, // number text, empty for 0
    Date, // date edit, empty for no date
    FemaleDate, // date stored only for a student who is not male
    FlurDate, // date stored only without the fluorography exemption
};

// What a clear of the form puts into a control.
enum class Default { Kept, Empty, First, Zero };

// A new column is bound by adding a row: kind picks the branch in loadField and saveField, and for
// examination rows that are not Kept also the one in clearedValue. The column is looked up in the
// record's table, the control by its object name.
struct Field {
    const char *column;
    const char *control;
    Kind kind;
    Default reset;
    bool personal; // reset only when the personal data are cleared too
    const char *caption; // as the form labels it, for the messages that name the field
};

// Columns read before the clear that a student who did not pass gets on saving, in saving order.
const Field PersonalFields[] = {
    {"Kurs", "rgKurs", Kind::Course, Default::First, true, "Курс"},
    {"UZ", "cbbUZ", Kind::ListItem, Default::Empty, true, "Учебное заведение"},
    {"DontPass", "cbDontPass", Kind::Check, Default::Empty, false, "Не проходил диспансеризацию"},
    {"RtF", "cbbReasonToFailure", Kind::Reason, Default::First, false, "Причина непрохождения диспансеризации"},
    {"Fam", "cbbFam", Kind::Text, Default::Empty, true, "Фамилия"},
    {"Im", "cbbIm", Kind::Text, Default::Empty, true, "Имя"},
    {"Ot", "cbbOt", Kind::Text, Default::Empty, true, "Отчество"},
    {"Dr", "dedtDr", Kind::Date, Default::Empty, true, "Дата рождения"},
    {"Sex", "rgSex", Kind::Sex, Default::First, true, "Пол"},
    {"Gorod", "cbbGorod", Kind::Text, Default::Empty, true, "Город"},
    {"Poselok", "cbbPoselok", Kind::Text, Default::Empty, true, "Поселок"},
    {"Ulica", "cbbUlica", Kind::Text, Default::Empty, true, "Улица"},
    {"Dom", "edtDom", Kind::Text, Default::Empty, true, "Номер дома"},
    {"Kv", "edtKv", Kind::Text, Default::Empty, true, "Номер квартиры"},
};

// The rest of the record, read after that clear.
const Field ExaminationFields[] = {
    {"SPSer", "edtSPSer", Kind::Text, Default::Empty, false, "Серия полиса"},
    {"SPNum", "edtSPNum", Kind::Text, Default::Empty, false, "Номер полиса"},
    {"SPComp", "cbbSPComp", Kind::Text, Default::Empty, false, "Страховая компания"},
    {"SchetCMO", "rgSchetCMO", Kind::YesNo, Default::Kept, false, "Выставлен счет СМО"},
    {"Mass", "edtMass", Kind::Real, Default::Zero, false, "Масса, кг"},
    {"Rost", "edtRost", Kind::Real, Default::Zero, false, "Рост, см"},
    {"ArtDavl", "edtArtDavl", Kind::Text, Default::Empty, false, "Артериальное давление"},
    {"Inv", "rgInv", Kind::RadioText, Default::First, false, "Инвалидность"},
    {"GrZdor", "rgGrZdor", Kind::RadioText, Default::First, false, "Группа здоровья"},
    {"SozPot", "rgSozPot", Kind::RadioText, Default::Kept, false, "Медико-социальная потребность"},
    {"VTPom", "rgVTPom", Kind::RadioText, Default::First, false, "Высокотехнологичная медпомощь"},
    {"DopObsl", "cbbDopObsl", Kind::ListItemFirst, Default::First, false, "Дополнительное обследование"},
    {"NaprCZ", "rgNaprCZ", Kind::YesNo, Default::First, false, "Направлен в Центр здоровья"},
    {"RtFLOM", "cbbReasonToFailureLOM", Kind::ListItem, Default::Kept, false,
     "Причина невыполнения лечебных мероприятий"},
    {"DateObsl", "dedtDateObsl", Kind::Date, Default::Empty, false, "Дата обследования"},
    {"DatePediator", "dedtDatePediator", Kind::Date, Default::Empty, false, "Терапевт"},
    {"DateOkulist", "dedtDateOkulist", Kind::Date, Default::Empty, false, "Окулист"},
    {"DateOtalor", "dedtDateOtalor", Kind::Date, Default::Empty, false, "Оториноларинголог"},
    {"DateAkGen", "dedtDatePolov", Kind::FemaleDate, Default::Empty, false, "Акушер-гинеколог"},
    {"DateAnalizKr", "dedtDateAnalizKr", Kind::Date, Default::Empty, false, "Анализ крови"},
    {"DateAMochi", "dedtDateAMochi", Kind::Date, Default::Empty, false, "Анализ мочи"},
    {"DateEkg", "dedtDateEkg", Kind::Date, Default::Empty, false, "ЭКГ"},
    {"DateFlur", "dedtDateFlur", Kind::FlurDate, Default::Empty, false, "Флюрография"},
    {"DatePikf", "dedtDatePikf", Kind::Date, Default::Empty, false, "Пикфлоуметрия"},
};

// 14 personal and 24 examination rows give one index running from 0 to 37.
constexpr int PersonalCount = int(std::size(PersonalFields));
constexpr int FieldCount = PersonalCount + int(std::size(ExaminationFields));

// Joins the two tables into one sequence: index 13 is the last personal row, Kv, and index 14 the
// first examination row, SPSer. The index is not checked, so callers stay below FieldCount.
const Field &fieldAt(int i)
{
    return i < PersonalCount ? PersonalFields[i] : ExaminationFields[i - PersonalCount];
}

// Expects the column to be in the record's table; LoadShared tests for that first, as its record
// may lack some.
QVariant columnValue(const TSQLRecord &record, const char *column)
{
    return record.value(record.table().indexOf(QString::fromLatin1(column)));
}

// Writes by column name, yet Save and saveField read the members Sex and DontPass right
// afterwards, so they count on the written value showing there at once.
void setColumn(TSQLPatients &student, const char *column, const QVariant &value)
{
    student.setValue(student.table().indexOf(QString::fromLatin1(column)), value);
}

QString floatToTextOrEmpty(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. The group separator
    // is taken out, so under a Russian locale 1234.5 shows as 1234,5 without a gap.
    return value == 0 ? QString() : QLocale().toString(value, 'g', 15).remove(QLocale().groupSeparator());
}

// The counterpart of floatToTextOrEmpty under the same locale: an empty field reads back as the 0
// it stood for, and so does text that is no number.
double textToFloatOrZero(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    return ok ? value : 0;
}

void selectItem(QComboBox *box, const QString &text, bool firstWhenMissing)
{
    const int index = box->findText(text, Qt::MatchExactly);
    // Index -1 leaves the box without a selection, so a value of the previously shown student does
    // not linger.
    box->setCurrentIndex(index >= 0 ? index : (firstWhenMissing ? 0 : -1));
}

} // namespace

// Looks up no control yet, so only the later calls need the pages to be built.
StudentForm::StudentForm(QWidget *root) : m_root(root) {}

// Searches the whole tree under the root for a child of this type and name. Release builds drop
// the assertion, so renaming a control in a form means renaming it in the tables and in the calls
// here as well.
template <class T>
T *StudentForm::control(const char *name) const
{
    T *widget = m_root->findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT_X(widget, "StudentForm", name);
    return widget;
}

// Reads the check box as it stands now, not a loaded or saved record.
bool StudentForm::DontPass() const
{
    return control<QCheckBox>("cbDontPass")->isChecked();
}

void StudentForm::loadField(int i, const QVariant &value)
{
    const Field &f = fieldAt(i);
    switch (f.kind) {
    case Kind::Text:
        // Text rows cover both combo boxes (cbbFam) and plain edits (edtDom), so the combo box is
        // tried first, without the assertion in control().
        if (auto *box = m_root->findChild<QComboBox *>(QString::fromLatin1(f.control)))
            box->setCurrentText(value.toString());
        else
            control<QLineEdit>(f.control)->setText(value.toString());
        break;
    case Kind::ListItem:
    case Kind::Reason:
        selectItem(control<QComboBox>(f.control), value.toString(), false);
        break;
    case Kind::ListItemFirst:
        selectItem(control<QComboBox>(f.control), value.toString(), true);
        break;
    case Kind::Check:
        control<QCheckBox>(f.control)->setChecked(value.toBool());
        break;
    case Kind::Course:
        // Courses count from 1 and radio items from 0: course 3 selects item 2, and course 0 gives
        // -1, which unchecks the group.
        control<RadioGroup>(f.control)->setItemIndex(value.toInt() - 1);
        break;
    case Kind::Sex:
        // Item 1 has to be the male one, since saving stores the first letter of the chosen item's
        // text. Any value other than "М", an empty one included, selects item 0.
        control<RadioGroup>(f.control)->setItemIndex(value.toString() == QStringLiteral("М") ? 1 : 0);
        break;
    case Kind::RadioText:
        control<RadioGroup>(f.control)->setByText(value.toString());
        break;
    case Kind::YesNo:
        control<RadioGroup>(f.control)->setItemIndex(value.toString() == QStringLiteral("ДА") ? 1 : 0);
        break;
    case Kind::Real:
        control<QLineEdit>(f.control)->setText(floatToTextOrEmpty(value.toDouble()));
        break;
    case Kind::Date:
    case Kind::FemaleDate:
    case Kind::FlurDate:
        control<DateEdit>(f.control)->setDate(value.toDateTime().date());
        break;
    }
}

// Converts what the control holds back to the column's type and writes it to the student. Must run
// in table order, because FemaleDate relies on the sex saved before it.
void StudentForm::saveField(int i, TSQLPatients &student) const
{
    const Field &f = fieldAt(i);
    QVariant value;
    switch (f.kind) {
    case Kind::Text:
        if (auto *box = m_root->findChild<QComboBox *>(QString::fromLatin1(f.control)))
            value = box->currentText();
        else
            value = control<QLineEdit>(f.control)->text();
        break;
    case Kind::ListItem:
    case Kind::ListItemFirst:
        value = control<QComboBox>(f.control)->currentText();
        break;
    case Kind::Reason:
        // The reason list may still hold a choice after the check box is cleared; the choice is
        // stored only while the box is checked.
        value = DontPass() ? control<QComboBox>(f.control)->currentText() : QString();
        break;
    case Kind::Check:
        value = control<QCheckBox>(f.control)->isChecked();
        break;
    case Kind::Course:
        // No choice is index -1 and is stored as 0, which loadField turns back into no choice.
        value = control<RadioGroup>(f.control)->itemIndex() + 1;
        break;
    case Kind::Sex:
        value = control<RadioGroup>(f.control)->selectedText().left(1);
        break;
    case Kind::RadioText:
        value = control<RadioGroup>(f.control)->selectedText();
        break;
    case Kind::YesNo:
        value = control<RadioGroup>(f.control)->itemIndex() == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕТ");
        break;
    case Kind::Real:
        value = textToFloatOrZero(control<QLineEdit>(f.control)->text());
        break;
    case Kind::Date:
        value = DateValue(control<DateEdit>(f.control)->date());
        break;
    case Kind::FemaleDate:
        // Sex comes from the record, not the control: its row is in the personal table, so Save
        // has already written it. A date left in the hidden field of a male student is dropped.
        value = student.Sex == QStringLiteral("М") ? QDateTime() : DateValue(control<DateEdit>(f.control)->date());
        break;
    case Kind::FlurDate:
        // The exemption has no column in the tables: it is kept as an empty date, from which Load
        // checks the box again.
        value = control<QCheckBox>("cbMedOtvod")->isChecked() ? QDateTime()
                                                              : DateValue(control<DateEdit>(f.control)->date());
        break;
    }
    setColumn(student, f.column, value);
}

// Finds the widget's class first, because how a reset rule is carried out depends on the control
// and not on the field's kind. Clear skips the Kept rows, so they don't get here. clearedValue has
// to follow any change made to these rules.
void StudentForm::clearField(int i)
{
    const Field &f = fieldAt(i);
    QWidget *widget = control<QWidget>(f.control);
    if (auto *group = qobject_cast<RadioGroup *>(widget)) {
        if (f.reset == Default::First)
            group->setItemIndex(0);
    } else if (auto *box = qobject_cast<QComboBox *>(widget)) {
        // An editable box can hold text that is in no list, so its text is emptied; a plain
        // drop-down list can only lose its selection.
        if (f.reset == Default::First)
            box->setCurrentIndex(0);
        else if (box->isEditable())
            box->setCurrentText(QString());
        else
            box->setCurrentIndex(-1);
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        // Unchecking cbDontPass emits its toggled signal, through which PersonalPage brings the
        // insurance box back.
        check->setChecked(false);
    } else if (auto *date = qobject_cast<DateEdit *>(widget)) {
        date->setDate(QDate());
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        // Mass and height are reset to a visible 0, which the key filter replaces with the first
        // digit typed. Loading a stored 0 leaves the field empty instead; both are saved as 0.
        edit->setText(f.reset == Default::Zero ? QStringLiteral("0") : QString());
    }
}

void StudentForm::Load(const TSQLPatients &student)
{
    for (int i = 0; i < FieldCount; ++i)
        loadField(i, columnValue(student, fieldAt(i).column));
    // Anything but "М" counts as female here, as in saveField, so a record without a sex still
    // shows the gynaecologist's date.
    const bool female = student.Sex != QStringLiteral("М");
    control<QLabel>("lblPolov")->setVisible(female);
    control<DateEdit>("dedtDatePolov")->setVisible(female);
    // An empty fluorography date means the student is exempt from it.
    control<QCheckBox>("cbMedOtvod")->setChecked(!student.DateFlur.isValid());
}

// Fills the controls whose columns the record has and leaves the others as they are. The exemption
// check box and the visibility of the gynaecologist's date are not touched either.
void StudentForm::LoadShared(const TSQLRecord &record)
{
    for (int i = 0; i < FieldCount; ++i)
        if (record.table().indexOf(QString::fromLatin1(fieldAt(i).column)) >= 0)
            loadField(i, columnValue(record, fieldAt(i).column));
}

void StudentForm::Save(TSQLPatients &student) const
{
    // The personal rows go first, because the second loop needs student.DontPass and student.Sex
    // already set from the controls.
    for (int i = 0; i < PersonalCount; ++i)
        saveField(i, student);
    // For a student who did not pass, the cleared values go straight into the record while the
    // controls keep what was typed: a mass of 60 on the form is stored as 0. Kept rows, such as
    // SozPot and RtFLOM, are still read from their controls.
    for (int i = PersonalCount; i < FieldCount; ++i)
        if (student.DontPass && fieldAt(i).reset != Default::Kept)
            setColumn(student, fieldAt(i).column, clearedValue(i));
        else
            saveField(i, student);
    // Has to follow the loop: SchetCMO is a Kept row, so the loop has just stored the choice shown
    // on the form.
    if (student.DontPass) // a student who did not take the examination is not invoiced
        student.SchetCMO = QStringLiteral("НЕТ");
}

// What saveField reads from the control once clearField has reset it.
QVariant StudentForm::clearedValue(int i) const
{
    const Field &f = fieldAt(i);
    switch (f.kind) {
    case Kind::RadioText:
        return control<RadioGroup>(f.control)->items().value(0);
    case Kind::YesNo:
        return QStringLiteral("НЕТ");
    case Kind::ListItem:
    case Kind::ListItemFirst:
        // DopObsl gives the text of its first item, or an empty text while its list is empty.
        return f.reset == Default::First ? control<QComboBox>(f.control)->itemText(0) : QString();
    case Kind::Real:
        return 0.0;
    case Kind::Date:
    case Kind::FemaleDate:
    case Kind::FlurDate:
        return QDateTime();
    case Kind::Check:
        return false;
    // Save asks only for examination rows, and of these four kinds only Text occurs there, so the
    // empty text below is that of a cleared field.
    case Kind::Text:
    case Kind::Reason:
    case Kind::Course:
    case Kind::Sex:
        break;
    }
    return QString();
}

void StudentForm::ResetExamination()
{
    // Clear passes over this group because its row is Kept, so it is set to its first item here.
    control<RadioGroup>("rgSchetCMO")->setItemIndex(0);
    Clear(false);
}

// Takes the controls' state as texts in table order: the item index for radio groups, 0 or 1 for
// check boxes, the visible text for combo boxes and edits. Two results can be compared to see
// whether the form changed.
QStringList StudentForm::Shown() const
{
    QStringList shown;
    for (int i = 0; i < FieldCount; ++i) {
        const QWidget *widget = control<QWidget>(fieldAt(i).control);
        if (const auto *group = qobject_cast<const RadioGroup *>(widget))
            shown << QString::number(group->itemIndex());
        else if (const auto *box = qobject_cast<const QComboBox *>(widget))
            shown << box->currentText();
        else if (const auto *check = qobject_cast<const QCheckBox *>(widget))
            shown << QString::number(check->isChecked());
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            shown << edit->text();
    }
    // Added by hand, since the exemption has no row in the tables and a change of it alone would
    // not show.
    shown << QString::number(control<QCheckBox>("cbMedOtvod")->isChecked());
    return shown;
}

// Bound columns match in any letter case, so "fam" gives "Фамилия". The few columns without a
// control must match exactly, and an unknown name comes back unchanged.
QString StudentForm::Caption(const QString &column)
{
    for (int i = 0; i < FieldCount; ++i)
        if (column.compare(QLatin1String(fieldAt(i).column), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(fieldAt(i).caption);
    static const QHash<QString, QString> unbound{{QStringLiteral("Anketa"), QStringLiteral("Анамнестическая анкета")},
                                                 {QStringLiteral("MO"), QStringLiteral("МО")},
                                                 {QStringLiteral("DateUrolog"), QStringLiteral("Уролог")}};
    return unbound.value(column, column);
}

void StudentForm::Clear(bool withPersonalData)
{
    for (int i = 0; i < FieldCount; ++i) {
        const Field &f = fieldAt(i);
        // Without the personal data, the name, course and address stay, but the "did not pass"
        // mark and its reason are reset, as their rows are not marked personal.
        if (f.reset != Default::Kept && (withPersonalData || !f.personal))
            clearField(i);
    }
    control<QCheckBox>("cbMedOtvod")->setChecked(false);
    // The hook is optional and runs last, when the controls already show their reset values.
    if (m_clearHook)
        m_clearHook();
}
