// Old Excel files are read by freexl in a copy of the running executable: copies of a real .xls
// mutated by the test either read or are refused with a Russian reason naming the file, whatever
// freexl does with them, and this process goes on. In the sanitized build a fault of freexl's is
// reported inside the copy, which then ends, and the file is refused.
#include "roster/sheetreader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

constexpr int MutatedFiles = 300;
constexpr quint32 Seed = 20261229;
// The compound file's header; the workbook stream follows it.
constexpr qsizetype HeaderBytes = 512;

using Mutation = std::function<void(QByteArray &, QRandomGenerator &)>;

qsizetype PlaceIn(const QByteArray &bytes, QRandomGenerator &random)
{
    return HeaderBytes + random.bounded(bytes.size() - HeaderBytes);
}

// Ways a file gets damaged: bytes changed here and there, a length or count made huge or zero, a
// run overwritten, the end cut off.
const QList<std::pair<const char *, Mutation>> Mutations{
    {"bytes changed",
     [](QByteArray &bytes, QRandomGenerator &random) {
         for (int count = 1 + random.bounded(8); count > 0; --count)
             bytes[PlaceIn(bytes, random)] = char(random.bounded(256));
     }},
    {"a field made huge",
     [](QByteArray &bytes, QRandomGenerator &random) {
         const qsizetype at = std::min(PlaceIn(bytes, random), bytes.size() - 4);
         bytes.replace(at, 4, QByteArray(random.bounded(2) ? "\xFF\xFF\xFF\x7F" : "\xFF\xFF\x00\x00", 4));
     }},
    {"a field made zero",
     [](QByteArray &bytes, QRandomGenerator &random) {
         const qsizetype at = std::min(PlaceIn(bytes, random), bytes.size() - 2);
         bytes.replace(at, 2, QByteArray(2, '\0'));
     }},
    {"a run overwritten",
     [](QByteArray &bytes, QRandomGenerator &random) {
         const qsizetype at = PlaceIn(bytes, random);
         const qsizetype length = std::min<qsizetype>(1 + random.bounded(64), bytes.size() - at);
         bytes.replace(at, length, QByteArray(length, char(random.bounded(256))));
     }},
    {"the end cut off", [](QByteArray &bytes, QRandomGenerator &random) { bytes.truncate(PlaceIn(bytes, random)); }},
};

} // namespace

class TestXlsReading : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void mutatedFilesReadOrAreRefused()
    {
        QFile fixture(QStringLiteral(ZORIVA_SOURCE_DIR "/tests/fixtures/roster.xls"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray original = fixture.readAll();
        QRandomGenerator random(Seed);
        int read = 0, refused = 0;
        for (int file = 0; file < MutatedFiles; ++file) {
            const auto &[kind, mutate] = Mutations[file % Mutations.size()];
            QByteArray bytes = original;
            mutate(bytes, random);
            const QString path = m_dir.filePath(QStringLiteral("mutated%1.xls").arg(file));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            out.close();
            try {
                ReadSheet(path);
                ++read;
            } catch (const SheetReadError &error) {
                const QString message = QString::fromUtf8(error.what());
                QVERIFY2(message.startsWith(QStringLiteral("Файл списка %1 ").arg(path)),
                         qPrintable(QStringLiteral("%1: %2").arg(kind, message)));
                ++refused;
            }
        }
        qInfo("%d mutated files read, %d refused", read, refused);
        QCOMPARE(read + refused, MutatedFiles);
    }
};

QTEST_GUILESS_MAIN(TestXlsReading)
#include "test_xlsreading.moc"
