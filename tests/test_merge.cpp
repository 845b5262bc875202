#include "common/files.h"
#include "common/numbers.h"
#include "exchange/merge.h"
#include "storage/collations.h"
#include "storage/connection.h"
#include "storage/localclient.h"
#include "storage/seeding.h"
#include "testsupport.h"
#include "unloadfile.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <SQLiteCpp/Database.h>

#include <unistd.h>

// The merge at the regional centre: the unloads of the import folder replace the local students,
// diagnoses and statistics.
class TestMerge : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Names the folder of each test or data row. Nothing is shared between them, so a database
    // left by one cannot influence the next.
    int m_case = 0;

    // A program folder whose database holds three students of its own, one diagnosis each and a
    // statistic row; its connection open as the window keeps it.
    struct Centre {
        QString folder, database, import, backup;
        // Stays open while a test prepares its files. The merge closes and reopens it through the
        // two callbacks in merge(), so value() reads the result over the reopened connection.
        StorageConnection connection;
        // The records that merge() fills: "close" and "open" in the order they came, messages as
        // kind:text, questions as caption|text, and progress as done/total.
        QStringList events, messages, questions, progress;
        // The user's reply to the confirmation. A test sets it to false to stop the merge after
        // the question.
        bool answer = true;
        QHash<QString, int> moOfName;
        QString value(const QString &sql) { return connection.Client().ExecuteList(sql).Get(1, 0); }
        // Each name of an unload stands for an МО of its own unless a test gives the МО.
        int moOf(const QString &name)
        {
            // Numbers are given in order of first use: "A" gets 1, "B" gets 2, and "A" asked again
            // is still 1. Two names thus count as different МО, and no unload is dropped as a
            // repeat by accident.
            if (!moOfName.contains(name))
                moOfName.insert(name, int(moOfName.size()) + 1);
            return moOfName.value(name);
        }
    };
    std::unique_ptr<Centre> m_centre;
    // What localData() returns for the database init() makes: surnames by ID, the number of
    // diagnoses, the statistic comments. Change it together with init().
    const QString LocalData = "СВОЙ-1,СВОЙ-2,СВОЙ-3|3|свои";

    // The ID a student has inside an unload, which is not the ID it gets in the merged database.
    static qint64 oldId(int student) { return testsupport::unloadStudentId(student); }

    static QString unload(const QString &folder, const QString &name, int students, const QString &version = "3,32",
                          int mo = 1)
    {
        return testsupport::writeUnload(folder, name, students, version, mo);
    }
    QString unload(const QString &name, int students, const QString &version = "3,32")
    {
        return unload(m_centre->import, name, students, version, m_centre->moOf(name));
    }
    // A second unload of the МО of `sameAs`, under another name.
    QString unloadOfMO(const QString &name, const QString &sameAs, int students)
    {
        // Reusing the number of sameAs makes the merge see two files of one МО, which the plain
        // unload(name, …) avoids.
        return unload(m_centre->import, name, students, "3,32", m_centre->moOf(sameAs));
    }
    // An unload that is sent packed: written aside, zipped into the import folder.
    QString packedUnload(const QString &name, int students, const QByteArray &trailingBytes = {})
    {
        Centre &c = *m_centre;
        QDir().mkpath(c.folder + "/sent");
        // Written outside the import folder, because a plain X.db3 beside X.zip would be a second
        // candidate for the same unload.
        const QString sent = unload(c.folder + "/sent", name, students, "3,32", c.moOf(name));
        QFile file(sent);
        // The extra bytes go after the end of the database, and the file is closed before zipping
        // so that they are on disk when it is read.
        file.open(QIODevice::Append);
        file.write(trailingBytes);
        file.close();
        ZipSingleFile(c.import + "/" + name + ".zip", sent);
        return c.import + "/" + name + ".zip";
    }
    // Raw SQL on a file, without the client that would add missing tables and columns back.
    static void execute(const QString &file, const char *sql)
    {
        // Opened without the create flag, so a wrong path throws instead of leaving a new empty
        // database in the import folder.
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        PrepareConnection(db.getHandle());
        db.exec(sql);
    }

    bool merge(bool hasLocalDatabase = true, int listedFiles = 10)
    {
        Centre &c = *m_centre;
        // The merge decides when to call these two. An empty events list after a run therefore
        // proves that the working database was never released.
        const LocalDatabase local{c.database, hasLocalDatabase,
                                  [&c] {
                                      c.events << "close";
                                      c.connection.CloseConnection();
                                  },
                                  [&c] {
                                      c.events << "open";
                                      c.connection.OpenConnection({}, c.database, false);
                                  }};
        const MergeCallbacks callbacks{
            [&c](const QString &caption, const QString &text) {
                // Stores the question and replies with whatever the test has put in answer, so no
                // dialog is needed.
                c.questions << caption + "|" + text;
                return c.answer;
            },
            [&c](const QString &text, NotificationKind kind, int) {
                // The kind is kept as its number in front of the text, the form finalMessage()
                // builds. The display time is ignored.
                c.messages << QString("%1:%2").arg(int(kind)).arg(text);
            },
            [&c](int done, int total) { c.progress << QString("%1/%2").arg(done).arg(total); }, listedFiles};
        return MergeDatabases(local, {c.import, c.backup, c.folder}, callbacks);
    }

    QString localData()
    {
        // The surnames are sorted in an inner query because group_concat joins rows in the order
        // it receives them. One string covers all three tables, so a single comparison shows
        // whether anything was replaced.
        return m_centre->value(
            "SELECT (SELECT group_concat(Fam) FROM (SELECT Fam FROM Patients ORDER BY ID)) || '|' "
            "|| (SELECT count(*) FROM PersonDiagnoses) || '|' || (SELECT group_concat(Comments) FROM Statistic)");
    }
    QByteArray log() const { return testsupport::readFile(m_centre->folder + "/log.txt"); }
    // The lines of log.txt, read as the region's installations read it: Windows-1251, each line
    // ended by CR LF.
    QStringList logLines() const
    {
        const QByteArray bytes = log();
        // Equal counts mean that no LF stands without its CR. On a mismatch the raw bytes are
        // returned as the only line, so the failing comparison prints them.
        if (!bytes.endsWith("\r\n") || bytes.count('\n') != bytes.count("\r\n"))
            return {"not ended by CR LF: " + QString::fromLatin1(bytes.toPercentEncoding())};
        QStringDecoder decode("windows-1251");
        QStringList lines = QString(decode(bytes)).split("\r\n");
        // The last line also ends with CR LF, so split leaves an empty string behind it.
        lines.removeLast();
        return lines;
    }
    static QString accepted(const QString &name) { return "Выгрузка от " + name + " принята."; }
    static QString rejected(const QString &name, const QString &reason)
    {
        return "Выгрузка от " + name + " не принята. — " + reason;
    }
    static QString moName(int mo) { return "«" + testsupport::unloadMOName(mo) + "»"; }
    // The archive of the local database made by the latest merge.
    QString backupArchive() const
    {
        // QDir::Time lists the newest file first. With no backup at all value(0) gives an empty
        // string and the comparison fails without a crash.
        const QStringList backups = QDir(m_centre->backup).entryList(QDir::Files, QDir::Time);
        return QDir::toNativeSeparators(m_centre->backup + "/" + backups.value(0));
    }
    QString mergedSummary(int accepted, int rejected, int students, int diagnoses) const
    {
        // The path is put in last, because a percent sign in it could otherwise be taken for a
        // placeholder by a later arg().
        return QString("Объединение баз выполнено: принято файлов — %1, не принято — %2; объединено студентов — %3, "
                       "диагнозов — %4; копия базы до объединения — %5")
            .arg(accepted)
            .arg(rejected)
            .arg(students)
            .arg(diagnoses)
            .arg(backupArchive());
    }
    static QString nothingSummary(int rejected)
    {
        return QString("Файлов для объединения не найдено: принято файлов — 0, не принято — %1").arg(rejected);
    }
    // The one message the merge ends with: its summary, then the files left out with their reasons.
    static QString finalMessage(const QString &summary, const QStringList &leftOut = {})
    {
        // The merge is expected to report with kind 0 when each file was taken and with kind 1 as
        // soon as one was left out, even if the merge itself succeeded.
        const QString kind = leftOut.isEmpty() ? "0:" : "1:";
        return kind + summary + (leftOut.isEmpty() ? QString() : "\nНе приняты:\n" + leftOut.join('\n'));
    }
    static void setModified(const QString &file, const QDateTime &time)
    {
        QFile f(file);
        // setFileTime needs an open file, and ReadWrite opens it without truncating. Call this
        // after the last write to the file, since a write sets a new time.
        QVERIFY2(f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime),
                 qPrintable(file));
    }

private slots:
    // The default locale is set for the whole process, so that results do not depend on the
    // settings of the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void init()
    {
        m_centre = std::make_unique<Centre>();
        Centre &c = *m_centre;
        c.folder = m_dir.filePath(QString::number(++m_case));
        c.database = c.folder + "/zoriva.db3";
        c.import = c.folder + "/import";
        c.backup = c.folder + "/backup";
        QDir().mkpath(c.import);
        QDir().mkpath(c.backup);
        c.connection.OpenConnection({}, c.database, false);
        // The dictionary must be loaded: the merge keeps a diagnosis only if its Dest has a row
        // there, and without one the counts below would drop to zero.
        CreateDiagnoses(c.connection.Client(), ZORIVA_SOURCE_DIR "/data"); // the dictionary shipped with the program
        QList<SqlStatement> own{
            {"INSERT INTO Statistic(MO, Name, Value, Comments) VALUES(1, 'Comment', -1, 'свои')", {}},
            {"INSERT INTO Options(Name, Value) VALUES('Version', '3,32')", {}}};
        // The database is new, so the three students get IDs 1 to 3 and the loop counter can serve
        // as Source of their diagnoses.
        for (int i = 1; i <= 3; ++i)
            own << SqlStatement{"INSERT INTO Patients(Fam, Sex) VALUES(?, 'М')", {QString("СВОЙ-%1").arg(i)}}
                << SqlStatement{"INSERT INTO PersonDiagnoses(Source, Dest) VALUES(?, 7)", {i}};
        c.connection.Client().ExecuteBatch(own);
    }

    void twoUnloadsGetConsecutiveIdsAndKeepTheirDiagnoses()
    {
        Centre &c = *m_centre;
        unload("A", 10);
        const QString b = unload("B", 5);
        execute(b, "ALTER TABLE Patients DROP COLUMN Anketa"); // written by an older build
        // Taken before the merge, to be compared with the database unpacked from the backup at the
        // end.
        const QByteArray before = testsupport::readFile(c.database);

        QVERIFY(merge());
        // New IDs continue after the three local students although those are removed: 10 and 5
        // students take 4 to 18 without a gap.
        QCOMPARE(c.value("SELECT count(*) || ':' || min(ID) || '-' || max(ID) FROM Patients"), QString("15:4-18"));
        QCOMPARE(localData(), QString("A-1,A-2,A-3,A-4,A-5,A-6,A-7,A-8,A-9,A-10,B-1,B-2,B-3,B-4,B-5|15|A,B"));
        // The unload writes the student's surname into Harakter, so this join counts only
        // diagnoses that followed their own student to the new ID.
        QCOMPARE(
            c.value("SELECT count(*) FROM PersonDiagnoses d JOIN Patients p ON p.ID = d.Source AND p.Fam = d.Harakter"),
            QString("15"));
        // B has lost its Anketa column, and its students must still get a value there, not NULL.
        QCOMPARE(c.value("SELECT count(*) FROM Patients WHERE DateUrolog <> '' OR Anketa IS NULL OR Mass IS NULL"),
                 QString("0"));
        QCOMPARE(c.messages, QStringList{finalMessage(mergedSummary(2, 0, 15, 15))});
        QCOMPARE(logLines(), (QStringList{accepted("A"), accepted("B"), mergedSummary(2, 0, 15, 15)}));
        QCOMPARE(c.progress, (QStringList{"1/2", "2/2"}));
        QCOMPARE(c.events, (QStringList{"close", "open"}));

        const QStringList backups = QDir(c.backup).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The name starts with day, month, year and time to the second, and uses dashes in the
        // time because Windows forbids colons in file names.
        QVERIFY2(QRegularExpression(R"(^\d\d\.\d\d\.\d{4}_\d\d-\d\d-\d\d_zoriva14_merge\.zip$)")
                     .match(backups[0])
                     .hasMatch(),
                 qPrintable(backups[0]));
        QVERIFY(UnzipFirstEntry(c.backup + "/" + backups[0], c.folder + "/restored.db3"));
        // The backup must equal the earlier database byte for byte, so it was made before the
        // merge changed anything.
        QCOMPARE(testsupport::readFile(c.folder + "/restored.db3"), before);
    }

    // The students come back under new IDs, so the roster's links are dropped; an unload's own
    // roster stays where it was written.
    void rosterLinksAreDroppedAndAnUnloadsRosterIsIgnored()
    {
        Centre &c = *m_centre;
        // Both rows point at students that exist now. After the merge these IDs are gone, and the
        // rows must stay with Patient 0.
        c.connection.Client().Execute("INSERT INTO Rosters(Fam, Patient) VALUES('СВОЙ-1', 1), ('СВОЙ-2', 2)");
        // The client is a temporary that ends with this statement, so the unload is closed before
        // the merge reads it.
        LocalClient(unload("A", 2)).Execute("INSERT INTO Rosters(Fam, Patient) VALUES('ЧУЖОЙ', ?)", {oldId(1)});
        QVERIFY(merge());
        QCOMPARE(localData(), QString("A-1,A-2|2|A"));
        QCOMPARE(c.value("SELECT group_concat(Fam || ':' || Patient) FROM (SELECT * FROM Rosters ORDER BY ID)"),
                 QString("СВОЙ-1:0,СВОЙ-2:0"));
    }

    void diagnosisRows_data()
    {
        QTest::addColumn<qint64>("source");
        QTest::addColumn<int>("dest");
        // The surname of the student the extra row must end up with; empty means that the row must
        // not survive.
        QTest::addColumn<QString>("kept");
        QTest::newRow("Dest 10112 is copied") << oldId(2) << 10112 << "A-2";
        QTest::newRow("Dest 10113 is copied") << oldId(2) << 10113 << "A-2";
        // The dictionary ends at ID 14464, so this is the first number without a row.
        QTest::newRow("Dest without a dictionary row is not copied") << oldId(2) << 14465 << "";
        QTest::newRow("student missing: Source 0, removed") << qint64(999) << 5 << "";
    }
    void diagnosisRows()
    {
        QFETCH(qint64, source);
        QFETCH(int, dest);
        QFETCH(QString, kept);
        LocalClient(unload("A", 2))
            .Execute("INSERT INTO PersonDiagnoses(Source, Dest, Harakter) VALUES(?, ?, 'extra')", {source, dest});
        QVERIFY(merge());
        QCOMPARE(m_centre->value(
                     "SELECT group_concat(p.Fam) || '' FROM PersonDiagnoses d JOIN Patients p ON p.ID = d.Source "
                     "WHERE d.Harakter = 'extra'"),
                 kept);
        // The two students of A bring one diagnosis each. The extra row makes it 3 if kept and
        // leaves 2 if not.
        QCOMPARE(m_centre->value("SELECT count(*) FROM PersonDiagnoses"), QString::number(kept.isEmpty() ? 2 : 3));
    }

    void everyDictionaryCodeIsKept()
    {
        Centre &c = *m_centre;
        const QString a = unload("A", 1);
        // One diagnosis for every ID from 1 to one past the dictionary's last.
        execute(a, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i <= 14464) "
                   "INSERT INTO PersonDiagnoses(Source, Dest, Harakter) SELECT 103, i, 'each' FROM n");
        QVERIFY(merge());
        QCOMPARE(c.value("SELECT count(*) FROM PersonDiagnose"), QString("14464"));
        QCOMPARE(c.value("SELECT count(*) FROM PersonDiagnoses d JOIN PersonDiagnose k ON k.ID = d.Dest "
                         "WHERE d.Harakter = 'each'"),
                 QString("14464"));
        // The end of the alphabet is checked by letter, so a merge that stopped short of the last
        // codes is noticed with the letters it lost.
        QCOMPARE(c.value("SELECT group_concat(DISTINCT substr(k.Code, 1, 1)) FROM PersonDiagnoses d "
                         "JOIN PersonDiagnose k ON k.ID = d.Dest WHERE d.Harakter = 'each' AND k.Code >= 'V'"),
                 QString("V,W,X,Y,Z"));
        QCOMPARE(c.value("SELECT count(*) FROM PersonDiagnoses d JOIN PersonDiagnose k ON k.ID = d.Dest "
                         "WHERE d.Harakter = 'each' AND k.Code = 'Z00.0'"),
                 QString("1"));
    }

    void rejectedAloneLeavesTheLocalDataUntouched_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown"); // the file the message names
        QTest::addColumn<QString>("reason");
        const QString foreign = "не база программы";
        const QString working = "это рабочая база программы";
        QTest::newRow("version 3,2") << "version"
                                     << "X.db3"
                                     << "старая версия программы";
        QTest::newRow("no version") << "no version"
                                    << "X.db3"
                                    << "не указана версия программы";
        QTest::newRow("not a database") << "garbage"
                                        << "X.db3" << foreign;
        QTest::newRow("damaged database") << "damaged"
                                          << "X.db3"
                                          << "повреждённая база";
        QTest::newRow("damaged archive") << "archive"
                                         << "X.zip"
                                         << "повреждённый архив";
        // Files that only pass for unloads: reading them would run their own code, or change or
        // empty the working database.
        QTest::newRow("recursive view as Patients") << "view"
                                                    << "X.db3" << foreign;
        QTest::newRow("trigger") << "trigger"
                                 << "X.db3" << foreign;
        QTest::newRow("computed column") << "computed"
                                         << "X.db3" << foreign;
        QTest::newRow("zip bomb") << "bomb"
                                  << "X.zip"
                                  << "повреждённый архив";
        QTest::newRow("symbolic link to the working database") << "symlink"
                                                               << "X.db3" << working;
        QTest::newRow("hard link to the working database") << "hard link"
                                                           << "X.db3" << working;
        QTest::newRow("archive over a link to the working database")
            << "archive over link"
            << "X.zip"
            << "его распаковка заменила бы рабочую базу программы";
    }
    // An unload whose schema and options read well, but whose rows do not.
    void damageRows(const QString &file)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 half = f.size() / 2;
        f.seek(half);
        f.write(QByteArray(f.size() - half, '\xff'));
    }
    // Pages that only a read of a long text reaches: SQLite follows a row's overflow pages only for
    // the columns it reads, and finds the damage where a page points to the next.
    void damageOverflowPages(const QString &file, const char *table)
    {
        QList<qint64> pages;
        int pageSize = 0;
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
            pageSize = db.execAndGet("PRAGMA page_size").getInt();
            SQLite::Statement overflow(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'overflow'");
            overflow.bind(1, table);
            while (overflow.executeStep())
                pages << overflow.getColumn(0).getInt64();
        }
        QVERIFY(!pages.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        for (const qint64 page : std::as_const(pages)) {
            f.seek((page - 1) * pageSize);
            f.write(QByteArray(pageSize, '\xff'));
        }
    }
    void writeRejectedFile(const QString &kind)
    {
        Centre &c = *m_centre;
        const QString unloadFile = c.import + "/X.db3";
        if (kind == "version")
            unload("X", 2, "3,2");
        else if (kind == "no version")
            execute(unload("X", 2), "DELETE FROM Options");
        else if (kind == "damaged")
            damageRows(unload("X", 300));
        else if (kind == "garbage" || kind == "archive")
            testsupport::writeFile(c.import + (kind == "garbage" ? "/X.db3" : "/X.zip"), "PK\3\4 not what it seems");
        else if (kind == "view")
            execute(unload("X", 2),
                    "DROP TABLE Patients; CREATE VIEW Patients AS WITH RECURSIVE r(ID) AS "
                    "(SELECT 1 UNION ALL SELECT ID + 1 FROM r LIMIT 1000) SELECT ID, 'ВИД' AS Fam, 'Ж' AS Sex FROM r");
        else if (kind == "trigger")
            execute(unload("X", 2), "CREATE TRIGGER Wipe AFTER INSERT ON Statistic BEGIN DELETE FROM Patients; END");
        else if (kind == "computed")
            execute(unload("X", 2), "ALTER TABLE Patients ADD COLUMN Twice INTEGER AS (ID * 2)");
        else if (kind == "bomb") // a real unload that 64 MiB of zeros follow: the archive is a few hundred KiB
            packedUnload("X", 2, QByteArray(64 << 20, '\0'));
        else if (kind == "symlink")
            QVERIFY(QFile::link(c.database, unloadFile));
        else if (kind == "hard link")
            QCOMPARE(::link(QFile::encodeName(c.database).constData(), QFile::encodeName(unloadFile).constData()), 0);
        else if (kind == "archive over link") {
            packedUnload("X", 2);
            QVERIFY(QFile::link(c.database, unloadFile));
        }
    }
    void rejectedAloneLeavesTheLocalDataUntouched()
    {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
        Centre &c = *m_centre;
        writeRejectedFile(file);
        const QStringList importFiles = QDir(c.import).entryList(QDir::Files | QDir::System);
        const QByteArray database = testsupport::readFile(c.database);

        QVERIFY(!merge());
        QCOMPARE(c.messages, QStringList{finalMessage(nothingSummary(1), {shown + " — " + reason})});
        QCOMPARE(localData(), LocalData);
        QVERIFY(testsupport::readFile(c.database) == database);
        QCOMPARE(QDir(c.import).entryList(QDir::Files | QDir::System), importFiles); // nothing extracted
        QVERIFY(c.events.isEmpty());
        QVERIFY(QDir(c.backup).isEmpty());
        // "Выгрузка от X не принята. — " in Windows-1251
        QVERIFY(log().startsWith(
            "\xC2\xFB\xE3\xF0\xF3\xE7\xEA\xE0 \xEE\xF2 X \xED\xE5 \xEF\xF0\xE8\xED\xFF\xF2\xE0. \x97 "));
        QCOMPARE(logLines(), (QStringList{rejected("X", reason), nothingSummary(1)}));
    }

    void archiveIsExtractedBesideItselfAndMerged()
    {
        Centre &c = *m_centre;
        QDir().mkpath(c.folder + "/sent");
        // Copied unescaped, the apostrophes would end an SQL string, # would cut a URI short and
        // %41 would turn into the letter A.
        const QString name = "zoriva_Бор 'N1' #2 %41"; // reaches neither SQL text nor a URI unescaped
        // The file inside is called A, the archive is not. The extracted copy and the log line
        // must take the archive's name, while the students keep the surnames written in the
        // unload.
        ZipSingleFile(c.import + "/" + name + ".zip", unload(c.folder + "/sent", "A", 4));
        QVERIFY(merge());
        QVERIFY(QFile::exists(c.import + "/" + name + ".db3"));
        QCOMPARE(logLines().value(0), accepted(name));
        QCOMPARE(localData(), QString("A-1,A-2,A-3,A-4|4|A"));
        // The next merge takes the copy extracted beside the archive for that archive, not for an
        // older unload of the same name.
        QVERIFY(merge());
        // The whole log is compared, so it holds the latest merge alone and no lines of the one
        // before.
        QCOMPARE(logLines(), (QStringList{accepted(name), mergedSummary(1, 0, 4, 4)}));
    }

    // An archive and an unload of one name stand for one unload: the newer file is merged, the
    // other is left out, and the extraction never replaces a newer file.
    void newerOfArchiveAndUnloadOfOneNameIsMerged_data()
    {
        QTest::addColumn<bool>("archiveIsNewer");
        QTest::newRow("archive newer") << true;
        QTest::newRow("unload newer") << false;
    }
    void newerOfArchiveAndUnloadOfOneNameIsMerged()
    {
        QFETCH(bool, archiveIsNewer);
        Centre &c = *m_centre;
        // The two files hold 22 and 40 students, so the count after the merge tells which of them
        // was read.
        const QString archive = packedUnload("X", 22);
        const QString plain = unload("X", 40);
        const QDateTime now = QDateTime::currentDateTime();
        // The times are set once both files are written and lie a day apart, more than any
        // rounding by the file system.
        setModified(archive, archiveIsNewer ? now : now.addDays(-1));
        setModified(plain, archiveIsNewer ? now.addDays(-1) : now);
        const QByteArray plainBytes = testsupport::readFile(plain);

        QVERIFY(merge());
        QCOMPARE(c.value("SELECT count(*) FROM Patients"), QString(archiveIsNewer ? "22" : "40"));
        const QString leftOut = archiveIsNewer ? "X.db3 — устаревшая выгрузка: архив X.zip новее"
                                               : "X.zip — устаревший архив: файл X.db3 новее";
        QCOMPARE(c.messages, QStringList{finalMessage(
                                 mergedSummary(1, 1, archiveIsNewer ? 22 : 40, archiveIsNewer ? 22 : 40), {leftOut})});
        // section() cuts the file name off the expected text and leaves the reason, which is all
        // the log repeats.
        const QStringList lines{accepted("X"), rejected("X", leftOut.section(" — ", 1))};
        // The archive's line comes first in both cases: accepted and then rejected when it is
        // newer, the other way round when it is older.
        QCOMPARE(logLines().mid(0, 2), archiveIsNewer ? lines : (QStringList{lines[1], lines[0]}));
        if (archiveIsNewer)
            QVERIFY(testsupport::readFile(plain) != plainBytes); // replaced by the archive's unload
        else
            QVERIFY(testsupport::readFile(plain) == plainBytes);
    }

    // Two files that hold the same МО are told by the МО of their students and statistics, whatever
    // their names: the newer is merged, the older left out and named before anything is deleted.
    void secondUnloadOfOneMOIsLeftOut_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::addColumn<bool>("byStatisticsOnly");
        QTest::newRow("older listed first") << "A"
                                            << "B" << false;
        QTest::newRow("older listed last") << "D"
                                           << "A" << false;
        QTest::newRow("same МО only in the statistics") << "A"
                                                        << "B" << true;
    }
    void secondUnloadOfOneMOIsLeftOut()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(bool, byStatisticsOnly);
        Centre &c = *m_centre;
        const QString olderFile = unload(older, 3);
        const QString newerFile = unloadOfMO(newer, older, 2);
        unload("C", 1); // another МО
        if (byStatisticsOnly) // its students of an МО of their own, which its MO table names
            execute(olderFile, "UPDATE Patients SET MO = 77; INSERT INTO MO(ID, Name) VALUES(77, 'Район 77')");
        const QDateTime now = QDateTime::currentDateTime();
        setModified(olderFile, now.addSecs(-60));
        setModified(newerFile, now);
        const QString reason = "повтор МО " + moName(c.moOf(older)) + ": принят более новый файл " + newer + ".db3";
        QStringList mergedFiles{newer + ".db3 — МО " + moName(c.moOf(older)), "C.db3 — МО " + moName(c.moOf("C"))};
        mergedFiles.sort();

        c.answer = false;
        QVERIFY(!merge());
        QCOMPARE(c.questions,
                 QStringList{"Внимание|Объеденить базы?\n\nБудут объединены файлы (2):\n" + mergedFiles.join('\n')
                             + "\n\nНе будут объединены (1):\n" + older + ".db3 — " + reason});
        QCOMPARE(localData(), LocalData);

        c.answer = true;
        QVERIFY(merge());
        QStringList students{newer + "-1", newer + "-2", "C-1"}, comments{newer, "C"};
        students.sort();
        comments.sort();
        QCOMPARE(localData(), students.join(',') + "|3|" + comments.join(','));
        QCOMPARE(c.messages, QStringList{finalMessage(mergedSummary(2, 1, 3, 3), {older + ".db3 — " + reason})});
        QVERIFY2(logLines().contains(rejected(older, reason)), qPrintable(logLines().join('\n')));
    }

    // A value the merge goes by that is not what it claims refuses the whole file, with its reason,
    // before anything is decided: the newer file of an МО, refused, leaves the older one of that МО
    // to be merged. A number cut to an int would have made МО 1 of 4294967297.
    void unloadWithAWrongValueIsRefused_data()
    {
        QTest::addColumn<QString>("sql"); // run on the newer unload
        QTest::addColumn<QString>("reason");
        const QString mo = "нужно целое число от 0 до 2147483647", id = "нужно целое число от 0 до 9223372036854775807";
        // A table as an older or a foreign file may declare it: without a type, so that any value stays.
        const auto untyped = [](const QString &table, const QString &columns) {
            return QString("CREATE TABLE T AS SELECT %2 FROM %1; DROP TABLE %1; ALTER TABLE T RENAME TO %1; ")
                .arg(table, columns);
        };
        QTest::newRow("МО 2^32 + 1") << "UPDATE Patients SET MO = 4294967297; UPDATE Statistic SET MO = 4294967297"
                                     << "в таблице Patients столбец MO = 4294967297: " + mo;
        QTest::newRow("МО 1,5") << "UPDATE Patients SET MO = 1.5"
                                << "в таблице Patients столбец MO = 1.5: " + mo;
        QTest::newRow("МО -7") << "UPDATE Patients SET MO = -7; UPDATE Statistic SET MO = -7"
                               << "в таблице Patients столбец MO = -7: " + mo;
        QTest::newRow("МО 2^63 - 1") << "UPDATE Patients SET MO = 9223372036854775807"
                                     << "в таблице Patients столбец MO = 9223372036854775807: " + mo;
        QTest::newRow("МО as a text") << "UPDATE Patients SET MO = 'первое'"
                                      << "в таблице Patients столбец MO = 'первое': " + mo;
        QTest::newRow("МО of the statistics") << "UPDATE Statistic SET MO = 4294967297"
                                              << "в таблице Statistic столбец MO = 4294967297: " + mo;
        QTest::newRow("МО its table does not name") << "UPDATE Patients SET MO = 77; UPDATE Statistic SET MO = 77"
                                                    << "МО №77 нет в таблице MO выгрузки";
        QTest::newRow("МО without an MO table") << "DROP TABLE MO"
                                                << "МО №1 нет в таблице MO выгрузки";
        QTest::newRow("Source 103,5") << "UPDATE PersonDiagnoses SET Source = 103.5 WHERE Source = 103"
                                      << "в таблице PersonDiagnoses столбец Source = 103.5: " + id;
        QTest::newRow("Source -103") << "UPDATE PersonDiagnoses SET Source = -103 WHERE Source = 103"
                                     << "в таблице PersonDiagnoses столбец Source = -103: " + id;
        QTest::newRow("Dest 2^32 + 5") << "UPDATE PersonDiagnoses SET Dest = 4294967301"
                                       << "в таблице PersonDiagnoses столбец Dest = 4294967301: " + mo;
        QTest::newRow("Dest as a text") << "UPDATE PersonDiagnoses SET Dest = 'пять'"
                                        << "в таблице PersonDiagnoses столбец Dest = 'пять': " + mo;
        QTest::newRow("student ID as a text")
            << untyped("Patients", "*") + "UPDATE Patients SET ID = 'сто три' WHERE ID = 103"
            << "в таблице Patients столбец ID = 'сто три': нужно целое число от 1 до 9223372036854775807";
        QTest::newRow("student ID missing") << untyped("Patients", "*") + "UPDATE Patients SET ID = NULL WHERE ID = 103"
                                            << "в таблице Patients столбец ID = NULL: нужно целое число от 1 до "
                                               "9223372036854775807";
        QTest::newRow("МО ID 1,5") << untyped("MO", "*") + "UPDATE MO SET ID = 1.5"
                                   << "в таблице MO столбец ID = 1.5: нужно целое число от 1 до 2147483647";
        QTest::newRow("version as a number")
            << untyped("Options", "ID, Name, NULL AS Value") + "UPDATE Options SET Value = 3.32, Name = 'Version'"
            << "версия программы в таблице Options записана не текстом: 3.32";
    }
    void unloadWithAWrongValueIsRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        Centre &c = *m_centre;
        const QString genuine = unload("A", 3);
        const QString wrong = unloadOfMO("B", "A", 2);
        execute(wrong, sql.toUtf8().constData());
        const QDateTime now = QDateTime::currentDateTime();
        setModified(genuine, now.addSecs(-60));
        setModified(wrong, now);

        bool merged = false;
        QVERIFY_THROWS_NO_EXCEPTION(merged = merge());
        QVERIFY(merged);
        QCOMPARE(localData(), QString("A-1,A-2,A-3|3|A"));
        QCOMPARE(c.messages, QStringList{finalMessage(mergedSummary(1, 1, 3, 3), {"B.db3 — " + reason})});
        QCOMPARE(logLines(), (QStringList{accepted("A"), rejected("B", reason), mergedSummary(1, 1, 3, 3)}));
    }

    // Every file examined has its line in log.txt, a refusal with its reason, and the last line
    // sums the merge up; the merge tells the user once.
    void logTellsEachReasonAndEndsWithTheSummary()
    {
        Centre &c = *m_centre;
        unload("A", 2);
        unload("B", 2, "3,2");
        testsupport::writeFile(c.import + "/C.zip", "PK\3\4 cut short");
        // A day older than A and of the same МО. It holds 4 students, so merging it by mistake
        // would show in the totals.
        setModified(unloadOfMO("D", "A", 4), QDateTime::currentDateTime().addDays(-1));
        QVERIFY(merge());
        const QString summary = mergedSummary(1, 3, 2, 2);
        // One line per file in order of name and then the summary, with nothing else between.
        QCOMPARE(logLines(),
                 (QStringList{
                     accepted("A"), rejected("B", "старая версия программы"), rejected("C", "повреждённый архив"),
                     rejected("D", "повтор МО " + moName(c.moOf("A")) + ": принят более новый файл A.db3"), summary}));
        QCOMPARE(c.messages.size(), 1);
        QVERIFY2(c.messages[0].startsWith(
                     "1:" + summary + "\nНе приняты:\nB.db3 — старая версия программы\nC.zip — повреждённый архив\n"),
                 qPrintable(c.messages[0]));
    }

    // A log.txt that cannot be replaced is told as an error after the summary; the merge itself
    // stands.
    void logThatCannotBeWrittenIsTold()
    {
        Centre &c = *m_centre;
        unload("A", 2);
        QVERIFY(QDir().mkpath(c.folder + "/log.txt/held"));
        QVERIFY(merge());
        QCOMPARE(localData(), QString("A-1,A-2|2|A"));
        QCOMPARE(c.messages, QStringList{"1:" + mergedSummary(1, 0, 2, 2) + "\nЖурнал объединения не записан в файл "
                                         + QDir::toNativeSeparators(c.folder + "/log.txt")
                                         + ": нет места на диске или нет доступа к папке"});
        QVERIFY(QFileInfo(c.folder + "/log.txt/held").isDir());
        QCOMPARE(QDir(c.folder).entryList({".log.txt*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A long list in the question and in the message is cut short.
    void longListsAreShortened()
    {
        Centre &c = *m_centre;
        for (int i = 1; i <= 12; ++i)
            unload(QString("U%1").arg(i, 2, 10, QChar('0')), 1);
        // Seven files of a version that is refused. Together with the twelve good ones both lists
        // are longer than the limit of 5 given below.
        for (int i = 1; i <= 7; ++i)
            unload(QString("V%1").arg(i), 1, "3,1");
        QVERIFY(merge(true, 5));
        const QStringList question = c.questions.value(0).split('\n');
        QCOMPARE(
            question.mid(2, 7),
            (QStringList{"Будут объединены файлы (12):", "U01.db3 — МО " + moName(c.moOf("U01")),
                         "U02.db3 — МО " + moName(c.moOf("U02")), "U03.db3 — МО " + moName(c.moOf("U03")),
                         "U04.db3 — МО " + moName(c.moOf("U04")), "U05.db3 — МО " + moName(c.moOf("U05")), "и ещё 7"}));
        // The second list starts with its own blank line and is cut by the same limit: 7 less 5
        // leaves 2.
        QCOMPARE(question.mid(9),
                 (QStringList{"", "Не будут объединены (7):", "V1.db3 — старая версия программы",
                              "V2.db3 — старая версия программы", "V3.db3 — старая версия программы",
                              "V4.db3 — старая версия программы", "V5.db3 — старая версия программы", "и ещё 2"}));
        QVERIFY2(c.messages.value(0).endsWith("\nV5.db3 — старая версия программы\nи ещё 2"),
                 qPrintable(c.messages.value(0)));
        // 12 accepted, 7 rejected and the summary.
        QCOMPARE(logLines().size(), 20); // the log names them all
    }

    void damagedArchiveIsRejectedAndTheRestMerged()
    {
        Centre &c = *m_centre;
        unload("A", 2);
        // Left by an earlier merge from an earlier archive; it is not the damaged archive sent now.
        setModified(unload("B", 1), QDateTime::currentDateTime().addDays(-1));
        testsupport::writeFile(c.import + "/B.zip", "PK\3\4 cut short");
        QVERIFY(merge());
        QCOMPARE(localData(), QString("A-1,A-2|2|A"));
        // The older B.db3 does not stand in for the broken archive. Both are left out with a
        // reason of their own, which makes two rejected files for one name.
        const QStringList leftOut{"B.zip — повреждённый архив", "B.db3 — устаревшая выгрузка: архив B.zip новее"};
        QCOMPARE(c.messages, QStringList{finalMessage(mergedSummary(1, 2, 2, 2), leftOut)});
        QCOMPARE(logLines(),
                 (QStringList{accepted("A"), rejected("B", "повреждённый архив"),
                              rejected("B", "устаревшая выгрузка: архив B.zip новее"), mergedSummary(1, 2, 2, 2)}));
    }

    void studentsThatFailedLeaveTheirDiagnosesUnattached()
    {
        Centre &c = *m_centre;
        unload("A", 3);
        // Both unloads use the same old IDs. If the links were not kept apart for each unload, B's
        // diagnoses would attach to A's students and the count would be 5 in place of 3.
        const QString b = unload("B", 2); // its diagnoses name the old IDs of A's first students
        execute(b, "DROP TABLE Patients");
        QVERIFY(merge());
        QCOMPARE(localData(), QString("A-1,A-2,A-3|3|A,B"));
        // B counts as accepted although it gave no students, and its statistics are in the result.
        QCOMPARE(c.messages, QStringList{finalMessage(mergedSummary(2, 0, 3, 3))});
    }

    // An unload that fails to be read half-way through the merge: nothing of the working database
    // changes, no file is reported merged, and the failure names the backup archive.
    void failedUnloadLeavesTheWorkingDatabaseAsItWas()
    {
        Centre &c = *m_centre;
        unload("A", 3);
        const QString b = unload("B", 3);
        // Its schema, options, students, statistics and every value the judging reads stay
        // readable; the long texts of its diagnoses, each on a chain of overflow pages, do not.
        execute(b, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                   "INSERT INTO PersonDiagnoses(Source, Dest, Harakter) SELECT 103, 5, printf('%020000d', i) FROM n");
        damageOverflowPages(b, "PersonDiagnoses");

        QVERIFY(!merge());
        QCOMPARE(localData(), LocalData);
        QCOMPARE(c.messages.size(), 1);
        const QString failure = "Ошибка при обновлении: объединение баз не выполнено, рабочая база осталась прежней. "
                                "Данные до объединения сохранены в архиве "
                                + backupArchive() + ". Причина: выгрузка " + QDir::toNativeSeparators(b) + ": ";
        QVERIFY2(c.messages[0].startsWith("1:" + failure), qPrintable(c.messages[0]));
        QCOMPARE(logLines().mid(0, 2), (QStringList{accepted("A"), accepted("B")}));
        QVERIFY2(logLines().value(2).startsWith(failure), qPrintable(logLines().value(2)));
        QCOMPARE(c.events, (QStringList{"close", "open"}));
    }

    void noAtTheConfirmationChangesNothing()
    {
        Centre &c = *m_centre;
        c.answer = false;
        QDir().mkpath(c.folder + "/sent");
        ZipSingleFile(c.import + "/A.zip", unload(c.folder + "/sent", "A", 2));
        QVERIFY(!merge());
        QCOMPARE(c.questions, QStringList{"Внимание|Объеденить базы?\n\nБудут объединены файлы (1):\nA.zip — МО "
                                          + moName(c.moOf("A"))});
        QVERIFY(c.messages.isEmpty());
        QCOMPARE(localData(), LocalData);
        // The МО in the question shows that the archive was read before the user replied. Hidden
        // files are listed too, so a temporary copy left behind would be found.
        QCOMPARE(QDir(c.import).entryList(QDir::Files | QDir::Hidden), QStringList{"A.zip"}); // nothing extracted
        // The log is not written until the user agrees.
        QVERIFY(!QFile::exists(c.folder + "/log.txt"));
    }

    void unreadableVersionEndsTheMergeBeforeAnyChange()
    {
        Centre &c = *m_centre;
        // The version is a word and not a number. Unlike an old version it does not reject one
        // file but throws out of merge(), so the good unload B is not merged either.
        unload("A", 2, "три");
        unload("B", 2);
        QVERIFY_THROWS_EXCEPTION(ConversionError, merge());
        QCOMPARE(localData(), LocalData);
        QVERIFY(c.events.isEmpty());
        QVERIFY(!QFile::exists(c.folder + "/log.txt"));
    }

    void noBackupNoMerge()
    {
        Centre &c = *m_centre;
        unload("A", 2);
        QDir(c.backup).removeRecursively();
        // A file now has the name of the folder, so the folder cannot be created and the backup
        // must fail.
        testsupport::writeFile(c.backup, "a file where the folder should be");
        QVERIFY(!merge());
        const QString failure = "Не удалось сохранить копию базы в папку backup, объединение баз не выполнено: "
                                "не удалось создать папку "
                                + QDir::toNativeSeparators(c.backup);
        QCOMPARE(c.messages, QStringList{"1:" + failure});
        QCOMPARE(logLines(), (QStringList{accepted("A"), failure}));
        QCOMPARE(localData(), LocalData);
        // The database is closed for the backup, so the connection has to be reopened on this way
        // out too.
        QCOMPARE(c.events, (QStringList{"close", "open"}));
    }

    void networkComputerIsRefused()
    {
        Centre &c = *m_centre;
        unload("A", 2);
        // The false says that this computer does not hold the database. The merge ends with the
        // message alone, before it asks anything.
        QVERIFY(!merge(false));
        QCOMPARE(c.messages, QStringList{"1:Объединение баз выполняется только на компьютере, где хранится база данных "
                                         "(одиночном или сервере)"});
        QVERIFY(c.questions.isEmpty());
        QCOMPARE(localData(), LocalData);
    }

    void checkUnloadVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("accepted");
        // Versions are compared as decimal numbers: 3,3 is 3.30 and passes, while 3,29 is less and
        // fails. Compared part by part, 3 would come before 29 and the results would be reversed.
        QTest::newRow("3,3") << "3,3" << true;
        QTest::newRow("3,32") << "3,32" << true;
        QTest::newRow("4") << "4" << true;
        QTest::newRow("3,29") << "3,29" << false;
    }
    void checkUnloadVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, accepted);
        // The unload has no students, so the answer rests on its version alone.
        QCOMPARE(CheckUnloadVersion(unload("V", 0, version)), accepted);
    }
};

// The merge talks to the user through callbacks, so these tests need no GUI application and run
// without a display.
QTEST_GUILESS_MAIN(TestMerge)
#include "test_merge.moc"
