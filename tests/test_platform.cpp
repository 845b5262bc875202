/*
 * Checks the keyboard layout helpers against fixed names and answers, and the host name and
 * address helpers against what Qt reports or accepts on the machine running the test.
 */
#include "platform/keyboardlayout.h"
#include "platform/shell.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTest>

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void switchKeyboardLayout_data();
    void switchKeyboardLayout();
    void hostIdentity();
};

void TestPlatform::switchKeyboardLayout_data()
{
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("layoutName");
    QTest::addColumn<QString>("answer");

    QTest::newRow("Russian") << LanguageRussian << "00000419"
                             << "РУ";
    QTest::newRow("English") << LanguageEnglish << "00000409"
                             << "EN";
    // Macedonian, 0x042F: the hex digits must come out in upper case.
    QTest::newRow("other language") << 1071 << "0000042F"
                                    << "EN";
}

void TestPlatform::switchKeyboardLayout()
{
    QFETCH(int, languageId);
    QFETCH(QString, layoutName);
    QFETCH(QString, answer);

    QCOMPARE(KeyboardLayoutName(languageId), layoutName);
    QCOMPARE(SwitchKeyboardLayout(languageId), answer);
}

void TestPlatform::hostIdentity()
{
    // Only the start is compared, since a DNS name may continue with a domain.
    QVERIFY(GetComputerDnsName().startsWith(QHostInfo::localHostName()));
    const QString address = GetLocalIPAddress();
    // A computer without a network may have no address, so empty text passes.
    QVERIFY2(address.isEmpty() || QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol,
             qPrintable(address));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
