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
    int m_case = 0;

    // A program folder whose database holds three students of its own, one diagnosis each and a
    // statistic row; its connection open as the window keeps it.
    struct Centre {
        QString folder, database, import, backup;
        StorageConnection connection;
        QStringList events, messages, questions, progress;
        bool answer = true;
        QString value(const QString &sql) { return connection.Client().ExecuteList(sql).Get(1, 0); }
    };
    std::unique_ptr<Centre> m_centre;
    const QString LocalData = "СВОЙ-1,СВОЙ-2,СВОЙ-3|3|свои";

    static qint64 oldId(int student) { return testsupport::unloadStudentId(student); }

    static QString unload(const QString &folder, const QString &name, int students, const QString &version = "3,32")
    {
        return testsupport::writeUnload(folder, name, students, version);
    }
    QString unload(const QString &name, int students, const QString &version = "3,32")
    {
        return unload(m_centre->import, name, students, version);
    }
    // An unload that is sent packed: written aside, zipped into the import folder.
    QString packedUnload(const QString &name, int students, const QByteArray &trailingBytes = {})
    {
        Centre &c = *m_centre;
        QDir().mkpath(c.folder + "/sent");
        const QString sent = unload(c.folder + "/sent", name, students);
        QFile file(sent);
        file.open(QIODevice::Append);
        file.write(trailingBytes);
        file.close();
        ZipSingleFile(c.import + "/" + name + ".zip", sent);
        return c.import + "/" + name + ".zip";
    }
    // Raw SQL on a file, without the client that would add missing tables and columns back.
    static void execute(const QString &file, const char *sql)
    {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        PrepareConnection(db.getHandle());
        db.exec(sql);
    }

    bool merge(bool hasLocalDatabase = true)
    {
        Centre &c = *m_centre;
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
                c.questions << caption + "|" + text;
                return c.answer;
            },
            [&c](const QString &text, int kind, int) { c.messages << QString("%1:%2").arg(kind).arg(text); },
            [&c](int done, int total) { c.progress << QString("%1/%2").arg(done).arg(total); }};
        return MergeDatabases(local, {c.import, c.backup, c.folder}, callbacks);
    }

    QString localData()
    {
        return m_centre->value("SELECT (SELECT group_concat(Fam) FROM (SELECT Fam FROM Patients ORDER BY ID)) || '|' "
                               "|| (SELECT count(*) FROM PersonDiagnoses) || '|' || (SELECT group_concat(Comments) FROM Statistic)");
    }
    QByteArray log() const { return testsupport::readFile(m_centre->folder + "/log.txt"); }
    QString accepted(const QString &name) const { return "0:Выгрузка от " + name + " принята."; }
    QString merged(const QString &file) const { return "0:База " + QDir::toNativeSeparators(file) + " успешно объеденена"; }

private slots:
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
        CreateDiagnoses(c.connection.Client(), ZORIVA_SOURCE_DIR "/data"); // the dictionary shipped with the program
        QList<SqlStatement> own{{"INSERT INTO Statistic(MO, Name, Value, Comments) VALUES(1, 'Comment', -1, 'свои')", {}},
                                {"INSERT INTO Options(Name, Value) VALUES('Version', '3,32')", {}}};
        for (int i = 1; i <= 3; ++i)
            own << SqlStatement{"INSERT INTO Patients(Fam, Sex) VALUES(?, 'М')", {QString("СВОЙ-%1").arg(i)}}
                << SqlStatement{"INSERT INTO PersonDiagnoses(Source, Dest) VALUES(?, 7)", {i}};
        c.connection.Client().ExecuteBatch(own);
    }

    void twoUnloadsGetConsecutiveIdsAndKeepTheirDiagnoses()
    {
        Centre &c = *m_centre;
        const QString a = unload("A", 10);
        const QString b = unload("B", 5);
        execute(b, "ALTER TABLE Patients DROP COLUMN Anketa"); // written by an older build
        const QByteArray before = testsupport::readFile(c.database);

        QVERIFY(merge());
        QCOMPARE(c.value("SELECT count(*) || ':' || min(ID) || '-' || max(ID) FROM Patients"), QString("15:4-18"));
        QCOMPARE(localData(), QString("A-1,A-2,A-3,A-4,A-5,A-6,A-7,A-8,A-9,A-10,B-1,B-2,B-3,B-4,B-5|15|A,B"));
        QCOMPARE(c.value("SELECT count(*) FROM PersonDiagnoses d JOIN Patients p ON p.ID = d.Source AND p.Fam = d.Harakter"),
                 QString("15"));
        QCOMPARE(c.value("SELECT count(*) FROM Patients WHERE DateUrolog <> '' OR Anketa IS NULL OR Mass IS NULL"), QString("0"));
        QCOMPARE(c.messages, (QStringList{accepted("A"), accepted("B"), merged(a), merged(b)}));
        QCOMPARE(c.progress, (QStringList{"1/2", "2/2"}));
        QCOMPARE(c.events, (QStringList{"close", "open"}));

        const QStringList backups = QDir(c.backup).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        QVERIFY2(QRegularExpression(R"(^\d\d\.\d\d\.\d{4}_\d\d-\d\d-\d\d_zoriva14_merge\.zip$)").match(backups[0]).hasMatch(),
                 qPrintable(backups[0]));
        QVERIFY(UnzipFirstEntry(c.backup + "/" + backups[0], c.folder + "/restored.db3"));
        QCOMPARE(testsupport::readFile(c.folder + "/restored.db3"), before);
    }

    void diagnosisRows_data()
    {
        QTest::addColumn<qint64>("source");
        QTest::addColumn<int>("dest");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Dest 10112 is copied") << oldId(2) << 10112 << "A-2";
        QTest::newRow("Dest 10113 is copied") << oldId(2) << 10113 << "A-2";
        QTest::newRow("Dest without a dictionary row is not copied") << oldId(2) << 14465 << "";
        QTest::newRow("student missing: Source 0, removed") << qint64(999) << 5 << "";
    }
    void diagnosisRows()
    {
        QFETCH(qint64, source);
        QFETCH(int, dest);
        QFETCH(QString, kept);
        LocalClient(unload("A", 2)).Execute("INSERT INTO PersonDiagnoses(Source, Dest, Harakter) VALUES(?, ?, 'extra')",
                                            {source, dest});
        QVERIFY(merge());
        QCOMPARE(m_centre->value("SELECT group_concat(p.Fam) || '' FROM PersonDiagnoses d JOIN Patients p ON p.ID = d.Source "
                                 "WHERE d.Harakter = 'extra'"),
                 kept);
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
        QTest::newRow("version 3,2") << "version";
        QTest::newRow("no version") << "no version";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("damaged archive") << "archive";
        // Files that only pass for unloads: reading them would run their own code, or change or
        // empty the working database.
        QTest::newRow("recursive view as Patients") << "view";
        QTest::newRow("trigger") << "trigger";
        QTest::newRow("computed column") << "computed";
        QTest::newRow("zip bomb") << "bomb";
        QTest::newRow("symbolic link to the working database") << "symlink";
        QTest::newRow("hard link to the working database") << "hard link";
        QTest::newRow("archive over a link to the working database") << "archive over link";
    }
    void writeRejectedFile(const QString &kind)
    {
        Centre &c = *m_centre;
        const QString unloadFile = c.import + "/X.db3";
        if (kind == "version")
            unload("X", 2, "3,2");
        else if (kind == "no version")
            execute(unload("X", 2), "DELETE FROM Options");
        else if (kind == "garbage" || kind == "archive")
            testsupport::writeFile(c.import + (kind == "garbage" ? "/X.db3" : "/X.zip"), "PK\3\4 not what it seems");
        else if (kind == "view")
            execute(unload("X", 2), "DROP TABLE Patients; CREATE VIEW Patients AS WITH RECURSIVE r(ID) AS "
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
        Centre &c = *m_centre;
        writeRejectedFile(file);
        const QStringList importFiles = QDir(c.import).entryList(QDir::Files | QDir::System);
        const QByteArray database = testsupport::readFile(c.database);

        QVERIFY(!merge());
        QCOMPARE(c.messages, (QStringList{"1:Выгрузка от X не принята.", "0:Файлов для объединения не найдено"}));
        QCOMPARE(localData(), LocalData);
        QVERIFY(testsupport::readFile(c.database) == database);
        QCOMPARE(QDir(c.import).entryList(QDir::Files | QDir::System), importFiles); // nothing extracted
        QVERIFY(c.events.isEmpty());
        QVERIFY(QDir(c.backup).isEmpty());
        // "Выгрузка от X не принята." in Windows-1251, ended by CR LF
        QCOMPARE(log(), QByteArray("\xC2\xFB\xE3\xF0\xF3\xE7\xEA\xE0 \xEE\xF2 X \xED\xE5 \xEF\xF0\xE8\xED\xFF\xF2\xE0.\r\n"));
    }

    void archiveIsExtractedBesideItselfAndMerged()
    {
        Centre &c = *m_centre;
        QDir().mkpath(c.folder + "/sent");
        const QString name = "zoriva_Бор 'N1' #2 %41"; // reaches neither SQL text nor a URI unescaped
        ZipSingleFile(c.import + "/" + name + ".zip", unload(c.folder + "/sent", "A", 4));
        QVERIFY(merge());
        QVERIFY(QFile::exists(c.import + "/" + name + ".db3"));
        QCOMPARE(c.messages.first(), accepted(name));
        QCOMPARE(localData(), QString("A-1,A-2,A-3,A-4|4|A"));
    }

    void damagedArchiveIsRejectedAndTheRestMerged()
    {
        Centre &c = *m_centre;
        const QString a = unload("A", 2);
        unload("B", 1); // left by an earlier merge; it is not the damaged archive sent now
        testsupport::writeFile(c.import + "/B.zip", "PK\3\4 cut short");
        QVERIFY(merge());
        QCOMPARE(c.messages, (QStringList{"1:Выгрузка от B не принята.", accepted("A"), merged(a)}));
        QCOMPARE(localData(), QString("A-1,A-2|2|A"));
        QCOMPARE(log(), QStringEncoder("windows-1251").encode(QString("Выгрузка от B не принята.\r\nВыгрузка от A принята.\r\n")));
    }

    void studentsThatFailedLeaveTheirDiagnosesUnattached()
    {
        Centre &c = *m_centre;
        const QString a = unload("A", 3);
        const QString b = unload("B", 2); // its diagnoses name the old IDs of A's first students
        execute(b, "DROP TABLE Patients");
        QVERIFY(merge());
        QCOMPARE(localData(), QString("A-1,A-2,A-3|3|A,B"));
        QCOMPARE(c.messages, (QStringList{accepted("A"), accepted("B"), merged(a), merged(b)}));
    }

    // An unload that fails to be read half-way through the merge: nothing of the working database
    // changes, no file is reported merged, and the failure names the backup archive.
    void failedUnloadLeavesTheWorkingDatabaseAsItWas()
    {
        Centre &c = *m_centre;
        unload("A", 3);
        const QString b = unload("B", 300);
        // Its schema and options stay readable; the pages of its rows, written last, do not.
        QFile file(b);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 half = file.size() / 2;
        file.seek(half);
        file.write(QByteArray(file.size() - half, '\xff'));
        file.close();

        QVERIFY(!merge());
        QCOMPARE(localData(), LocalData);
        QCOMPARE(c.messages.mid(0, 2), (QStringList{accepted("A"), accepted("B")}));
        QCOMPARE(c.messages.size(), 3);
        const QStringList backups = QDir(c.backup).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        const QString failure = "1:Ошибка при обновлении: объединение баз не выполнено, рабочая база осталась прежней. "
                                "Данные до объединения сохранены в архиве "
                                + QDir::toNativeSeparators(c.backup + "/" + backups[0]) + ". Причина: выгрузка "
                                + QDir::toNativeSeparators(b) + ": ";
        QVERIFY2(c.messages[2].startsWith(failure), qPrintable(c.messages[2]));
        QCOMPARE(c.events, (QStringList{"close", "open"}));
    }

    void noAtTheConfirmationChangesNothing()
    {
        Centre &c = *m_centre;
        c.answer = false;
        QDir().mkpath(c.folder + "/sent");
        ZipSingleFile(c.import + "/A.zip", unload(c.folder + "/sent", "A", 2));
        QVERIFY(!merge());
        QCOMPARE(c.questions, QStringList{"Внимание|Объеденить базы?"});
        QVERIFY(c.messages.isEmpty());
        QCOMPARE(localData(), LocalData);
        QVERIFY(!QFile::exists(c.import + "/A.db3"));
        QVERIFY(!QFile::exists(c.folder + "/log.txt"));
    }

    void unreadableVersionEndsTheMergeBeforeAnyChange()
    {
        Centre &c = *m_centre;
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
        testsupport::writeFile(c.backup, "a file where the folder should be");
        QVERIFY(!merge());
        QCOMPARE(c.messages.last(), QString("1:Не удалось сохранить копию базы в папку backup, объединение баз не выполнено"));
        QCOMPARE(localData(), LocalData);
        QCOMPARE(c.events, (QStringList{"close", "open"}));
    }

    void networkComputerIsRefused()
    {
        Centre &c = *m_centre;
        unload("A", 2);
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
        QTest::newRow("3,3") << "3,3" << true;
        QTest::newRow("3,32") << "3,32" << true;
        QTest::newRow("4") << "4" << true;
        QTest::newRow("3,29") << "3,29" << false;
    }
    void checkUnloadVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, accepted);
        QCOMPARE(CheckUnloadVersion(unload("V", 0, version)), accepted);
    }
};

QTEST_GUILESS_MAIN(TestMerge)
#include "test_merge.moc"
