// The single-file ZIP archives, read back with libzip itself.
#include "common/files.h"
#include "smalldisk.h"
#include "testsupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <memory>
#include <optional>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

using ZipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Bits of the flags that firstEntryFlags returns. The first has this meaning only for a deflated
// entry; the second says that the entry's name is in UTF-8.
constexpr quint16 GeneralFlagMaximumDeflate = 0x0002;
constexpr quint16 GeneralFlagUtf8Name = 0x0800;

// Bytes that deflate cannot shrink much, so that a truncated or mixed-up entry cannot pass.
QByteArray sampleBytes(qsizetype size)
{
    // Seeded with the size, so the same size gives the same bytes on every run and a failure can
    // be repeated.
    QRandomGenerator random(size);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Gives a null pointer when the archive cannot be opened, so callers check it before use. The
// deleter is zip_discard, which closes the archive without writing anything back.
ZipArchive openForReading(const QString &archive)
{
    int error = 0;
    return ZipArchive(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error), zip_discard);
}

// Reads the entry at index 0 and needs an open archive. The structure is initialised first, as
// libzip asks for.
zip_stat_t statFirstEntry(zip_t *zip)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_stat_index(zip, 0, 0, &stat);
    return stat;
}

// The general purpose flags of the first local header, which libzip does not report.
quint16 firstEntryFlags(const QString &archive)
{
    // The flags are two bytes at offset 6, low byte first: 02 08 reads as 0x0802, both flags set.
    // Going through uchar keeps a byte above 0x7F from turning negative and spoiling the high
    // bits.
    const QByteArray bytes = readFile(archive);
    return quint16(uchar(bytes.at(6)) | uchar(bytes.at(7)) << 8);
}

// An archive written by libzip directly, for entries ZipSingleFile would not write.
void writeArchive(const QString &archive, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops whatever the file held, so the archive has only the entries given here.
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    for (const auto &[name, content] : entries) {
        // The last argument, 0, leaves the bytes in the caller's hands. libzip reads them only in
        // zip_close, so entries must stay alive and unchanged until then.
        zip_source_t *data = zip_source_buffer(zip, content.constData(), content.size(), 0);
        QVERIFY(zip_file_add(zip, name.constData(), data, ZIP_FL_ENC_UTF_8) >= 0);
    }
    // The archive is written to disk at this point, so errors in writing show up here rather than
    // when entries are added.
    QCOMPARE(zip_close(zip), 0);
}

// An archive of one stored entry whose data no longer matches its CRC.
QByteArray damagedArchive()
{
    // The caller is a _data function, which Qt Test runs before init(), so m_dir does not exist
    // yet and a folder of its own is needed.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("zoriva.db3"));
    // Forty bytes are below the 64 from which deflate is used, so the entry is stored as it is and
    // a changed byte damages its content, not a compressed stream.
    writeFile(source, sampleBytes(40));
    ZipSingleFile(dir.filePath(QStringLiteral("unload.zip")), source);
    // The name has 10 bytes, so the byte changed is at 30 + 10 + 5 = 45, the sixth byte of the
    // content. The headers stay whole, and the archive still opens.
    QByteArray archive = readFile(dir.filePath(QStringLiteral("unload.zip")));
    // The entry's data follows its 30-byte local header and its name.
    archive[30 + qsizetype(qstrlen("zoriva.db3")) + 5] ^= 0x55;
    return archive;
}

} // namespace

class TestFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileSizeOf_data();
    void fileSizeOf();

    void zipRoundTrips_data();
    void zipRoundTrips();
    void zipStoresOnlyTinyFiles_data();
    void zipStoresOnlyTinyFiles();
    void zipNamesEntryInUtf8WithoutFolder();
    void zipKeepsModificationTime();
    void zipReplacesExistingArchive_data();
    void zipReplacesExistingArchive();
    void zipOfUnopenableSourceKeepsEarlierArchive();
    void zipOnFullDiskKeepsEarlierArchive();

    void unzipTakesFirstEntryWhateverItsName();
    void unzipFailureLeavesTargetAlone_data();
    void unzipFailureLeavesTargetAlone();

private:
    // Usable only between init() and cleanup(), while the folder exists.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Optional so that it can be made anew for each test and each data row; a plain member would
    // last for the whole run and carry files from one case to the next.
    std::optional<QTemporaryDir> m_dir;
};

void TestFiles::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestFiles::cleanup()
{
    // Destroying the object deletes the folder with all its files.
    m_dir.reset();
}

void TestFiles::fileSizeOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("expected");
    // A missing file and a folder both give -1, which keeps them apart from an empty file, whose
    // size is 0.
    QTest::newRow("missing") << "missing.db3" << qint64(-1);
    QTest::newRow("folder") << "folder" << qint64(-1);
    QTest::newRow("empty") << "empty.db3" << qint64(0);
    QTest::newRow("three bytes") << "small.db3" << qint64(3);
}

void TestFiles::fileSizeOf()
{
    QFETCH(QString, name);
    QFETCH(qint64, expected);
    // Everything is created for every row, and the row only picks the name to ask about;
    // "missing.db3" is the one never made.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    writeFile(path(QStringLiteral("empty.db3")), {});
    writeFile(path(QStringLiteral("small.db3")), "abc");
    QCOMPARE(FileSizeOf(path(name)), expected);
}

void TestFiles::zipRoundTrips_data()
{
    QTest::addColumn<qsizetype>("size");
    // The sizes cover an empty source and both methods: 63 bytes are stored, 250001 are deflated.
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("tiny") << qsizetype(63);
    QTest::newRow("database size") << qsizetype(250001);
}

// The answer is the archive's, read back: a whole archive of a source of any size answers true.
void TestFiles::zipRoundTrips()
{
    QFETCH(qsizetype, size);
    const QByteArray content = sampleBytes(size);
    writeFile(path(QStringLiteral("zoriva.db3")), content);
    // The target already exists with other content, so the extraction has to replace it in full.
    writeFile(path(QStringLiteral("merged.db3")), "an older extraction");

    QVERIFY(ZipSingleFile(path(QStringLiteral("unload.zip")), path(QStringLiteral("zoriva.db3"))));
    QVERIFY(UnzipFirstEntry(path(QStringLiteral("unload.zip")), path(QStringLiteral("merged.db3"))));
    QCOMPARE(readFile(path(QStringLiteral("merged.db3"))), content);
    // Exactly the source, the archive and the extracted file remain; Hidden makes a forgotten
    // temporary file show up too.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("merged.db3"), QStringLiteral("unload.zip"), QStringLiteral("zoriva.db3")}));
}

void TestFiles::zipStoresOnlyTinyFiles_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("method");
    QTest::newRow("empty") << qsizetype(0) << int(ZIP_CM_STORE);
    // 63 and 64 stand on either side of the limit: the first is stored, the second deflated.
    QTest::newRow("63 bytes") << qsizetype(63) << int(ZIP_CM_STORE);
    QTest::newRow("64 bytes") << qsizetype(64) << int(ZIP_CM_DEFLATE);
    QTest::newRow("database size") << qsizetype(300000) << int(ZIP_CM_DEFLATE);
}

void TestFiles::zipStoresOnlyTinyFiles()
{
    QFETCH(qsizetype, size);
    QFETCH(int, method);
    // Compressible, so that libzip keeps deflate rather than falling back to store.
    writeFile(path(QStringLiteral("zoriva.db3")), QByteArray(size, 'x'));
    ZipSingleFile(path(QStringLiteral("backup.zip")), path(QStringLiteral("zoriva.db3")));

    const ZipArchive zip = openForReading(path(QStringLiteral("backup.zip")));
    QVERIFY(zip);
    const zip_stat_t stat = statFirstEntry(zip.get());
    QCOMPARE(int(stat.comp_method), method);
    // The size recorded for the entry is that of the source before compression.
    QCOMPARE(qsizetype(stat.size), size);
    const bool maximumDeflate = firstEntryFlags(path(QStringLiteral("backup.zip"))) & GeneralFlagMaximumDeflate;
    // The flag must be set for deflated entries and clear for stored ones, so both directions are
    // checked.
    QCOMPARE(maximumDeflate, method == ZIP_CM_DEFLATE);
}

void TestFiles::zipNamesEntryInUtf8WithoutFolder()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("папка")));
    // The folder, the file name and the blank in it test two things at once: the entry must drop
    // the folder and keep the Cyrillic name whole.
    const QString source = path(QStringLiteral("папка/база Зорива.db3"));
    writeFile(source, sampleBytes(100));
    ZipSingleFile(path(QStringLiteral("backup.zip")), source);

    const ZipArchive zip = openForReading(path(QStringLiteral("backup.zip")));
    QVERIFY(zip);
    QCOMPARE(zip_get_num_entries(zip.get(), 0), zip_int64_t(1));
    // Read strictly, a name not flagged as UTF-8 would be decoded as code page 437.
    QCOMPARE(QString::fromUtf8(zip_get_name(zip.get(), 0, ZIP_FL_ENC_STRICT)), QStringLiteral("база Зорива.db3"));
    // Checks the raw header as well, because it is this flag that tells other programs how to read
    // the name.
    QVERIFY(firstEntryFlags(path(QStringLiteral("backup.zip"))) & GeneralFlagUtf8Name);
}

void TestFiles::zipKeepsModificationTime()
{
    // Even seconds: a ZIP entry's time has a resolution of two seconds.
    const QDateTime modified(QDate(2024, 3, 5), QTime(10, 20, 30));
    // The content is written before the time is set, as a later write would change the time again.
    writeFile(path(QStringLiteral("zoriva.db3")), sampleBytes(100));
    {
        // setFileTime needs an open file. The block closes it before the archive is made, so
        // nothing touches the source afterwards.
        QFile source(path(QStringLiteral("zoriva.db3")));
        QVERIFY(source.open(QIODevice::ReadWrite));
        QVERIFY(source.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    ZipSingleFile(path(QStringLiteral("backup.zip")), path(QStringLiteral("zoriva.db3")));

    const ZipArchive zip = openForReading(path(QStringLiteral("backup.zip")));
    QVERIFY(zip);
    QCOMPARE(QDateTime::fromSecsSinceEpoch(statFirstEntry(zip.get()).mtime), modified);
}

void TestFiles::zipReplacesExistingArchive_data()
{
    QTest::addColumn<bool>("previousIsArchive");
    QTest::newRow("an earlier backup") << true;
    QTest::newRow("not an archive") << false;
}

void TestFiles::zipReplacesExistingArchive()
{
    QFETCH(bool, previousIsArchive);
    const QString archive = path(QStringLiteral("backup.zip"));
    // The earlier archive has two entries under other names; the single entry expected below shows
    // that the archive is replaced, not added to.
    if (previousIsArchive)
        writeArchive(archive, {{"old.db3", "old content"}, {"other.txt", "more"}});
    else
        writeFile(archive, "not a zip archive");
    writeFile(path(QStringLiteral("zoriva.db3")), "new content");

    ZipSingleFile(archive, path(QStringLiteral("zoriva.db3")));

    const ZipArchive zip = openForReading(archive);
    QVERIFY(zip);
    QCOMPARE(zip_get_num_entries(zip.get(), 0), zip_int64_t(1));
    QCOMPARE(QByteArray(zip_get_name(zip.get(), 0, 0)), QByteArray("zoriva.db3"));
}

void TestFiles::zipOfUnopenableSourceKeepsEarlierArchive()
{
    const QString archive = path(QStringLiteral("backup.zip"));
    writeArchive(archive, {{"old.db3", "old content"}});
    // The bytes are kept to prove that the failed call left the archive exactly as it was, not
    // merely readable.
    const QByteArray earlier = readFile(archive);

    QVERIFY(!ZipSingleFile(archive, path(QStringLiteral("missing.db3"))));
    QCOMPARE(readFile(archive), earlier);
    // Neither a half-written archive nor an empty "missing.db3" may appear.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.zip")});
}

// No room for the new archive: false, and the earlier one stays with nothing left beside it.
void TestFiles::zipOnFullDiskKeepsEarlierArchive()
{
    testsupport::SmallDisk disk(1024 * 1024);
    REQUIRE_SMALL_DISK(disk);
    const QString archive = disk.path() + QStringLiteral("/backup.zip");
    // Written while there is still room; the source further down goes to the ordinary folder and
    // takes none of the small disk.
    writeArchive(archive, {{"old.db3", "old content"}});
    const QByteArray earlier = readFile(archive);
    writeFile(path(QStringLiteral("zoriva.db3")), sampleBytes(300000));
    // 64 KiB remain for an archive of about 300000 bytes that hardly shrink, so writing can begin
    // but cannot finish.
    disk.fillLeaving(64 * 1024);

    QVERIFY(!ZipSingleFile(archive, path(QStringLiteral("zoriva.db3"))));
    QCOMPARE(readFile(archive), earlier);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("backup.zip"), QStringLiteral("filler")}));
}

void TestFiles::unzipTakesFirstEntryWhateverItsName()
{
    // "First" means the order in the archive: zzz.db3 comes before aaa.db3, though sorting by name
    // would turn them round.
    writeArchive(path(QStringLiteral("unload.zip")), {{"zzz.db3", "first"}, {"aaa.db3", "second"}});
    QVERIFY(UnzipFirstEntry(path(QStringLiteral("unload.zip")), path(QStringLiteral("unload.db3"))));
    QCOMPARE(readFile(path(QStringLiteral("unload.db3"))), QByteArray("first"));
}

void TestFiles::unzipFailureLeavesTargetAlone_data()
{
    QTest::addColumn<QByteArray>("archive");
    // The end-of-central-directory record alone: a valid archive with no entry.
    const QByteArray emptyArchive = QByteArray("PK\x05\x06") + QByteArray(18, '\0');
    // Begins with the letters PK like a real archive, so a look at the first two bytes would not
    // be enough to refuse it.
    QTest::newRow("not an archive") << QByteArray("PK but nothing more");
    // The 4 bytes of the signature and 18 zero bytes make up the 22 bytes of a record without a
    // comment, so the archive opens but has nothing to extract.
    QTest::newRow("no entry") << emptyArchive;
    // The hardest of the three: the archive opens and the entry is found, and the CRC shows the
    // damage only once the data has been read. The target must be untouched even then.
    QTest::newRow("damaged entry") << damagedArchive();
}

void TestFiles::unzipFailureLeavesTargetAlone()
{
    QFETCH(QByteArray, archive);
    const QString archivePath = path(QStringLiteral("unload.zip"));
    writeFile(archivePath, archive);
    // Stands for an earlier extraction, which has to survive each kind of failure byte for byte.
    writeFile(path(QStringLiteral("unload.db3")), "kept");

    QVERIFY(!UnzipFirstEntry(archivePath, path(QStringLiteral("unload.db3"))));
    QCOMPARE(readFile(path(QStringLiteral("unload.db3"))), QByteArray("kept"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("unload.db3"), QStringLiteral("unload.zip")}));
}

// Runs the tests without creating an application object, so the archive functions are exercised
// without one.
QTEST_APPLESS_MAIN(TestFiles)
#include "test_files.moc"
