// Keys typed into the name, number and blood-pressure fields of the examination form.
#include "records/widgets/examinationpage.h"
#include "records/widgets/keyfilterinstaller.h"
#include "records/widgets/personalpage.h"

#include "entering.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

namespace {

// QTest::keyClicks sends Latin-1 only; Cyrillic keys go one by one with their text.
void typeText(QWidget *field, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(field, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Accepts a combo box or a line edit only, the two kinds of field tested here.
QString textOf(const QWidget *field)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(field))
        return combo->currentText();
    return qobject_cast<const QLineEdit *>(field)->text();
}

// The fields with their filters, as the main window has them; side by side, to be clicked.
struct Form {
    QWidget root;
    QHBoxLayout *layout = new QHBoxLayout(&root);
    PersonalPage *personal = new PersonalPage;
    ExaminationPage *examination = new ExaminationPage;

    Form()
    {
        layout->addWidget(personal);
        layout->addWidget(examination);
        AttachKeyFilters(&root);
    }

    // The widgets are found by object name; an unknown name gives null.
    QWidget *field(const QString &name) const { return root.findChild<QWidget *>(name); }
};

} // namespace

class TestKeyFilterInstaller : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void typing_data();
    void typing();
    void filteringGoesOnWhileSuggestionsShow();
    void typingOverShownZero_data();
    void typingOverShownZero();
    void editingKeysAndShortcutsPass();
    void filterFieldKey_data();
    void filterFieldKey();
};

void TestKeyFilterInstaller::initTestCase()
{
    // Russian uses a comma as the decimal separator, which the rows of typing_data() expect.
    // Without this the result would hang on the locale of the machine.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestKeyFilterInstaller::typing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // The Latin letters are what the keys of "привет" give on a Latin layout: g is П, h is Р, b is
    // И and so on.
    QTest::newRow("Latin keys give Russian letters") << "cbbFam"
                                                     << "ghbdtn"
                                                     << "ПРИВЕТ";
    QTest::newRow("digit refused in a name") << "cbbIm"
                                             << "ин1на"
                                             << "ИННА";
    QTest::newRow("hyphen and space in a name") << "cbbOt"
                                                << "fyyf-vfhbz b"
                                                << "АННА-МАРИЯ И";
    // On the Russian layout "б" and "ю" sit on the comma and point keys, so they count as attempts
    // at a separator.
    QTest::newRow("б after 45 gives the separator") << "edtMass"
                                                    << "45б"
                                                    << "45,";
    // "б" becomes the comma, the point would be a second separator and is dropped, and the last 5
    // still goes in.
    QTest::newRow("no second separator") << "edtMass"
                                         << "45б.5"
                                         << "45,5";
    // Six characters fill the field, so the separator made from "ю" must not become a seventh.
    QTest::newRow("separator within the length limit") << "edtRost"
                                                       << "123456ю"
                                                       << "123456";
    QTest::newRow("letters refused in a number") << "edtRost"
                                                 << "1a7z0"
                                                 << "170";
    QTest::newRow("slash in the pressure") << "edtArtDavl"
                                           << "120/80"
                                           << "120/80";
    // Unlike in a number field, "ю" gives no separator here and is dropped like the Latin letter.
    QTest::newRow("letters refused in the pressure") << "edtArtDavl"
                                                     << "12a0/8ю0"
                                                     << "120/80";
}

void TestKeyFilterInstaller::typing()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    Form form;
    QWidget *target = form.field(field);
    typeText(target, typed);

    QCOMPARE(textOf(target), shown);
}

void TestKeyFilterInstaller::filteringGoesOnWhileSuggestionsShow()
{
    Form form;
    auto *fam = qobject_cast<QComboBox *>(form.field("cbbFam"));
    fam->addItem(QStringLiteral("ПЕТРОВ"));
    // Adding the first item to an empty combo box selects it and shows its text, so the field is
    // cleared before typing.
    fam->clearEditText();
    form.root.show();
    // Focus and the suggestion popup need an active window.
    QVERIFY(QTest::qWaitForWindowActive(&form.root));
    fam->setFocus();

    // "g" becomes "П", which begins "ПЕТРОВ" and so brings up the suggestion.
    typeText(fam, QStringLiteral("g"));
    QTRY_VERIFY(fam->completer()->popup()->isVisible());
    typeText(nullptr, QStringLiteral("1t")); // to whatever has the keyboard: the popup

    // The popup has the keyboard now, yet the filter still applies: "1" is refused and "t" becomes
    // "Е".
    QCOMPARE(fam->currentText(), QStringLiteral("ПЕ"));
}

// The mass and the height show 0 until they are given; what the user types there is the value.
void TestKeyFilterInstaller::typingOverShownZero_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("from"); // the field left by Tab or Shift+Tab
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");

    auto row = [](const char *name, const char *field, Entry entry, const char *from, const char *shown,
                  const char *typed, const char *result) {
        QTest::newRow(name) << QString(field) << entry << QString(from) << QString(shown) << QString(typed)
                            << QString(result);
    };
    row("height after a click", "edtRost", Entry::Click, "", "0", "176", "176");
    row("mass after a click", "edtMass", Entry::Click, "", "0", "45", "45");
    row("mass after Tab", "edtMass", Entry::Tab, "edtRost", "0", "45", "45");
    row("height after Shift+Tab", "edtRost", Entry::Backtab, "edtMass", "0", "176", "176");
    row("a 0 typed first gives way too", "edtRost", Entry::Click, "", "", "0176", "176");
    row("the separator follows the 0", "edtMass", Entry::Click, "", "0", "б5", "0,5");
    row("a half typed into an empty field", "edtMass", Entry::Click, "", "", "0,5", "0,5");
    row("a 0 within the number stays", "edtRost", Entry::Click, "", "", "105", "105");
}

void TestKeyFilterInstaller::typingOverShownZero()
{
    QFETCH(QString, field);
    QFETCH(Entry, entry);
    QFETCH(QString, from);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, result);

    Form form;
    form.root.show();
    QVERIFY(QTest::qWaitForWindowActive(&form.root));
    auto *edit = qobject_cast<QLineEdit *>(form.field(field));
    edit->setText(shown);

    enterField(edit, entry, from.isEmpty() ? nullptr : form.field(from));
    typeText(edit, typed);

    QCOMPARE(edit->text(), result);
}

void TestKeyFilterInstaller::editingKeysAndShortcutsPass()
{
    Form form;
    QWidget *pressure = form.field("edtArtDavl");
    typeText(pressure, QStringLiteral("120/80"));

    QTest::keyClick(pressure, Qt::Key_Home);
    // Home and Delete are not characters a pressure may hold, but must work: the leading 1 of
    // 120/80 goes.
    QTest::keyClick(pressure, Qt::Key_Delete);
    QCOMPARE(textOf(pressure), QStringLiteral("20/80"));

    // Ctrl+A has to select everything instead of being refused as a letter. Were it swallowed, the
    // caret would still be at the start and the 9 would give "920/80".
    QTest::keyClick(pressure, 'a', Qt::ControlModifier);
    typeText(pressure, QStringLiteral("9"));
    QCOMPARE(textOf(pressure), QStringLiteral("9"));
}

void TestKeyFilterInstaller::filterFieldKey_data()
{
    QTest::addColumn<KeyField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("canSwitchLayout");
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<QChar>("result");

    // A default QChar is the null character, the mark of a refused key.
    const QChar refused;
    auto row = [](const char *name, KeyField field, const QString &text, bool canSwitchLayout, char16_t typed,
                  QChar result) { QTest::newRow(name) << field << text << canSwitchLayout << QChar(typed) << result; };
    // The same key has two outcomes: refused when the layout can be switched, translated to "П"
    // when it can't.
    row("Latin in a name, layout switchable", KeyField::Name, "", true, u'g', refused);
    row("Latin in a name, layout fixed", KeyField::Name, "", false, u'g', u'П');
    row("Russian lower case", KeyField::Name, "", true, u'ё', u'Ё');
    // The separator passed by filterFieldKey() is a point, so "ю" gives a point here and not the
    // comma of the typing tests.
    row("point as the separator", KeyField::Number, "4", true, u'ю', u'.');
    row("separator twice", KeyField::Number, "4.", true, u',', refused);
    row("slash", KeyField::Pressure, "120", true, u'/', u'/');
}

void TestKeyFilterInstaller::filterFieldKey()
{
    QFETCH(KeyField, field);
    QFETCH(QString, text);
    QFETCH(bool, canSwitchLayout);
    QFETCH(QChar, typed);
    QFETCH(QChar, result);

    QCOMPARE(FilterFieldKey(field, typed, {text, u'.', canSwitchLayout}), result);
}

// The forms are real widgets and need a QApplication.
QTEST_MAIN(TestKeyFilterInstaller)
#include "test_keyfilterinstaller.moc"
