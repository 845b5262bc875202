// Key filters of the name, number, blood-pressure and ICD-10 code fields.
#include "common/keyfilters.h"

#include <QTest>

#include <functional>

namespace {

// The filters change the key in place and set it to the null character to drop it.
const QChar Swallowed(0);
// Editing keys can arrive as control characters too, so each filter has to let them through
// although they are in no list of allowed characters.
const QString Backspace = QStringLiteral("\b");
const QString Tab = QStringLiteral("\t");
const QString Enter = QStringLiteral("\r");

// Passes each key of `keys` through the filter as if typed at the end of the field, and answers
// the field's text.
QString typeKeys(const QString &keys, const std::function<void(QChar &, const QString &)> &filter)
{
    QString text;
    // A copy, since the filter may overwrite it.
    for (QChar key : keys) {
        // The filter sees the text as it was before this key, which is what the rules against a
        // second separator depend on.
        filter(key, text);
        // A passed key is simply appended. Backspace would be added as a character and delete
        // nothing, so key sequences given to typeKeys() hold no editing keys.
        if (key != Swallowed)
            text.append(key);
    }
    return text;
}

// Looks at the first character only. Tables use it for keys, separators and expected results
// alike, so an empty text means "no character" in all of them.
QChar keyOf(const QString &text)
{
    return text.isEmpty() ? Swallowed : text.front();
}

} // namespace

// The tables check one key at a time against a given field text. Rules that build on earlier keys
// are also checked with whole sequences through typeKeys().
class TestKeyFilters : public QObject {
    Q_OBJECT

private slots:
    void filterKey_data();
    void filterKey();
    void rusLetterCheck_data();
    void rusLetterCheck();
    void artDavlKeyCheck_data();
    void artDavlKeyCheck();
    void pressureFieldTakesAnySlashes();
    void numberCheck_data();
    void numberCheck();
    void numberFieldTakesOneSeparator();
    void filterDiagnoseKey_data();
    void filterDiagnoseKey();
    void diagnoseFieldTyping_data();
    void diagnoseFieldTyping();
    void latinKeyToRussian_data();
    void latinKeyToRussian();
    void nameTypedOnLatinLayout();
};

// Keys are given as one-character texts and the empty text stands for a swallowed key, so that
// the failure messages show readable characters.
void TestKeyFilters::filterKey_data()
{
    // The rows expect this order: the key is raised to upper case and looked up in `replaced`
    // first, then in `allowed`. A hit in `replaced` yields `replaceWith`, or the key itself if
    // that is empty, but nothing when the resulting character is already in `existing`.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("replaceWith");
    QTest::addColumn<QString>("expected");
    QTest::newRow("allowed after upper case") << "b"
                                              << "AB"
                                              << ""
                                              << ""
                                              << ""
                                              << "B";
    QTest::newRow("not allowed") << "c"
                                 << "AB"
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("backspace always") << Backspace << "AB"
                                      << ""
                                      << ""
                                      << "" << Backspace;
    QTest::newRow("replaced key passes as it is") << "-"
                                                  << "AB"
                                                  << "-"
                                                  << "A"
                                                  << ""
                                                  << "-";
    // With the hyphen already in "A-B" a second one is refused; this is how `replaced` limits a
    // character to one occurrence.
    QTest::newRow("replaced key already present") << "-"
                                                  << "AB"
                                                  << "-"
                                                  << "A-B"
                                                  << ""
                                                  << "";
    // "x" is found as "X" and leaves as "*", though neither is in `allowed`.
    QTest::newRow("replaced key becomes replacement") << "x"
                                                      << "AB"
                                                      << "X"
                                                      << ""
                                                      << "*"
                                                      << "*";
    QTest::newRow("replacement already present") << "x"
                                                 << "AB"
                                                 << "X"
                                                 << "1*"
                                                 << "*"
                                                 << "";
    // The search in `existing` is for the outcome "*", not for the typed "X", so the "X" already
    // there doesn't block the key.
    QTest::newRow("present key itself does not count") << "x"
                                                       << "AB"
                                                       << "X"
                                                       << "X"
                                                       << "*"
                                                       << "*";
    // "A" is in both lists. Through `allowed` it would pass; `replaced` is asked first and refuses
    // it, because the field already holds an "A".
    QTest::newRow("replaced wins over allowed") << "a"
                                                << "AB"
                                                << "A"
                                                << "A"
                                                << ""
                                                << "";
}

void TestKeyFilters::filterKey()
{
    QFETCH(QString, key);
    QFETCH(QString, allowed);
    QFETCH(QString, replaced);
    QFETCH(QString, existing);
    QFETCH(QString, replaceWith);
    QFETCH(QString, expected);
    QChar filtered = keyOf(key);
    // An empty `replaceWith` turns into the null character, meaning that the key is kept as it is.
    FilterKey(filtered, allowed, replaced, existing, keyOf(replaceWith));
    QCOMPARE(filtered, keyOf(expected));
}

void TestKeyFilters::rusLetterCheck_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Two rows for each letter: the capital stays as it is and the small letter comes out as that
    // capital.
    for (QChar letter : RussianLetters) {
        const QString upper(letter);
        QTest::addRow("%s", qPrintable(upper)) << upper << upper;
        QTest::addRow("%s", qPrintable(upper.toLower())) << upper.toLower() << upper;
    }
    QTest::newRow("space") << " "
                           << " ";
    QTest::newRow("hyphen") << "-"
                            << "-";
    QTest::newRow("backspace") << Backspace << Backspace;
    QTest::newRow("tab") << Tab << Tab;
    QTest::newRow("enter") << Enter << Enter;
    // RusLetterCheck() refuses Latin letters and doesn't translate them; that is the job of
    // LatinKeyToRussian(), which has to run first.
    QTest::newRow("latin lower") << "a"
                                 << "";
    QTest::newRow("latin upper") << "Z"
                                 << "";
    QTest::newRow("digit") << "5"
                           << "";
    QTest::newRow("point") << "."
                           << "";
    QTest::newRow("apostrophe") << "'"
                                << "";
    // Cyrillic but not in the Russian alphabet: a check for the whole Cyrillic block would wrongly
    // let it through.
    QTest::newRow("ukrainian i") << "і"
                                 << "";
}

void TestKeyFilters::rusLetterCheck()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QChar filtered = keyOf(key);
    RusLetterCheck(filtered);
    QCOMPARE(filtered, keyOf(expected));
}

void TestKeyFilters::artDavlKeyCheck_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Named by the digit itself, so a failure shows which key broke.
    for (char digit = '0'; digit <= '9'; ++digit)
        QTest::addRow("%c", digit) << QString(QChar(digit)) << QString(QChar(digit));
    QTest::newRow("slash") << "/"
                           << "/";
    QTest::newRow("backspace") << Backspace << Backspace;
    QTest::newRow("tab") << Tab << Tab;
    QTest::newRow("enter") << Enter << Enter;
    // The decimal keys have no meaning in a pressure and are dropped, while NumberCheck() turns
    // them into the separator.
    QTest::newRow("comma") << ","
                           << "";
    QTest::newRow("point") << "."
                           << "";
    QTest::newRow("space") << " "
                           << "";
    QTest::newRow("hyphen") << "-"
                            << "";
    QTest::newRow("letter") << "a"
                            << "";
}

void TestKeyFilters::artDavlKeyCheck()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QChar filtered = keyOf(key);
    ArtDavlKeyCheck(filtered);
    QCOMPARE(filtered, keyOf(expected));
}

void TestKeyFilters::pressureFieldTakesAnySlashes()
{
    // ArtDavlKeyCheck() gets the key without the field's text, so it can't limit the slashes or
    // check the order of the parts. From "120//8,0/" only the comma disappears.
    const auto pressureField = [](QChar &key, const QString &) { ArtDavlKeyCheck(key); };
    QCOMPARE(typeKeys(QStringLiteral("120//8,0/"), pressureField), QStringLiteral("120//80/"));
}

void TestKeyFilters::numberCheck_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    // The field already has its separator, which must not stop further digits.
    for (char digit = '0'; digit <= '9'; ++digit)
        QTest::addRow("%c", digit) << QString(QChar(digit)) << "45,5"
                                   << "," << QString(QChar(digit));
    // Each of these keys asks for a separator. After "45" it becomes the comma passed as
    // `separator`; after "45," it is refused. The Russian letters are those on the comma and point
    // keys.
    for (const QString decimalKey : {",", ".", "/", "Б", "б", "Ю", "ю"}) {
        QTest::addRow("%s after 45", qPrintable(decimalKey)) << decimalKey << "45"
                                                             << ","
                                                             << ",";
        QTest::addRow("%s after 45,", qPrintable(decimalKey)) << decimalKey << "45,"
                                                              << ","
                                                              << "";
    }
    // The outcome follows the separator argument, not the key: the same "б" gives a point here.
    QTest::newRow("separator point") << "б"
                                     << "45"
                                     << "."
                                     << ".";
    // The text has no comma, but the typed comma would become a point, and "45.5" already has one.
    QTest::newRow("comma after point") << ","
                                       << "45.5"
                                       << "."
                                       << "";
    // A separator is accepted with no digit before it, so the text of a number field can begin
    // with one and its reader must expect that.
    QTest::newRow("first key") << "б"
                               << ""
                               << ","
                               << ",";
    // Deleting must stay possible even right after the separator, where a decimal key is refused.
    QTest::newRow("backspace after separator") << Backspace << "45,"
                                               << "," << Backspace;
    QTest::newRow("tab") << Tab << "45"
                         << "," << Tab;
    QTest::newRow("enter") << Enter << "45"
                           << "," << Enter;
    // Refused even as the first key, so a negative number can't be typed.
    QTest::newRow("minus") << "-"
                           << ""
                           << ","
                           << "";
    QTest::newRow("space") << " "
                           << "45"
                           << ","
                           << "";
    // Refusing "e" also keeps out the exponent form of a number, such as 45e3.
    QTest::newRow("latin letter") << "e"
                                  << "45"
                                  << ","
                                  << "";
    // Only "б" and "ю" stand for a separator; other Russian letters are dropped.
    QTest::newRow("other russian letter") << "ж"
                                          << "45"
                                          << ","
                                          << "";
}

void TestKeyFilters::numberCheck()
{
    QFETCH(QString, key);
    QFETCH(QString, existing);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QChar filtered = keyOf(key);
    NumberCheck(filtered, existing, keyOf(separator));
    QCOMPARE(filtered, keyOf(expected));
}

void TestKeyFilters::numberFieldTakesOneSeparator()
{
    const auto massField = [](QChar &key, const QString &text) { NumberCheck(key, text, u','); };
    // "б" gives the comma; the point and the final "ю" would be second separators and vanish,
    // while the 5 between them stays.
    QCOMPARE(typeKeys(QStringLiteral("45б.5ю"), massField), QStringLiteral("45,5"));
}

void TestKeyFilters::filterDiagnoseKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // `selStart` is the caret, or the start of the selection, counted from 0; a `selLength` of 0
    // means that nothing is selected. The rules depend on this position, not only on the text.
    QTest::addColumn<int>("selLength");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<QString>("expected");
    // Passes at position 0, where a digit or a point would be refused.
    QTest::newRow("backspace") << Backspace << "D55" << 0 << 0 << Backspace;
    QTest::newRow("tab in empty") << Tab << "" << 0 << 0 << Tab;
    QTest::newRow("enter") << Enter << "D55.5" << 0 << 5 << Enter;

    // An empty field takes a letter only. The rows below show that its case and alphabet are left
    // alone: "d" and "Д" pass unchanged.
    QTest::newRow("empty: letter") << "D"
                                   << "" << 0 << 0 << "D";
    QTest::newRow("empty: lower-case letter") << "d"
                                              << "" << 0 << 0 << "d";
    QTest::newRow("empty: cyrillic letter") << "Д"
                                            << "" << 0 << 0 << "Д";
    QTest::newRow("empty: digit") << "5"
                                  << "" << 0 << 0 << "";
    QTest::newRow("empty: point") << "."
                                  << "" << 0 << 0 << "";
    // The selection covers all five characters of "D55.5", so the key will replace the whole code
    // and is judged as the first key of an empty field.
    QTest::newRow("all selected: letter") << "A"
                                          << "D55.5" << 5 << 0 << "A";
    QTest::newRow("all selected: digit") << "5"
                                         << "D55.5" << 5 << 0 << "";

    // Right after the letter only a digit may follow; another letter or a point is refused.
    QTest::newRow("after letter: digit") << "5"
                                         << "D" << 0 << 1 << "5";
    QTest::newRow("after letter: letter") << "A"
                                          << "D" << 0 << 1 << "";
    QTest::newRow("after letter: point") << "."
                                         << "D" << 0 << 1 << "";
    // A digit here would stand in front of the letter that has to open the code.
    QTest::newRow("before letter: digit") << "5"
                                          << "D55" << 0 << 0 << "";
    QTest::newRow("inside code: digit") << "7"
                                        << "D55" << 0 << 1 << "7";
    QTest::newRow("inside code: point") << "."
                                        << "D55" << 0 << 1 << "";
    // A selection of part of the text doesn't count as an empty field: the digit passes by its
    // position, 2.
    QTest::newRow("partial selection: digit") << "7"
                                              << "D55" << 1 << 2 << "7";
    // Position 3 is reserved for the point, so a digit typed there becomes the point and is itself
    // lost. A hyphen gives the point too, but a letter is refused.
    QTest::newRow("after D55: digit") << "5"
                                      << "D55" << 0 << 3 << ".";
    QTest::newRow("after D55: point") << "."
                                      << "D55" << 0 << 3 << ".";
    QTest::newRow("after D55: hyphen") << "-"
                                       << "D55" << 0 << 3 << ".";
    QTest::newRow("after D55: letter") << "A"
                                       << "D55" << 0 << 3 << "";
    // Behind the point digits are taken as they are, and a second point is refused.
    QTest::newRow("after D55.: digit") << "5"
                                       << "D55." << 0 << 4 << "5";
    QTest::newRow("after D55.: point") << "."
                                       << "D55." << 0 << 4 << "";

    // These texts begin with a digit. Further digits are refused, but a letter at position 0
    // passes, so the missing start can still be added.
    QTest::newRow("no letter first: digit") << "5"
                                            << "5" << 0 << 1 << "";
    QTest::newRow("no letter first: letter") << "A"
                                             << "5" << 0 << 0 << "A";
    QTest::newRow("no letter first: point") << "."
                                            << "5" << 0 << 1 << "";
    QTest::newRow("no letter first: point at 3") << "."
                                                 << "555" << 0 << 3 << ".";
    // After "D55" this digit would become a point; without a leading letter it is refused.
    QTest::newRow("no letter first: digit at 3") << "5"
                                                 << "555" << 0 << 3 << "";
}

void TestKeyFilters::filterDiagnoseKey()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, selLength);
    QFETCH(int, selStart);
    QFETCH(QString, expected);
    QChar filtered = keyOf(key);
    // The selection's length comes before its start. Both are int, so swapping them would compile
    // unnoticed.
    FilterDiagnoseKey(filtered, text, selLength, selStart);
    QCOMPARE(filtered, keyOf(expected));
}

void TestKeyFilters::diagnoseFieldTyping_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    // The third 5 falls on position 3 and turns into the point; the fourth then follows it. Five
    // keys thus give the five characters "D55.5", with one 5 spent on the point.
    QTest::newRow("digit becomes point") << "D5555"
                                         << "D55.5";
    QTest::newRow("point typed") << "J45.9"
                                 << "J45.9";
    // The first 5 meets an empty field and is dropped, so the "D" after it still counts as the
    // first key.
    QTest::newRow("digit first refused") << "5D5"
                                         << "D5";
    QTest::newRow("second letter refused") << "DD5"
                                           << "D5";
}

void TestKeyFilters::diagnoseFieldTyping()
{
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    // Imitates typing at the end: nothing is selected and the caret stands behind the last
    // character.
    const auto codeField = [](QChar &key, const QString &text) { FilterDiagnoseKey(key, text, 0, int(text.size())); };
    QCOMPARE(typeKeys(keys, codeField), expected);
}

void TestKeyFilters::latinKeyToRussian_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // One Latin-layout key for each of the 33 letters of the Russian alphabet. The result is a
    // capital even for an unshifted key.
    const std::pair<const char *, const char *> keys[] = {
        {"q", "Й"}, {"w", "Ц"}, {"e", "У"}, {"r", "К"}, {"t", "Е"}, {"y", "Н"}, {"u", "Г"}, {"i", "Ш"}, {"o", "Щ"},
        {"p", "З"}, {"[", "Х"}, {"]", "Ъ"}, {"a", "Ф"}, {"s", "Ы"}, {"d", "В"}, {"f", "А"}, {"g", "П"}, {"h", "Р"},
        {"j", "О"}, {"k", "Л"}, {"l", "Д"}, {";", "Ж"}, {"'", "Э"}, {"z", "Я"}, {"x", "Ч"}, {"c", "С"}, {"v", "М"},
        {"b", "И"}, {"n", "Т"}, {"m", "Ь"}, {",", "Б"}, {".", "Ю"}, {"`", "Ё"}};
    for (const auto &[latin, russian] : keys) {
        QTest::addRow("%s", latin) << QString::fromUtf8(latin) << QString::fromUtf8(russian);
        const QString upper = QString::fromUtf8(latin).toUpper();
        // toUpper() leaves signs such as "[" unchanged; without this check they would get a second
        // row of the same name.
        if (upper != QLatin1String(latin))
            QTest::addRow("%s", qPrintable(upper)) << upper << QString::fromUtf8(russian);
    }
    // Keys outside the layout table come back as they are, so refusing the digit is left to the
    // filter that runs next.
    QTest::newRow("digit") << "1"
                           << "1";
    QTest::newRow("space") << " "
                           << " ";
    QTest::newRow("hyphen") << "-"
                            << "-";
    QTest::newRow("backspace") << Backspace << Backspace;
    // Not even raised to a capital: that is done by RusLetterCheck().
    QTest::newRow("russian letter") << "й"
                                    << "й";
}

void TestKeyFilters::latinKeyToRussian()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(LatinKeyToRussian(keyOf(key)), keyOf(expected));
}

void TestKeyFilters::nameTypedOnLatinLayout()
{
    const auto nameField = [](QChar &key, const QString &) {
        // Translation has to come first, since RusLetterCheck() would swallow the Latin letters.
        key = LatinKeyToRussian(key);
        RusLetterCheck(key);
    };
    // The hyphen and the space survive both steps, "`" becomes "Ё", and the final 1 passes the
    // translation unchanged only to be dropped by the letter check.
    QCOMPARE(typeKeys(QStringLiteral("Cfknsrjd-Otlhby `kf1"), nameField), QStringLiteral("САЛТЫКОВ-ЩЕДРИН ЁЛА"));
}

// The filters work on plain characters and strings, so no application object is needed.
QTEST_APPLESS_MAIN(TestKeyFilters)
#include "test_keyfilters.moc"
