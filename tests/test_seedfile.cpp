// Seed files: line splitting and decoding.
#include "storage/seedfile.h"
#include "testsupport.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using testsupport::writeFile;

namespace {

// Puts the encoding's byte order mark ahead of the text, FF FE for UTF-16 LE, which is how these
// files tell their encoding.
QByteArray withBom(QStringConverter::Encoding encoding, const QString &text)
{
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(text);
}

} // namespace

// Slots go in pairs: the one ending in _data fills a table, and its partner runs once for each
// row, fetching the columns by name. A new case is therefore a new row, with no new code.
class TestSeedFile : public QObject {
    Q_OBJECT

private slots:
    void splitSeedLine_data();
    void splitSeedLine();
    void readSeedFileLines_data();
    void readSeedFileLines();
    void unreadableFileNamed_data();
    void unreadableFileNamed();
};

void TestSeedFile::splitSeedLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "A;B;C" << QStringList{"A", "B", "C"};
    // Empty fields vanish instead of holding their place: B, third in the line, comes back at
    // index 1. Code that reads fields by position has to allow for this.
    QTest::newRow("empty middle field moves later ones up") << "A;;B" << QStringList{"A", "B"};
    QTest::newRow("leading separator") << ";A" << QStringList{"A"};
    QTest::newRow("trailing separator") << "A;" << QStringList{"A"};
    QTest::newRow("empty line") << "" << QStringList{};
    // Leading blanks are skipped first, which leaves all three pieces empty, and empty pieces are
    // dropped.
    QTest::newRow("blanks and separators only") << "  ;\t; " << QStringList{};
    QTest::newRow("blanks before fields skipped") << "  A;   B;\tC" << QStringList{"A", "B", "C"};
    // Trimming is one-sided: the blank after A stays, so "A " and "A" are different values.
    QTest::newRow("blanks after a field kept") << "A ;B" << QStringList{"A ", "B"};
    QTest::newRow("inner blanks kept") << "Омск;Омская область" << QStringList{"Омск", "Омская область"};
    // Quotes protect the separator between them but stay part of the field; they are not stripped.
    QTest::newRow("double quotes") << "A;\"B;C\";D" << QStringList{"A", "\"B;C\"", "D"};
    QTest::newRow("apostrophes") << "A;'B;C';D" << QStringList{"A", "'B;C'", "D"};
    // A quote protects separators wherever it opens, not just at the start of a field.
    QTest::newRow("quotes inside a field")
        << "МБОУ \"Школа; №1\" г. Омск;Омск" << QStringList{"МБОУ \"Школа; №1\" г. Омск", "Омск"};
    // Only the kind of quote that opened can close: the double quote is plain text here, and the
    // apostrophe after c ends the protection.
    QTest::newRow("other quote does not close") << "'a\"b;c';d" << QStringList{"'a\"b;c'", "d"};
    // The second quote closes and the third opens again at once, so the separator after b is still
    // protected.
    QTest::newRow("quote reopened") << "\"a\"\"b;c\";d" << QStringList{"\"a\"\"b;c\"", "d"};
    QTest::newRow("unclosed quote runs to the end") << "\"A;B" << QStringList{"\"A;B"};
    QTest::newRow("blanks before a quote skipped") << "  \"A\";B" << QStringList{"\"A\"", "B"};
    // The two quote characters make the field non-empty, so it is kept where ;; would give
    // nothing.
    QTest::newRow("quoted empty text is a field") << "\"\";B" << QStringList{"\"\"", "B"};
}

void TestSeedFile::splitSeedLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitSeedLine(line), fields);
}

void TestSeedFile::readSeedFileLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Without a byte order mark the bytes are read as windows-1251. Lines come back whole, with
    // separators and quotes untouched, and CR LF is removed.
    QTest::newRow("windows-1251") << QByteArray(
        "\xce\xec\xf1\xea;\xce\xec\xf1\xea\xe0\xff \xee\xe1\xeb\xe0\xf1\xf2\xfc\r\n"
        "\xa8\xeb\xea\xe8\xed\xee;\"\xa8\xeb\xea\xe8; \xef\xe0\xeb\xea\xe8\"\r\n")
                                  << QStringList{"Омск;Омская область", "Ёлкино;\"Ёлки; палки\""};
    QTest::newRow("utf-8 with bom") << withBom(QStringConverter::Utf8, "Ёлкино;1\nОмск;2\n")
                                    << QStringList{"Ёлкино;1", "Омск;2"};
    QTest::newRow("utf-16 le with bom") << withBom(QStringConverter::Utf16LE, "Ёлкино;1\r\nОмск;2")
                                        << QStringList{"Ёлкино;1", "Омск;2"};
    QTest::newRow("utf-16 be with bom") << withBom(QStringConverter::Utf16BE, "Ёлкино;1\r\n")
                                        << QStringList{"Ёлкино;1"};
    QTest::newRow("no final line break") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("empty lines inside kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    // Splitting gives "a", "" and "", and just the piece after the final break is dropped.
    QTest::newRow("only the last empty line dropped") << QByteArray("a\n\n") << QStringList{"a", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("bom only") << withBom(QStringConverter::Utf8, "") << QStringList{};
}

void TestSeedFile::readSeedFileLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MO.csv"));
    writeFile(path, bytes);
    QCOMPARE(ReadSeedFileLines(path), lines);
}

void TestSeedFile::unreadableFileNamed_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing") << false;
    // The name exists but cannot be opened for reading as a file, and the error must be the same
    // as for a missing one.
    QTest::newRow("a folder of that name") << true;
}

void TestSeedFile::unreadableFileNamed()
{
    QFETCH(bool, folder);
    QTemporaryDir dir;
    if (folder)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Plan.csv")));
    const QString path = dir.filePath(QStringLiteral("Plan.csv"));
    try {
        ReadSeedFileLines(path);
        // Reached only if no exception came; the lines read are of no interest.
        QFAIL("no error for a file that cannot be read");
    } catch (const SeedFileError &error) {
        // The message is UTF-8 and ends with the full path, so the user learns which file is at
        // fault.
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Не удалось открыть файл ") + path);
    }
}

QTEST_APPLESS_MAIN(TestSeedFile)
#include "test_seedfile.moc"
