// Decimal-comma numbers and the small text helpers of the common unit.
#include "common/numbers.h"
#include "common/text.h"

#include <QTest>

// QTest calls a test slot once for each row that the _data slot of the same name adds, so a new
// case needs only a new row. Reading and writing numbers are tested apart first, then together in
// the round trip.
class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    void commaTextToFloat_data();
    void commaTextToFloat();
    void commaTextToFloatRefuses_data();
    void commaTextToFloatRefuses();
    void conversionErrorQuotesText();
    void floatToCommaText_data();
    void floatToCommaText();
    void commaTextRoundTrip_data();
    void commaTextRoundTrip();

    void addressPart_data();
    void addressPart();
    void isDigitsOnly_data();
    void isDigitsOnly();
    void trimControls_data();
    void trimControls();
};

void TestNumbers::commaTextToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("content version") << "3,32" << 3.32;
    QTest::newRow("oldest mergeable version") << "3,3" << 3.3;
    QTest::newRow("integer") << "100" << 100.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("negative") << "-2,5" << -2.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    // The exponent applies to the comma number as a whole: 1,5 times 1000 is 1500.
    QTest::newRow("exponent") << "1,5e3" << 1500.0;
    QTest::newRow("upper-case negative exponent") << "2E-2" << 0.02;
}

void TestNumbers::commaTextToFloat()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a relative difference of about one part in 10^12, which leaves no
    // room at zero: the "zero" row needs exactly 0.
    QCOMPARE(CommaTextToFloat(text), expected);
}

void TestNumbers::commaTextToFloatRefuses_data()
{
    QTest::addColumn<QString>("text");
    // The point is refused, not taken as a second decimal sign, so text in the other notation
    // raises an error instead of giving a number.
    QTest::newRow("decimal point") << "3.3";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("leading blank") << " 3,3";
    QTest::newRow("trailing blank") << "3,3 ";
    QTest::newRow("grouped by a space") << "1 000";
    QTest::newRow("grouped by a no-break space") << "1\u00a0000";
    // A comma needs digits on both sides, as this row and the next show.
    QTest::newRow("no integer digits") << ",5";
    QTest::newRow("no fraction digits") << "5,";
    QTest::newRow("two commas") << "3,3,3";
    QTest::newRow("comma and point") << "3,32.0";
    QTest::newRow("letters") << "abc";
    QTest::newRow("sign only") << "-";
    QTest::newRow("exponent only") << "e5";
    QTest::newRow("exponent without digits") << "5e";
    // Well-formed text, but the largest double is about 1.8e308, so the value must be refused
    // rather than returned as infinity.
    QTest::newRow("beyond double") << "1e999";
    // Unicode classes this character as a digit, so a check based on QChar::isDigit would let it
    // through.
    QTest::newRow("full-width digit") << "\uff13";
}

void TestNumbers::commaTextToFloatRefuses()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConversionError, CommaTextToFloat(text));
}

void TestNumbers::conversionErrorQuotesText()
{
    try {
        CommaTextToFloat(QStringLiteral("3.3"));
        // Reached only if nothing was thrown; without it a call that accepted the text would pass
        // the test silently.
        QFAIL("3.3 was read as a number");
    } catch (const ConversionError &error) {
        // what() carries UTF-8 bytes, so the Russian message must be decoded as such before
        // comparing.
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("'3.3' не является числом"));
    }
}

void TestNumbers::floatToCommaText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("content version") << 3.32 << "3,32";
    QTest::newRow("integer") << 100.0 << "100";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -2.5 << "-2,5";
    // The sum is really 0.30000000000000004; rounded to 15 significant digits it becomes 0.3, and
    // the trailing zeros are left off.
    QTest::newRow("binary rounding hidden") << 0.1 + 0.2 << "0,3";
    QTest::newRow("15 significant digits") << 1.0 / 3 << "0,333333333333333";
    QTest::newRow("never grouped") << 1234567.5 << "1234567,5";
    // This row and the next mark where fixed notation ends: 0.0001 is still written out, while
    // 1e20 needs more than 15 digits before the comma and gets an exponent.
    QTest::newRow("small fixed") << 0.0001 << "0,0001";
    QTest::newRow("too large for fixed") << 1e20 << "1e+20";
}

void TestNumbers::floatToCommaText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FloatToCommaText(value), expected);
}

void TestNumbers::commaTextRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("content version") << 3.32;
    QTest::newRow("oldest mergeable version") << 3.3;
    QTest::newRow("negative fraction") << -0.125;
    // Written as "1e+20", so this row also proves that the reader accepts a plus sign in the
    // exponent.
    QTest::newRow("large") << 1e20;
}

// The content version is written with one function and compared exactly after the other.
void TestNumbers::commaTextRoundTrip()
{
    QFETCH(double, value);
    // The values chosen have few significant digits, so 15 digits keep them whole; 1.0 / 3 would
    // come back slightly smaller.
    QCOMPARE(CommaTextToFloat(FloatToCommaText(value)), value);
}

void TestNumbers::addressPart_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("flat number in blanks") << " 5 "
                                           << "кв."
                                           << "кв.5";
    // With nothing left after trimming, the prefix is dropped too, so an address never shows a
    // bare "кв." without a number.
    QTest::newRow("blanks only") << "   "
                                 << "кв."
                                 << "";
    QTest::newRow("empty") << ""
                           << "ул."
                           << "";
    QTest::newRow("inner blanks kept") << "  Карла Маркса"
                                       << "ул."
                                       << "ул.Карла Маркса";
    QTest::newRow("tab and line end") << "\t12а\r\n"
                                      << "д."
                                      << "д.12а";
    QTest::newRow("no prefix") << "5"
                               << ""
                               << "5";
}

void TestNumbers::addressPart()
{
    QFETCH(QString, value);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    QCOMPARE(AddressPart(value, prefix), expected);
}

void TestNumbers::isDigitsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // No character breaks the rule in an empty text, so the answer is true; a caller that needs at
    // least one digit must check for emptiness separately.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("all ten digits") << "0123456789" << true;
    QTest::newRow("letter at the end") << "12a" << false;
    QTest::newRow("leading blank") << " 12" << false;
    QTest::newRow("decimal comma") << "1,5" << false;
    QTest::newRow("sign") << "-1" << false;
    // These are digits to Unicode, but only the ASCII characters 0 to 9 count here.
    QTest::newRow("full-width digits") << "\uff11\uff12" << false;
    QTest::newRow("arabic-indic digits") << "\u0661\u0662" << false;
}

void TestNumbers::isDigitsOnly()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsDigitsOnly(text), expected);
}

void TestNumbers::trimControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces") << "  Иванов  "
                            << "Иванов";
    // Control characters go from both ends, including 0x7f, which lies above the printable ASCII
    // range rather than below the space.
    QTest::newRow("control characters") << "\t\r\nИванов\x01\x7f"
                                        << "Иванов";
    QTest::newRow("no-break space") << "\u00a0Иванов\u00a0"
                                    << "Иванов";
    // Trimming stops at the first character to keep on either side, so the tab between the names
    // survives.
    QTest::newRow("inner blanks kept") << " Анна\tМария "
                                       << "Анна\tМария";
    QTest::newRow("blanks only") << " \t "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("nothing to trim") << "Ё"
                                     << "Ё";
}

void TestNumbers::trimControls()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimControls(text), expected);
}

// No application object is created, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(TestNumbers)
#include "test_numbers.moc"
