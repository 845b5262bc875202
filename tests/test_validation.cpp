// The check of the examination form before a save: which controls fail, how they are framed,
// which page comes to the front.
#include "records/widgets/datespage.h"
#include "records/widgets/examinationpage.h"
#include "records/widgets/personalpage.h"
#include "records/widgets/radiogroup.h"
#include "records/widgets/studentvalidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <tuple>

namespace {

// Control name and the text put into it (a check box is checked by any non-empty text).
using Texts = QList<std::pair<QString, QString>>;

// Fixed so that no row depends on the clock. It is handed to both fillValid and ValidateStudent,
// and the day counts below are worked out from it.
const QDate Today(2025, 11, 20);

// The same day.month.year form in which the literal dates of the rows are typed, such as
// 01.06.2012.
QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The three pages of the form as the main window holds them, plus a page of its own that is in
// front at the start, so that any page brought forward shows.
struct Form {
    // Declared first because the initialisers of the pages call addTab, which needs a constructed
    // tab widget. The tab widget becomes the parent of the pages and deletes them, so the page
    // pointers are plain and must not be deleted here.
    QTabWidget tabs;
    PersonalPage *personal = addTab(new PersonalPage, "Данные по подростку");
    ExaminationPage *examination = addTab(new ExaminationPage, "Обследование");
    DatesPage *dates = addTab(new DatesPage, "Даты осмотра и причины");
    // Gets no object name, so an empty name of the current widget means that validation brought no
    // page forward.
    QWidget *other = addTab(new QWidget, "Диагноз");
    // Declared after the pages, so it is built when all of them are in the tabs and is destroyed
    // before the tabs it points to.
    StudentValidator validator{&tabs};

    template <typename Page>
    Page *addTab(Page *page, const char *title)
    {
        tabs.addTab(page, QString::fromUtf8(title));
        return page;
    }

    // Searches the pages by object name at any depth, whether or not they are in front. A misspelt
    // name aborts the run with that name in the message, so callers use the result without a null
    // check.
    QWidget *control(const QString &name) const
    {
        QWidget *found = tabs.findChild<QWidget *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    // Applies the pairs in order, and controls not listed keep their contents. Whatever is neither
    // a combo box nor a check box has to be a QLineEdit, the date fields included, because the
    // result of that last cast is used as it is.
    void set(const Texts &texts)
    {
        for (const auto &[name, text] : texts) {
            QWidget *target = control(name);
            if (auto *combo = qobject_cast<QComboBox *>(target))
                combo->setCurrentText(text);
            else if (auto *check = qobject_cast<QCheckBox *>(target))
                check->setChecked(!text.isEmpty());
            else
                qobject_cast<QLineEdit *>(target)->setText(text);
        }
    }

    // Reads combo boxes and line edits only, so a check box cannot be named in the "after" column.
    QString text(const QString &name) const
    {
        QWidget *target = control(name);
        if (auto *combo = qobject_cast<QComboBox *>(target))
            return combo->currentText();
        return qobject_cast<QLineEdit *>(target)->text();
    }

    // Fills the form so that validation passes. Rows then spoil single controls, and a failure can
    // be put down to the change alone. The birth date is 18 years before the given day, so a row
    // with another "today" still starts from a valid age.
    void fillValid(const QDate &today)
    {
        personal->setInstitutions({QStringLiteral("КОЛЛЕДЖ")});
        qobject_cast<QComboBox *>(control("cbbUZ"))->setCurrentIndex(0);
        set({{"cbbFam", "ИВАНОВ"},
             {"cbbIm", "ИВАН"},
             {"cbbOt", "ИВАНОВИЧ"},
             {"dedtDr", dateText(today.addYears(-18))},
             {"cbbGorod", "ОРЁЛ"},
             {"cbbUlica", "ЛЕНИНА"},
             {"edtDom", "1"},
             {"edtSPSer", "ЕП"},
             {"edtSPNum", "1234567890"},
             {"cbbSPComp", "СОГАЗ"},
             {"edtMass", "60"},
             {"edtRost", "170"},
             {"edtArtDavl", "120/80"}});
        dates->FillDatesObsl(DatesPage::FillAll, today);
        // QTabWidget makes the first page added the current one, so the nameless page has to be
        // put in front here.
        tabs.setCurrentWidget(other);
    }

    // Collects matching controls from all pages, the hidden ones too. The names are sorted, so an
    // expected list must be in alphabetical order and not in the order of the form.
    QStringList framed(const QString &frame) const
    {
        QStringList names;
        for (const QWidget *child : tabs.findChildren<QWidget *>()) {
            if (FrameOf(child) == frame)
                names.append(child->objectName());
        }
        names.sort();
        return names;
    }
};

} // namespace

class TestValidation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void validateStudent_data();
    void validateStudent();
    void filledDates_data();
    void filledDates();
    void newNameJoinsSuggestions();
    void framesStayUntilReset();
    void frameIsDrawn_data();
    void frameIsDrawn();
};

// Runs once before the data functions and the first form. The Russian locale writes the decimal
// comma used in rows such as "45,5".
void TestValidation::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestValidation::validateStudent_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<Texts>("changes");
    QTest::addColumn<QStringList>("red");
    QTest::addColumn<QString>("page"); // brought forward; empty when none is
    QTest::addColumn<Texts>("after");

    // Streams the values in the order of the columns above. An empty "red" list also means that
    // ValidateStudent must return true. "today" comes last because only the two leap-day rows
    // replace it.
    auto row = [](const char *name, const Texts &changes, const QStringList &red = {}, const QString &page = {},
                  const Texts &after = {},
                  const QDate &today = Today) { QTest::newRow(name) << today << changes << red << page << after; };
    // A negative count gives a date ahead: daysAgo(-100) is 28.02.2026.
    auto daysAgo = [](int days) { return dateText(Today.addDays(-days)); };

    row("filled form", {});
    // Numbers of 9 and 16 digits pass, and validation itself empties the series that fillValid
    // entered. With 10 digits the series is required.
    row("policy of 9 digits", {{"edtSPNum", "123456789"}}, {}, {}, {{"edtSPSer", ""}});
    row("policy of 16 digits", {{"edtSPNum", "1234567890123456"}}, {}, {}, {{"edtSPSer", ""}});
    row("policy of 10 digits without series", {{"edtSPSer", ""}}, {"edtSPSer"}, "tsVrach1");
    // Spaces are trimmed away in the control itself, and an empty cbbIm passes, while an empty
    // cbbFam does not.
    row("name of spaces only", {{"cbbIm", "   "}}, {}, {}, {{"cbbIm", ""}});
    row("no surname", {{"cbbFam", ""}}, {"cbbFam"}, "tsVrach1");
    row("town without street", {{"cbbUlica", ""}}, {"cbbUlica"}, "tsVrach1");
    // A settlement stands in for both town and street. When neither is given, the frame goes to
    // the settlement and not to the town.
    row("settlement and house, no town", {{"cbbGorod", ""}, {"cbbUlica", ""}, {"cbbPoselok", "ЗАРЯ"}});
    row("neither town nor settlement", {{"cbbGorod", ""}}, {"cbbPoselok"}, "tsVrach1");

    // 15 × 365.25 is 5478.75, so 5479 whole days are enough and 5478 are not.
    row("born 15 × 365.25 days ago, in whole days", {{"dedtDr", daysAgo(5479)}});
    row("born 15 years less a week ago", {{"dedtDr", dateText(Today.addYears(-15).addDays(7))}}, {"dedtDr"},
        "tsVrach1");
    // This date lies 5479 days ahead, so a check that ignored the sign of the difference would let
    // it through.
    row("born 15 years ahead", {{"dedtDr", dateText(Today.addYears(15))}}, {"dedtDr"}, "tsVrach1");
    // From 01.06.2012 to 01.06.2027 there are three leap days (2016, 2020, 2024): 15 × 365 + 3 =
    // 5478, one day short, although 15 calendar years have passed.
    const QDate threeLeapDaysOn(2027, 6, 1);
    row("born 15 calendar years ago, 5478 days", {{"dedtDr", "01.06.2012"}}, {"dedtDr"}, "tsVrach1", {},
        threeLeapDaysOn);
    // From 01.06.2010 the span also takes in 29.02.2012: 15 × 365 + 4 = 5479, which passes.
    const QDate fourLeapDaysOn(2025, 6, 1);
    row("born 15 calendar years ago, 5479 days", {{"dedtDr", "01.06.2010"}}, {}, {}, {}, fourLeapDaysOn);

    // The limit of 365 days is inclusive and works backwards only, so an examination date ahead of
    // today is accepted.
    row("examined 365 days ago", {{"dedtDateObsl", daysAgo(365)}});
    row("examined 366 days ago", {{"dedtDateObsl", daysAgo(366)}}, {"dedtDateObsl"}, "tsDates");
    row("examined in 100 days", {{"dedtDateObsl", daysAgo(-100)}});

    row("mass 0", {{"edtMass", "0"}}, {"edtMass"}, "tsVrach2");
    // The upper limit itself is allowed. The next row needs the fraction to count: 200,5 cut to
    // 200 would pass.
    row("mass 200", {{"edtMass", "200"}});
    row("mass 200,5", {{"edtMass", "200,5"}}, {"edtMass"}, "tsVrach2");
    row("mass 45,5", {{"edtMass", "45,5"}});
    row("height 300,5", {{"edtRost", "300,5"}}, {"edtRost"}, "tsVrach2");

    row("pressure 120/8", {{"edtArtDavl", "120/8"}}, {"edtArtDavl"}, "tsVrach2");
    row("pressure 12080", {{"edtArtDavl", "12080"}}, {"edtArtDavl"}, "tsVrach2");
    row("pressure /80", {{"edtArtDavl", "/80"}});

    row("no fluorography", {{"dedtDateFlur", ""}}, {"dedtDateFlur"}, "tsDates");
    row("exempt from fluorography", {{"cbMedOtvod", "1"}});

    row("failures on the first and third pages", {{"cbbFam", ""}, {"dedtDateObsl", ""}}, {"cbbFam", "dedtDateObsl"},
        "tsVrach1");
    // The page in front is the first failing one in tab order, whereas "red" is sorted by name, so
    // the date from the third page stands before the mass from the second.
    row("failures on the second and third pages", {{"edtMass", "0"}, {"dedtDatePediator", ""}},
        {"dedtDatePediator", "edtMass"}, "tsVrach2");
}

void TestValidation::validateStudent()
{
    QFETCH(QDate, today);
    QFETCH(Texts, changes);
    QFETCH(QStringList, red);
    QFETCH(QString, page);
    QFETCH(Texts, after);

    // A new form for each row, so no frames or texts carry over. The changes must follow
    // fillValid, which would otherwise overwrite them.
    Form form;
    form.fillValid(today);
    form.set(changes);

    QCOMPARE(form.validator.ValidateStudent(today), red.isEmpty());

    QCOMPARE(form.framed(QStringLiteral("invalid")), red);
    QCOMPARE(form.tabs.currentWidget()->objectName(), page);
    for (const auto &[name, text] : after)
        QCOMPARE(form.text(name), text);
}

// The dates that may stay empty, judged when filled against the birth date and today; the form
// around them is valid, with the birth date 18 years back.
void TestValidation::filledDates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("man");
    QTest::addColumn<bool>("valid");

    // Must match the birth date that fillValid enters, 20.11.2007 here, because two of the cases
    // sit on either side of it.
    const QDate birth = Today.addYears(-18);
    const std::tuple<const char *, QString, bool> cases[] = {
        {"empty", QString(), true},
        {"today", dateText(Today), true},
        {"two years ago", dateText(Today.addYears(-2)), true},
        {"on the birthday", dateText(birth), true},
        {"the day before the birth", dateText(birth.addDays(-1)), false},
        {"tomorrow", dateText(Today.addDays(1)), false},
        {"no such day", QStringLiteral("31.02.2025"), false},
    };
    // Five fields by seven cases give 35 rows, all for a woman, since dedtDatePolov is judged only
    // for her.
    for (const char *field : {"dedtDateOkulist", "dedtDateOtalor", "dedtDatePolov", "dedtDateEkg", "dedtDatePikf"}) {
        for (const auto &[name, value, valid] : cases)
            QTest::addRow("%s %s", field, name) << QString(field) << value << false << valid;
    }
    // A man's gynaecologist date is hidden and not stored.
    QTest::newRow("a man's dedtDatePolov tomorrow") << "dedtDatePolov" << dateText(Today.addDays(1)) << true << true;
}

void TestValidation::filledDates()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, man);
    QFETCH(bool, valid);

    Form form;
    form.fillValid(Today);
    // fillValid leaves the sex alone, so it is set in every row.
    qobject_cast<RadioGroup *>(form.control("rgSex"))->setByText(man ? "Мужской" : "Женский");
    form.set({{field, value}});

    QCOMPARE(form.validator.ValidateStudent(Today), valid);

    QCOMPARE(form.framed(QStringLiteral("invalid")), valid ? QStringList() : QStringList(field));
    QCOMPARE(form.tabs.currentWidget()->objectName(), valid ? QString() : QStringLiteral("tsDates"));
}

void TestValidation::newNameJoinsSuggestions()
{
    Form form;
    form.fillValid(Today);
    auto *fam = qobject_cast<QComboBox *>(form.control("cbbFam"));
    fam->addItem(QStringLiteral("ПЕТРОВ"));
    // The space and the tab show that the trimmed name is what stays in the box and enters the
    // list. ИВАНОВ from fillValid was only typed over and never validated, so it is not among the
    // items.
    fam->setCurrentText(QStringLiteral(" НОВИКОВ\t"));

    QVERIFY(form.validator.ValidateStudent(Today));
    // The second pass finds the name already in the list and must not add it again.
    QVERIFY(form.validator.ValidateStudent(Today));

    QCOMPARE(fam->currentText(), QStringLiteral("НОВИКОВ"));
    QStringList items;
    for (int i = 0; i < fam->count(); ++i)
        items.append(fam->itemText(i));
    QCOMPARE(items, QStringList({"НОВИКОВ", "ПЕТРОВ"}));
}

void TestValidation::framesStayUntilReset()
{
    Form form;
    form.fillValid(Today);
    form.set({{"edtSPSer", ""}});
    QVERIFY(!form.validator.ValidateStudent(Today));

    // The series is not checked for a new-style policy, so it keeps the frame of the last check.
    form.set({{"edtSPNum", "1234567890123456"}});
    QVERIFY(form.validator.ValidateStudent(Today));
    // A true result does not mean that no red frame is left: controls skipped by a check keep what
    // they had. An empty FrameOf, as for the settlement below, means that no frame was set.
    QCOMPARE(form.framed(QStringLiteral("invalid")), QStringList({"edtSPSer"}));
    QCOMPARE(FrameOf(form.control("cbbFam")), QStringLiteral("valid"));
    QCOMPARE(FrameOf(form.control("cbbPoselok")), QString());
    QCOMPARE(FrameOf(form.control("dedtDateOkulist")), QString());

    form.validator.ResetFrames();
    QCOMPARE(form.framed(QStringLiteral("valid")), QStringList());
    QCOMPARE(form.framed(QStringLiteral("invalid")), QStringList());
}

void TestValidation::frameIsDrawn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QColor>("colour");

    // One plain line edit, one combo box and one date field, all on the first page and all refused
    // when empty. Focus halves the colour channel: FF becomes 80.
    for (const char *name : {"edtDom", "cbbFam", "dedtDr"}) {
        QTest::addRow("%s valid", name) << name << false << false << QColor(0x00FF00);
        QTest::addRow("%s invalid", name) << name << true << false << QColor(0xFF0000);
        QTest::addRow("%s valid, focused", name) << name << false << true << QColor(0x008000);
        QTest::addRow("%s invalid, focused", name) << name << true << true << QColor(0x800000);
    }
}

void TestValidation::frameIsDrawn()
{
    QFETCH(QString, name);
    QFETCH(bool, emptied);
    QFETCH(bool, focused);
    QFETCH(QColor, colour);

    Form form;
    form.fillValid(Today);
    // The control has to be on the visible page of an active window, or it could not take the
    // focus.
    form.tabs.setCurrentWidget(form.personal);
    form.tabs.show();
    QVERIFY(QTest::qWaitForWindowActive(&form.tabs));
    QWidget *control = form.control(name);
    if (focused)
        control->setFocus();
    // Taken after the focus is set, so that the comparison after ResetFrames is made in the same
    // focus state.
    const QImage before = control->grab().toImage();
    if (emptied)
        form.set({{name, QString()}});

    form.validator.ValidateStudent(Today);

    const QImage image = control->grab().toImage();
    // The leftmost pixel at half height lies on the border, clear of the corners and the text, so
    // emptying the control does not affect it.
    const QPoint edge(0, image.height() / 2);
    QCOMPARE(image.pixelColor(edge), colour);
    form.validator.ResetFrames();
    QCOMPARE(control->grab().toImage().pixelColor(edge), before.pixelColor(edge));
}

// Supplies main with the QApplication that widgets need. The moc file is included after it because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestValidation)
#include "test_validation.moc"
