// The quick-start guide that "Справка" → "Инструкция" opens names the files, folders and menu items
// as the program has them, and stays an RTF document in Windows-1251 that Word and LibreOffice read.
#include "app/mainmenu.h"
#include "app/paths.h"
#include "exchange/excellist.h"
#include "testsupport.h"

#include <QAction>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// ZORIVA_SOURCE_DIR is a string literal set by the build, so the guide is read from the source
// tree whatever the working folder.
const QString GuidePath = QStringLiteral(ZORIVA_SOURCE_DIR "/data/Быстрый старт.doc");

// A letter beyond ASCII: \uN followed by its Windows-1251 byte for readers without Unicode.
const QRegularExpression UnicodeLetter(QStringLiteral(R"(\\u(-?\d+)(?:\\'([0-9a-f]{2})|\?))"));

// The guide's text without its control words, as a reader sees it.
QString plainText(const QByteArray &rtf)
{
    QString decoded;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &letter : UnicodeLetter.globalMatch(QString::fromLatin1(rtf))) {
        // Match positions can index the raw bytes because fromLatin1() makes one character of each
        // byte.
        decoded += QString::fromLatin1(rtf.mid(from, letter.capturedStart() - from));
        // RTF writes the code as a signed 16-bit number; the cast wraps negative ones back, so
        // -3913 becomes 61623.
        decoded += QChar(char16_t(letter.captured(1).toInt()));
        from = letter.capturedEnd();
    }
    decoded += QString::fromLatin1(rtf.mid(from));
    decoded.remove(QRegularExpression(QStringLiteral(R"(\\[a-z]+-?\d* ?)")));
    return decoded.simplified();
}

// The guide puts captions in these quotes; searching with them keeps a short caption from matching
// in running prose.
QString quoted(const QString &caption)
{
    return QStringLiteral("«%1»").arg(caption);
}

} // namespace

class TestGuide : public QObject {
    Q_OBJECT

private slots:
    void isRtfInWindows1251();
    void namesWhatTheProgramUses_data();
    void namesWhatTheProgramUses();
};

void TestGuide::isRtfInWindows1251()
{
    const QByteArray rtf = testsupport::readFile(GuidePath);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    for (const char byte : rtf)
        QVERIFY2(uchar(byte) < 0x80, "every letter beyond ASCII is written as \\u with its Windows-1251 byte");
    QStringDecoder windows1251("windows-1251");
    // Windows-1251 is not among Qt's built-in encodings, so a Qt build may lack it; stop here
    // rather than compare undecoded letters.
    QVERIFY(windows1251.isValid());
    int letters = 0;
    for (const QRegularExpressionMatch &letter : UnicodeLetter.globalMatch(QString::fromLatin1(rtf))) {
        const QChar unicode(char16_t(letter.captured(1).toInt()));
        if (letter.captured(2).isEmpty())
            continue; // a sign Windows-1251 lacks, such as the arrow
        const QByteArray byte = QByteArray::fromHex(letter.captured(2).toLatin1());
        QCOMPARE(windows1251.decode(byte), QString(unicode));
        ++letters;
    }
    // If the pattern matched nothing, the loop would compare nothing and pass; this bound prevents
    // that.
    QVERIFY(letters > 1000);
}

void TestGuide::namesWhatTheProgramUses_data()
{
    QTest::addColumn<QString>("text");

    QTemporaryDir dir;
    ProgramPaths paths;
    paths.InitializePaths(dir.path(), {TPathDir::pdImport, TPathDir::pdExport, TPathDir::pdBackUp});
    for (TPathDir folder : {TPathDir::pdImport, TPathDir::pdExport, TPathDir::pdBackUp}) {
        // Only the last path component counts, so the temporary parent folder doesn't matter.
        const QString name = QDir(paths.Folder(folder)).dirName();
        QTest::addRow("folder %s", qPrintable(name)) << name;
    }
    QTest::newRow("the list's workbook") << StudentListWorkbookName;
    QTest::newRow("the unload's folder") << QStringLiteral("на рабочий стол");
    QTest::newRow("the unload's file") << QStringLiteral("zoriva_<наименование МО>.db3");
    QTest::newRow("the packed unload's file") << QStringLiteral("zoriva_<наименование МО>.zip");
    QTest::newRow("the centre setting") << QStringLiteral("installation.txt");
    QTest::newRow("the centre's line") << QStringLiteral("centre=1");
    QTest::newRow("the merge log") << QStringLiteral("log.txt");

    QWidget owner;
    QMenuBar bar(&owner);
    BuildMainMenu(&bar, &owner);
    // Object names, which findChild() looks up; the caption to be found in the guide is taken from
    // the live action, so renaming a menu item without updating the guide fails here.
    for (const char *item : {"N1", "N4", "N5", "N2", "N31", "miCODStudForm", "N15", "miPril2", "miPril3", "miPril4",
                             "miPril5", "miInstruction", "miSelectMO", "miGlobalData"}) {
        const auto *action = owner.findChild<QAction *>(QString::fromLatin1(item));
        QVERIFY2(action, item);
        QTest::addRow("menu item %s", item) << quoted(action->text());
    }
    for (const char *menu : {"mnuUnload", "mnuCOD"})
        QTest::addRow("menu %s", menu) << quoted(owner.findChild<QMenu *>(QString::fromLatin1(menu))->title());
}

void TestGuide::namesWhatTheProgramUses()
{
    QFETCH(QString, text);
    const QString guide = plainText(testsupport::readFile(GuidePath));
    QVERIFY2(guide.contains(text), qPrintable(text));
}

// The data function builds a QWidget and a QMenuBar, which need the QApplication this macro
// creates.
QTEST_MAIN(TestGuide)
#include "test_guide.moc"
