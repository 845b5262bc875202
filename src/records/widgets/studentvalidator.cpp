#include "records/widgets/studentvalidator.h"

#include "common/text.h"
#include "records/validation.h"
#include "records/widgets/dateedit.h"
#include "records/widgets/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QVariant>

namespace {

// Line edits and combo boxes already have a Qt property called "frame".
constexpr char FrameProperty[] = "validity";
// Must stay above FrameStyle, which is built from both during static initialisation, in order of
// definition.
const QString Valid = QStringLiteral("valid");
const QString Invalid = QStringLiteral("invalid");

// For "valid" the first rule becomes *[validity="valid"] { border: 2px solid #00FF00; }, and the
// second changes only the border colour.
QString frameRule(const QString &frame, const char *colour, const char *activeColour)
{
    return QStringLiteral("*[%1=\"%2\"] { border: 2px solid %3; }"
                          "*[%1=\"%2\"]:focus, *[%1=\"%2\"]:hover { border-color: %4; }")
        .arg(QLatin1String(FrameProperty), frame, QLatin1String(colour), QLatin1String(activeColour));
}

// Lime and red, darker while the control has the focus or the mouse; a control without the
// property matches no rule and keeps its own look.
const QString FrameStyle = frameRule(Valid, "#00FF00", "#008000") + frameRule(Invalid, "#FF0000", "#800000");

// The constructor styles these controls and ResetFrames clears them. A control that is checked but
// not listed here would get the property without any visible frame.
const char *const ValidatedControls[] = {
    "cbbUZ",          "cbbFam",           "cbbIm",
    "cbbOt",          "dedtDr",           "cbbGorod",
    "cbbPoselok",     "cbbUlica",         "edtDom",
    "edtSPSer",       "edtSPNum",         "cbbSPComp",
    "edtMass",        "edtRost",          "edtArtDavl",
    "dedtDateObsl",   "dedtDatePediator", "dedtDateOkulist",
    "dedtDateOtalor", "dedtDatePolov",    "dedtDateAnalizKr",
    "dedtDateAMochi", "dedtDateEkg",      "dedtDateFlur",
    "dedtDatePikf",
};

// An empty frame matches neither rule and so restores the control's look. An unset property also
// reads as empty, so resetting an untouched control returns early without a repolish.
void setFrame(QWidget *control, const QString &frame)
{
    if (FrameOf(control) == frame)
        return;
    control->setProperty(FrameProperty, frame);
    // Style sheets read dynamic properties only when the widget is polished.
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}

// Hands the verdict back so that a check can frame a control and combine its result in one
// expression.
bool mark(QWidget *control, bool passed)
{
    setFrame(control, passed ? Valid : Invalid);
    return passed;
}

// A typed value joins the combo box's suggestions, without the blanks around it.
bool takeFilledCombo(QComboBox *combo)
{
    if (combo->currentText().isEmpty())
        return false;
    const QString trimmed = TrimControls(combo->currentText());
    if (combo->findText(trimmed) < 0)
        combo->addItem(trimmed);
    combo->setCurrentText(trimmed);
    return true;
}

// Accepts combo boxes and line edits only: whatever is not a combo box is taken to be a line edit.
bool takeFilled(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return takeFilledCombo(combo);
    return !qobject_cast<QLineEdit *>(control)->text().isEmpty();
}

} // namespace

// Looking up every listed control here makes a missing one stop the program at construction, not
// at the first save.
StudentValidator::StudentValidator(QTabWidget *pages) : m_pages(pages)
{
    for (const char *name : ValidatedControls)
        control(name)->setStyleSheet(FrameStyle);
}

// Searches the whole tree under the tab widget. A control of the right name but another type is
// not found either, and ends in qFatal.
template <typename T>
T *StudentValidator::control(const char *name) const
{
    T *found = m_pages->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("StudentValidator: no control %s", name);
    return found;
}

bool StudentValidator::ValidateStudent(const QDate &today)
{
    bool personal = CheckFilled({"cbbFam", "cbbIm", "cbbOt", "edtSPNum", "cbbSPComp", "cbbUZ"});
    personal = CheckPolicySeries() && personal;
    personal = CheckAddress() && personal;
    personal = CheckDates({"dedtDr"}, today, false) && personal;

    bool examination = CheckNumbers({{"edtMass", MassLimit}, {"edtRost", HeightLimit}});
    examination = CheckPressure("edtArtDavl") && examination;

    bool dates = control<QCheckBox>("cbMedOtvod")->isChecked() || CheckDates({"dedtDateFlur"}, today, true);
    dates =
        CheckDates({"dedtDateObsl", "dedtDatePediator", "dedtDateAnalizKr", "dedtDateAMochi"}, today, true) && dates;
    dates = CheckOptionalDates(today) && dates;

    BringForwardFirstFailure(personal, examination, dates);
    return personal && examination && dates;
}

void StudentValidator::ResetFrames()
{
    for (const char *name : ValidatedControls)
        setFrame(control(name), QString());
}

bool StudentValidator::CheckFilled(std::initializer_list<const char *> names)
{
    bool passed = true;
    for (const char *name : names) {
        QWidget *filled = control(name);
        // With passed on the right, a failure sticks but the remaining controls are still marked.
        passed = mark(filled, takeFilled(filled)) && passed;
    }
    return passed;
}

bool StudentValidator::CheckDates(std::initializer_list<const char *> names, const QDate &today, bool recent)
{
    bool passed = true;
    for (const char *name : names) {
        auto *edit = control<DateEdit>(name);
        passed = mark(edit, DatePasses(edit->date(), today, recent)) && passed;
    }
    return passed;
}

// The dates that may stay empty are judged only when filled. Green on one that passes would read as
// if it had to be filled, so it keeps its own look; a wrong one is framed red like any failure.
bool StudentValidator::CheckOptionalDates(const QDate &today)
{
    const QDate birth = PlausibleBirthDate(today);
    bool passed = true;
    for (const char *name : OptionalDates()) {
        auto *edit = control<DateEdit>(name);
        // The text, not the date: a field left holding no real date is filled all the same.
        const bool right = edit->text().isEmpty() || DateWithinLife(edit->date(), birth, today);
        setFrame(edit, right ? QString() : Invalid);
        passed = right && passed;
    }
    return passed;
}

QList<const char *> StudentValidator::OptionalDates() const
{
    QList<const char *> names = {"dedtDateOkulist", "dedtDateOtalor", "dedtDateEkg", "dedtDatePikf"};
    // A man's gynaecologist date is hidden from him and never stored.
    if (!control<RadioGroup>("rgSex")->selectedText().startsWith(u'М'))
        names.append("dedtDatePolov");
    return names;
}

// The other dates are held against the birth date only when it is plausible itself: a wrong birth
// date is the one to correct, not every date that came after it.
QDate StudentValidator::PlausibleBirthDate(const QDate &today) const
{
    const QDate birth = control<DateEdit>("dedtDr")->date();
    return DatePasses(birth, today, false) ? birth : QDate();
}

bool StudentValidator::CheckNumbers(std::initializer_list<std::pair<const char *, double>> limits)
{
    bool passed = true;
    for (const auto &[name, limit] : limits) {
        auto *edit = control<QLineEdit>(name);
        // The text is judged with the default QLocale, so the accepted decimal separator follows
        // the application's locale.
        passed = mark(edit, NumberPasses(edit->text(), limit, QLocale())) && passed;
    }
    return passed;
}

bool StudentValidator::CheckPressure(const char *name)
{
    auto *edit = control<QLineEdit>(name);
    return mark(edit, PressurePasses(edit->text()));
}

// The policy number decides: if it requires a series, an empty one fails; otherwise the series is
// cleared and the check passes.
bool StudentValidator::CheckPolicySeries()
{
    if (SeriesRequired(control<QLineEdit>("edtSPNum")->text()))
        return CheckFilled({"edtSPSer"});
    control<QLineEdit>("edtSPSer")->clear();
    return true;
}

bool StudentValidator::CheckAddress()
{
    // Only the part of the address that applies is judged; the other keeps no stale frame.
    for (const char *name : {"cbbGorod", "cbbPoselok", "cbbUlica"})
        setFrame(control(name), QString());
    // A town address needs the street, any other address the settlement.
    if (!control<QComboBox>("cbbGorod")->currentText().isEmpty())
        return CheckFilled({"cbbGorod", "cbbUlica", "edtDom"});
    // The house is judged in both cases, which is why the reset above leaves edtDom out.
    return CheckFilled({"cbbPoselok", "edtDom"});
}

// The array's order decides which page wins: if examination and dates both fail, tsVrach2 is
// shown. With no failure the current page stays.
void StudentValidator::BringForwardFirstFailure(bool personalPassed, bool examinationPassed, bool datesPassed)
{
    const std::pair<const char *, bool> pages[] = {
        {"tsVrach1", personalPassed}, {"tsVrach2", examinationPassed}, {"tsDates", datesPassed}};
    for (const auto &[page, passed] : pages) {
        if (!passed) {
            m_pages->setCurrentWidget(control(page));
            return;
        }
    }
}

QString FrameOf(const QWidget *control)
{
    return control->property(FrameProperty).toString();
}
