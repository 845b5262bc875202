// The three pages of the examination form and their own controls: panels that replace each
// other, the date buttons, the empty-able date edit, the radio group and the field limits.
#include "records/widgets/dateedit.h"
#include "records/widgets/datespage.h"
#include "records/widgets/examinationpage.h"
#include "records/widgets/personalpage.h"
#include "records/widgets/radiogroup.h"

#include "entering.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Searches all levels below the page by object name. A missing name or a wrong type ends the whole
// test program through qFatal, so callers can use the pointer without a check. The default type
// serves where only visibility, focus or ancestry is looked at.
template <typename T = QWidget>
T *control(const QWidget *page, const char *name)
{
    T *found = page->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

DateEdit *dateEdit(const QWidget *page, const char *name)
{
    return control<DateEdit>(page, name);
}

// QTest::keyClicks sends Latin-1 only; the program is typed in Cyrillic.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// These four and the four tests below, together with dedtDateFlur and dedtDateObsl, are the ten
// date fields that cleanDatesEmptiesAllTen counts.
const char *const kDoctorDates[] = {"dedtDatePediator", "dedtDatePolov", "dedtDateOkulist", "dedtDateOtalor"};
const char *const kTestDates[] = {"dedtDateAnalizKr", "dedtDateAMochi", "dedtDateEkg",
                                  "dedtDatePikf"}; // and dedtDateFlur, which has its own rule

} // namespace

// Qt Test runs a slot ending in _data first and then its partner once for each row added there.
// Every test builds its own widgets, so none depends on what another left behind.
class TestFormPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dontPassReplacesInsuranceByReasons();
    void medOtvodDisablesAndEmptiesFluorography();
    void fillDatesObsl_data();
    void fillDatesObsl();
    void cleanDatesEmptiesAllTen();
    void radioGroupSetByText_data();
    void radioGroupSetByText();
    void radioGroupCanHaveNoChoice();
    void dateEditTyping_data();
    void dateEditTyping();
    void dateEditEnteredAndRetyped_data();
    void dateEditEnteredAndRetyped();
    void dateEditSetAndClear();
    void dateEditCalendarButtons_data();
    void dateEditCalendarButtons();
    void typedNameTurnsUpperCase();
    void lengthLimits_data();
    void lengthLimits();
    void enterMovesToNextField();
    void institutionsKeepChoice();
};

void TestFormPages::initTestCase()
{
    // Runs once, before any widget exists, because widgets pick up the default locale when they
    // are created.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestFormPages::dontPassReplacesInsuranceByReasons()
{
    PersonalPage page;
    QCOMPARE(page.objectName(), QStringLiteral("tsVrach1"));
    auto *dontPass = control<QCheckBox>(&page, "cbDontPass");
    auto *insurance = control(&page, "gbInsurance");
    auto *reasons = control(&page, "gbReasons");
    QSignalSpy changed(&page, &PersonalPage::dontPassChanged);

    // Ticking comes first because the box starts unticked and setChecked signals only a change.
    // Each pass takes its one signal off the spy, so the final isEmpty() shows that no toggle
    // reported twice.
    for (const bool checked : {true, false}) {
        dontPass->setChecked(checked);
        // isHidden() reads the panel's own flag. The page is never shown here, so isVisible()
        // would be false for both panels.
        QCOMPARE(insurance->isHidden(), checked);
        QCOMPARE(reasons->isHidden(), !checked);
        QCOMPARE(changed.takeFirst().at(0).toBool(), checked);
    }
    QVERIFY(changed.isEmpty());
}

void TestFormPages::medOtvodDisablesAndEmptiesFluorography()
{
    DatesPage page;
    auto *medOtvod = control<QCheckBox>(&page, "cbMedOtvod");
    DateEdit *flur = dateEdit(&page, "dedtDateFlur");
    // Gives the field a date first; otherwise the emptiness checked below would prove nothing.
    flur->setDate(QDate(2025, 10, 1));

    medOtvod->setChecked(true);
    QVERIFY(!flur->isEnabled());
    QVERIFY(flur->isEmpty());

    // Unticking enables the field again but does not bring the old date back.
    medOtvod->setChecked(false);
    QVERIFY(flur->isEnabled());
    QVERIFY(flur->isEmpty());
}

void TestFormPages::fillDatesObsl_data()
{
    // By the rows below, 0 fills both groups, 1 the doctors' dates and 2 the tests' dates.
    // testsFilled covers fluorography as well, except where medOtvod is set.
    QTest::addColumn<int>("tag");
    QTest::addColumn<QDate>("examDate");
    QTest::addColumn<bool>("medOtvod");
    QTest::addColumn<bool>("doctorsFilled");
    QTest::addColumn<bool>("testsFilled");

    const QDate set(2025, 9, 15);
    QTest::newRow("all, empty date") << 0 << QDate() << false << true << true;
    QTest::newRow("all, date set") << 0 << set << false << true << true;
    QTest::newRow("examinations, empty date") << 1 << QDate() << false << true << false;
    QTest::newRow("examinations, date set") << 1 << set << false << true << false;
    QTest::newRow("tests, empty date") << 2 << QDate() << false << false << true;
    QTest::newRow("tests, date set") << 2 << set << false << false << true;
    QTest::newRow("all, exempt from fluorography") << 0 << set << true << true << true;
    QTest::newRow("tests, exempt from fluorography") << 2 << QDate() << true << false << true;
}

void TestFormPages::fillDatesObsl()
{
    QFETCH(int, tag);
    QFETCH(QDate, examDate);
    QFETCH(bool, medOtvod);
    QFETCH(bool, doctorsFilled);
    QFETCH(bool, testsFilled);
    // Passed in rather than read from the clock, and different from the date used in the rows, so
    // the result shows which of the two was taken.
    const QDate today(2025, 11, 20);

    DatesPage page;
    // Even with the gynecologist hidden, all four names in kDoctorDates are expected to be filled
    // for tags 0 and 1.
    page.setGynecologistVisible(false);
    dateEdit(&page, "dedtDateObsl")->setDate(examDate);
    control<QCheckBox>(&page, "cbMedOtvod")->setChecked(medOtvod);

    page.FillDatesObsl(tag, today);

    // A date already on the page wins over today. When the field is empty it receives today
    // itself, whatever the tag: row "tests, empty date" ends with 20.11.2025 in dedtDateObsl and
    // in the tests, and nothing in the doctors' dates.
    const QDate expected = examDate.isValid() ? examDate : today;
    QCOMPARE(dateEdit(&page, "dedtDateObsl")->date(), expected);
    for (const char *name : kDoctorDates)
        QCOMPARE(dateEdit(&page, name)->date(), doctorsFilled ? expected : QDate());
    for (const char *name : kTestDates)
        QCOMPARE(dateEdit(&page, name)->date(), testsFilled ? expected : QDate());
    // The exemption beats the fill: with tag 0 and medOtvod set, all other dates are filled and
    // this one stays empty.
    QCOMPARE(dateEdit(&page, "dedtDateFlur")->date(), testsFilled && !medOtvod ? expected : QDate());
}

void TestFormPages::cleanDatesEmptiesAllTen()
{
    DatesPage page;
    page.FillDatesObsl(DatesPage::FillAll, QDate(2025, 11, 20));
    const QList<DateEdit *> dates = page.findChildren<DateEdit *>();
    // Guards the loop below, which would pass without checking anything if no field were found. A
    // new date field on the page changes this number.
    QCOMPARE(dates.size(), 10);

    control<QPushButton>(&page, "btnCleanDates")->click();

    for (const DateEdit *date : dates)
        QVERIFY2(date->isEmpty(), qPrintable(date->objectName()));
}

void TestFormPages::radioGroupSetByText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");

    QTest::newRow("first") << "I" << 0;
    QTest::newRow("middle") << "III" << 2;
    QTest::newRow("last") << "V" << 4;
    // Text that matches no item selects the first one rather than clearing the choice; matching is
    // exact, so "ii" does not find "II".
    QTest::newRow("unknown falls back to the first") << "VI" << 0;
    QTest::newRow("empty falls back to the first") << "" << 0;
    QTest::newRow("case matters") << "ii" << 0;
}

void TestFormPages::radioGroupSetByText()
{
    QFETCH(QString, text);
    QFETCH(int, index);

    RadioGroup group;
    group.setItems({"I", "II", "III", "IV", "V"});
    // Index 3 is expected by none of the rows, so a setByText that did nothing would fail in each
    // of them.
    group.setItemIndex(3);
    group.setByText(text);

    QCOMPARE(group.itemIndex(), index);
    QCOMPARE(group.selectedText(), group.items().at(index));
}

void TestFormPages::radioGroupCanHaveNoChoice()
{
    RadioGroup group;
    group.setItems({"НЕТ", "ДА"});
    // Setting the items selects nothing; -1 stands for no choice, and selectedText() is then
    // empty.
    QCOMPARE(group.itemIndex(), -1);
    QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);

    group.setItemIndex(1);
    // A click on a button must be reported just like a change made by code.
    group.findChildren<QRadioButton *>().at(0)->click();
    group.setItemIndex(-1);

    QCOMPARE(group.itemIndex(), -1);
    QCOMPARE(group.selectedText(), QString());
    // One signal per change, in order: 1 from the code, 0 from the click, -1 from the clearing.
    // The size check rules out extra signals, such as one for the button that loses its mark.
    const QList<int> reported = {changed.at(0).at(0).toInt(), changed.at(1).at(0).toInt(), changed.at(2).at(0).toInt()};
    QCOMPARE(reported, QList<int>({1, 0, -1}));
    QCOMPARE(changed.size(), 3);
}

void TestFormPages::dateEditTyping_data()
{
    QTest::addColumn<QString>("typed");
    // What the field shows before focus leaves it. The dots are put in while typing, so "0503"
    // already reads "05.03", and an impossible day such as 31.02.2024 is still shown at this
    // stage.
    QTest::addColumn<QString>("shownWhileTyping");
    QTest::addColumn<QDate>("date");

    QTest::newRow("digits only") << "05032024"
                                 << "05.03.2024" << QDate(2024, 3, 5);
    QTest::newRow("with the dots") << "05.03.2024"
                                   << "05.03.2024" << QDate(2024, 3, 5);
    QTest::newRow("letters refused") << "0a5b0320x24"
                                     << "05.03.2024" << QDate(2024, 3, 5);
    QTest::newRow("too many digits") << "050320241"
                                     << "05.03.2024" << QDate(2024, 3, 5);
    QTest::newRow("incomplete, dropped on leaving") << "0503"
                                                    << "05.03" << QDate();
    QTest::newRow("no such day, dropped on leaving") << "31022024"
                                                     << "31.02.2024" << QDate();
}

void TestFormPages::dateEditTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shownWhileTyping);
    QFETCH(QDate, date);

    QWidget window;
    auto *edit = new DateEdit(&window);
    // Somewhere for the focus to go: leaving the field is what drops an unfinished or impossible
    // date. Focus moves reliably only in an active window, hence the wait below.
    auto *next = new QLineEdit(&window);
    next->move(0, 40);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shownWhileTyping);
    next->setFocus();

    // After leaving, the three views must agree: either a valid date with its text, or a null
    // date, isEmpty() and no text. "0503" ends as the latter.
    QCOMPARE(edit->date(), date);
    QCOMPARE(edit->isEmpty(), date.isNull());
    QCOMPARE(edit->text(), date.isNull() ? QString() : shownWhileTyping);
}

// However the user comes into a filled date, eight digits typed next are the new date.
void TestFormPages::dateEditEnteredAndRetyped_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("clickedBefore"); // the character a click lands in front of

    // In "10.09.2026" position 3 is in front of the month, 7 is after the first digit of the year
    // and 10 is behind the last digit. The keyboard rows do not click, so their 0 only fills the
    // column.
    QTest::newRow("click on the month") << Entry::Click << 3;
    QTest::newRow("click on the year") << Entry::Click << 7;
    QTest::newRow("click past the year") << Entry::Click << 10;
    QTest::newRow("Tab") << Entry::Tab << 0;
    QTest::newRow("Shift+Tab") << Entry::Backtab << 0;
}

void TestFormPages::dateEditEnteredAndRetyped()
{
    QFETCH(Entry, entry);
    QFETCH(int, clickedBefore);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit;
    auto *edit = new DateEdit;
    auto *after = new QLineEdit;
    // The order of adding is also the Tab order: Tab reaches the date from the field before it,
    // Shift+Tab from the one after.
    layout->addWidget(before);
    layout->addWidget(edit);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setDate(QDate(2026, 9, 10));
    // The caret is placed here only to measure where that character is drawn; the middle of its
    // rectangle becomes the point to click.
    edit->setCursorPosition(clickedBefore);
    const QPoint clicked = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();

    enterField(edit, entry, entry == Entry::Tab ? before : after, clicked);
    // Eight digits without dots must replace the whole date wherever the caret landed. The text is
    // checked while still in the field, the date after Tab has left it.
    QTest::keyClicks(edit, QStringLiteral("11092026"));

    QCOMPARE(edit->text(), QStringLiteral("11.09.2026"));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->date(), QDate(2026, 9, 11));
}

void TestFormPages::dateEditSetAndClear()
{
    DateEdit edit;
    QVERIFY(edit.isEmpty());
    QVERIFY(edit.date().isNull());
    QSignalSpy changed(&edit, &DateEdit::dateChanged);

    edit.setDate(QDate(2026, 12, 15));
    QCOMPARE(edit.text(), QStringLiteral("15.12.2026"));
    QCOMPARE(edit.date(), QDate(2026, 12, 15));
    QVERIFY(!edit.isEmpty());

    edit.clear();
    QVERIFY(edit.isEmpty());
    QCOMPARE(edit.text(), QString());

    edit.setDate(QDate(2026, 1, 2));
    edit.setDate(QDate());
    QVERIFY(edit.isEmpty());

    // One signal for each of the four calls: two dates set, clear(), and a null date, which
    // empties the field just as clear() does. The second signal carries the null date of clear().
    QCOMPARE(changed.size(), 4);
    QCOMPARE(changed.at(1).at(0).toDate(), QDate());
}

void TestFormPages::dateEditCalendarButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("date");

    QTest::newRow("today") << "Сегодня" << QDate::currentDate();
    QTest::newRow("clear") << "Очистить" << QDate();
}

void TestFormPages::dateEditCalendarButtons()
{
    QFETCH(QString, button);
    QFETCH(QDate, date);

    DateEdit edit;
    // Neither today nor empty, so both buttons have to change it.
    edit.setDate(QDate(2020, 2, 29));
    edit.showCalendar();
    // Looked up after showCalendar() among the descendants of the field and told apart by their
    // labels, so renaming a button breaks this test.
    const QList<QPushButton *> buttons = edit.findChildren<QPushButton *>();
    const auto pressed =
        std::find_if(buttons.begin(), buttons.end(), [&](const QPushButton *b) { return b->text() == button; });
    // Must stand before the click, which would otherwise go through the end iterator.
    QVERIFY(pressed != buttons.end());
    QVERIFY(edit.findChild<QCalendarWidget *>());

    (*pressed)->click();

    QCOMPARE(edit.date(), date);
}

void TestFormPages::typedNameTurnsUpperCase()
{
    PersonalPage page;
    auto *fam = control<QComboBox>(&page, "cbbFam");
    QLineEdit *line = fam->lineEdit();

    typeText(fam, QStringLiteral("ёлкин"));
    QCOMPARE(fam->currentText(), QStringLiteral("ЁЛКИН"));
    // The caret is checked because turning the text to upper case can move it: after five letters
    // it has to be at 5.
    QCOMPARE(line->cursorPosition(), 5);

    // Inserts in the middle: "ЁЛ|КИН" with "о" becomes "ЁЛО|КИН", caret at 3. A caret thrown to
    // the end would be at 6, and the next letter typed would land in the wrong place.
    line->setCursorPosition(2);
    typeText(fam, QStringLiteral("о"));
    QCOMPARE(fam->currentText(), QStringLiteral("ЁЛОКИН"));
    QCOMPARE(line->cursorPosition(), 3);

    // Text set by the program is turned to upper case as well, not only typed keys.
    fam->setEditText(QStringLiteral("Петров"));
    QCOMPARE(fam->currentText(), QStringLiteral("ПЕТРОВ"));
}

void TestFormPages::lengthLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");

    for (const char *name : {"cbbFam", "cbbIm", "cbbOt", "cbbGorod", "cbbPoselok", "cbbUlica", "cbbSPComp"})
        QTest::newRow(name) << name << 28;
    for (const char *name : {"edtDom", "edtKv", "edtSPSer", "edtSPNum"})
        QTest::newRow(name) << name << 16;
    QTest::newRow("edtRost") << "edtRost" << 6;
    QTest::newRow("edtMass") << "edtMass" << 6;
    QTest::newRow("edtArtDavl") << "edtArtDavl" << 7;
}

void TestFormPages::lengthLimits()
{
    QFETCH(QString, name);
    QFETCH(int, limit);

    // Both pages share one parent, so a name from either is found by the same search, and the
    // parent deletes them.
    QWidget form;
    new PersonalPage(&form);
    new ExaminationPage(&form);
    QWidget *field = form.findChild<QWidget *>(name);
    QVERIFY(field);
    auto *combo = qobject_cast<QComboBox *>(field);
    // A combo box takes its limit in its inner line edit; the other fields are line edits
    // themselves. A field of any other kind gives null and stops at the check below.
    QLineEdit *line = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(field);
    QVERIFY(line);

    // Five more than fit: for a limit of 28, 33 digits are typed and 28 must remain. Digits have
    // no case, so the upper-casing of names cannot disturb the comparison.
    typeText(field, QString(limit + 5, u'7'));

    QCOMPARE(line->text(), QString(limit, u'7'));
}

void TestFormPages::enterMovesToNextField()
{
    PersonalPage page;
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Separate steps, not one chain: each sets its own start, so a failing one does not depend on
    // those before it.
    const QList<std::pair<const char *, const char *>> steps = {
        {"cbbFam", "cbbIm"}, {"cbbOt", "dedtDr"}, {"dedtDr", "rgSex"},      {"rgSex", "cbbGorod"},
        {"edtKv", "cbbUZ"},  {"cbbUZ", "rgKurs"}, {"edtSPSer", "edtSPNum"},
    };
    for (const auto &[from, to] : steps) {
        QWidget *start = control(&page, from);
        // The key goes to the chosen button inside the group, not to the group. This needs a
        // choice to exist: with an itemIndex() of -1 there would be no button to take.
        if (auto *group = qobject_cast<RadioGroup *>(start))
            start = group->findChildren<QRadioButton *>().at(group->itemIndex());
        start->setFocus();
        QTest::keyClick(start, Qt::Key_Return);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The target may be a group such as rgKurs, where a button inside it holds the focus; that
        // counts as having arrived.
        const QWidget *expected = control(&page, to);
        QVERIFY2(focused == expected || expected->isAncestorOf(focused),
                 qPrintable(QStringLiteral("%1 → %2, not %3").arg(from, to, focused->objectName())));
    }
}

void TestFormPages::institutionsKeepChoice()
{
    PersonalPage page;
    auto *uz = control<QComboBox>(&page, "cbbUZ");
    QVERIFY(!uz->isEditable());

    page.setInstitutions({"ТЕХНИКУМ", "АКАДЕМИЯ", "КОЛЛЕДЖ"});
    // A new list selects nothing by itself, and the names are sorted: the second one given comes
    // first.
    QCOMPARE(uz->currentIndex(), -1);
    QCOMPARE(uz->itemText(0), QStringLiteral("АКАДЕМИЯ"));
    QCOMPARE(uz->itemText(2), QStringLiteral("ТЕХНИКУМ"));

    uz->setCurrentText(QStringLiteral("КОЛЛЕДЖ"));
    // The choice is kept by name, not by position: "КОЛЛЕДЖ" was at index 1 of the sorted list and
    // is at 0 of the new one.
    page.setInstitutions({"УНИВЕРСИТЕТ", "КОЛЛЕДЖ"});
    QCOMPARE(uz->currentText(), QStringLiteral("КОЛЛЕДЖ"));
}

// Creates a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestFormPages)
#include "test_formpages.moc"
