/*
 * Runs the program as a separate process on folders under one temporary directory and checks its
 * exit code, its printed text and the files it leaves. The codes expected are 0 for work done, 1
 * for a failure and 2 for bad usage. A typical test lets "info" create the folder and its
 * database, puts rows into zoriva.db3 through LocalClient, and then runs the command under test.
 * Failure tests use a small disk filled up beforehand, and the merge tests look at the database
 * again only after another start of the program. Tests keep apart by folder name, since the
 * directory is shared.
 */
#include "fullwrites.h"
#include "smalldisk.h"
#include "storage/localclient.h"
#include "testsupport.h"
#include "unloadfile.h"

#include <QDir>
#include <QProcess>

// The command line runs the same start-up as the window, without one.
class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir, m_runtime;

    using Run = testsupport::ProgramRun;
    // The working directory matters because the first start reads its seed files, such as MO.csv,
    // from there. The fixtures folder is the default; missingSeedFileStopsFirstStart passes
    // another one to make that step fail.
    Run zoriva(const QStringList &args, const QString &workingDir = {})
    {
        return testsupport::runProgram(args, workingDir.isEmpty() ? testsupport::fixturesFolder() : workingDir);
    }

    // A program folder made by the program, holding three students of its own.
    void centreWithOwnStudents(const QString &folder)
    {
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        LocalClient client(folder + "/zoriva.db3");
        for (const char *fam : {"СВОЙ-1", "СВОЙ-2", "СВОЙ-3"})
            client.Execute("INSERT INTO Patients(Fam, Sex) VALUES(?, 'М')", {QString(fam)});
    }
    // The text has the form that studentsAtNextStart returns: three students, no diagnoses, then
    // the surnames in the order of their IDs.
    static QString ownStudents() { return "3|0|СВОЙ-1,СВОЙ-2,СВОЙ-3"; }

    // Students, diagnoses and the first three surnames, as the program finds them at its next start.
    QString studentsAtNextStart(const QString &folder)
    {
        // The program is started before the database is read, so whatever it does at start-up
        // after an interrupted merge has already happened when the rows are counted.
        const Run start = zoriva({"--dir", folder, "info"});
        // The error text is returned in place of the counts, so the caller's comparison fails and
        // shows why the start failed.
        if (start.exitCode != 0)
            return start.err;
        return LocalClient(folder + "/zoriva.db3")
            .ExecuteList("SELECT count(*) || '|' || (SELECT count(*) FROM PersonDiagnoses) || '|' || "
                         "(SELECT group_concat(Fam) FROM (SELECT Fam FROM Patients ORDER BY ID LIMIT 3)) FROM Patients")
            .Get(1, 0);
    }

private slots:
    void initTestCase() { testsupport::giveRuntimeFolder(m_runtime); }

    void infoPrintsFoldersAndTables()
    {
        const QString folder = m_dir.filePath("info");
        const Run run = zoriva({"--dir", folder, "info"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), "program folder: " + folder + "/");
        QCOMPARE(lines.value(1), "database: " + folder + "/zoriva.db3");
        // The first start fills MO, PersonDiagnose, Options and Plan; the tables for students and
        // their results begin empty.
        QCOMPARE(lines.mid(2),
                 QStringList({"content version: 3.32", "MO: 3", "Patients: 0", "PersonDiagnose: 40",
                              "PersonDiagnoses: 0", "Options: 1", "Statistic: 0", "Plan: 3", "Rosters: 0"}));
        for (const char *sub : {"data", "import", "export", "backup"})
            QVERIFY(QDir(folder + "/" + sub).exists());
    }

    void missingSeedFileStopsFirstStart()
    {
        const Run run = zoriva({"--dir", m_dir.filePath("noseeds"), "info"}, m_dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("MO.csv"), qPrintable(run.err));
    }

    void failedStartUpExitsWithReason()
    {
        const QString folder = m_dir.filePath("broken");
        // A directory stands where the database file should be, so it cannot be opened as a
        // database.
        QDir().mkpath(folder + "/zoriva.db3");
        const Run run = zoriva({"--dir", folder, "info"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.trimmed().isEmpty());
    }

    void reportNeedsStudents()
    {
        const QString folder = m_dir.filePath("report");
        // No "info" run is needed first: the report command itself makes the new folder's database
        // and then finds no students in it.
        const Run empty = zoriva({"--dir", folder, "report", "card", "--out", folder + "/card.txt"});
        QCOMPARE(empty.exitCode, 1);
        QVERIFY2(empty.err.contains("Добавьте подростков"), qPrintable(empty.err));
        // An unknown form is bad usage even though this database has no students either, so the
        // code is 2 and not 1.
        QCOMPARE(zoriva({"--dir", folder, "report", "nosuch", "--out", folder + "/x.pdf"}).exitCode, 2);
    }

    void reportWritesTheCardOfAStudent()
    {
        const QString folder = m_dir.filePath("card");
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        {
            // The block ends the client's life, and with it its hold on the database, before the
            // program opens the same file.
            LocalClient client(folder + "/zoriva.db3");
            TSQLPatients student;
            student.Fam = "ИВАНОВА";
            student.Sex = "Ж";
            client.Add(student);
        }
        const Run card = zoriva({"--dir", folder, "report", "card", "--out", folder + "/card.txt"});
        QCOMPARE(card.exitCode, 0);
        QVERIFY(testsupport::readFile(folder + "/card.txt").contains(QString("ИВАНОВА").toUtf8()));
        // Student 99 does not exist and that is a failure, code 1. Without --student, as in the
        // next call, the report is made for the only student there is.
        QCOMPARE(zoriva({"--dir", folder, "report", "anketa", "--student", "99", "--out", folder + "/a.pdf"}).exitCode,
                 1);
        QCOMPARE(zoriva({"--dir", folder, "report", "anketa", "--out", folder + "/a.pdf"}).exitCode, 0);
        QVERIFY(testsupport::readFile(folder + "/a.pdf").startsWith("%PDF"));
        // Each form by a line of its own heading.
        const struct {
            const char *form, *line;
        } forms[] = {
            {"pril2", "к правительственной телеграмме"},
            {"pril3", "Приложение №3"},
            {"pril3sum", "Плановая численность подростков на 2012 г."},
            {"pril4", "Сведения о диспансеризации студентов"},
            {"pril5", "Приложение №5"},
            {"stud", "Наименование отчитывающейся организации:"},
            {"studcod", "Таблица №1"},
            {"studsum", "Учебное заведение"},
        };
        for (const auto &f : forms) {
            const QString out = folder + "/" + f.form + ".txt";
            QCOMPARE(zoriva({"--dir", folder, "report", f.form, "--out", out}).exitCode, 0);
            const QString printed = QString::fromUtf8(testsupport::readFile(out));
            QVERIFY2(printed.contains(QString::fromUtf8(f.line)), qPrintable(f.form + QString(": ") + printed));
        }
    }

    // The centre's installation.txt names the organisation its forms print; the plan is every МО's.
    void centreFormNamesTheCentreAndTheRegionsPlan()
    {
        const QString folder = m_dir.filePath("centreform");
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        // The file is written after the first start, so its names can reach the form only if the
        // next start reads it.
        testsupport::writeFile(
            folder + "/installation.txt",
            "centre=1\ncentre_name=ГКУ «Заречный МИАЦ»\ncentre_address=г. Заречный, ул. Садовая, 7\n");
        {
            LocalClient client(folder + "/zoriva.db3");
            client.Execute("INSERT INTO Patients(Fam, Sex, MO) VALUES('ИВАНОВ', 'М', 1)");
            // The plan of 245 is 200 + 45, taken from two МО and from two different names. The
            // only student belongs to МО 1, so a sum limited to that МО would print 200.
            client.Execute(
                "INSERT INTO Statistic(MO, Name, Value) VALUES(1, 'PlanStudII', 200), (2, 'PlanStudIII', 45)");
        }
        const QString out = folder + "/pril4.txt";
        const Run run = zoriva({"--dir", folder, "report", "pril4", "--out", out});
        QCOMPARE(run.exitCode, 0);
        const QString printed = QString::fromUtf8(testsupport::readFile(out));
        for (const char *line : {"Наименование отчитывающейся организации: ГКУ «Заречный МИАЦ»",
                                 "Почтовый адрес: г. Заречный, ул. Садовая, 7",
                                 "1. Число детей подлежащих диспансеризации: 245 (человек)."})
            QVERIFY2(printed.contains(QString::fromUtf8(line)), qPrintable(printed));
    }

    // A report that cannot be written, the disk full or the folder missing: a failure told in the
    // program's Russian words only, the older file as it was, nothing left beside it.
    void reportThatCannotBeWrittenKeepsTheOlderFile_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("fullDisk");
        // Seven formats, each on a full disk and into a missing folder, make 14 rows.
        for (const char *extension : {"pdf", "html", "txt", "odt", "ods", "docx", "xlsx"})
            for (const bool fullDisk : {true, false})
                QTest::addRow("%s, %s", extension, fullDisk ? "full disk" : "missing folder")
                    << QString(extension) << fullDisk;
    }
    void reportThatCannotBeWrittenKeepsTheOlderFile()
    {
        QFETCH(QString, extension);
        QFETCH(bool, fullDisk);
        const QString folder = m_dir.filePath("unwritten-report");
        // The rows share one program folder. The first row to run creates it and adds the student;
        // the later ones find it and must not add a second.
        if (!QFileInfo::exists(folder)) {
            QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
            LocalClient(folder + "/zoriva.db3").Execute("INSERT INTO Patients(Fam, Sex) VALUES('ИВАНОВА', 'Ж')");
        }
        testsupport::SmallDisk disk(512 * 1024);
        if (fullDisk)
            REQUIRE_SMALL_DISK(disk);
        const QString place = fullDisk ? disk.path() : m_dir.filePath("report-" + extension);
        // For pdf the target is r.pdf on the full disk, or report-pdf/нет/r.pdf, where "нет" does
        // not exist. In the second case the older report lies one level up, in report-pdf itself.
        const QString out = place + (fullDisk ? "/r." : "/нет/r.") + extension;
        QDir().mkpath(place);
        testsupport::writeFile(place + "/r." + extension, "older report");
        if (fullDisk)
            testsupport::fillUp(disk);

        const Run run = zoriva({"--dir", folder, "report", "card", "--out", out});

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("Не удалось записать файл " + out + ": "), qPrintable(run.err));
        QVERIFY2(testsupport::printsOnlyOwnTexts(run.err + run.out), qPrintable(run.err + run.out));
        QCOMPARE(testsupport::readFile(place + "/r." + extension), QByteArray("older report"));
        QStringList left = QDir(place).entryList(QDir::Files | QDir::Hidden);
        // The file "filler" exists only in the full-disk rows. Taking it out lets one expected
        // list serve both cases.
        left.removeAll("filler");
        QCOMPARE(left, QStringList{"r." + extension});
    }

    void exportListOnFullDiskKeepsTheOlderFile()
    {
        testsupport::SmallDisk disk(256 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const QString folder = m_dir.filePath("fulllist");
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        LocalClient(folder + "/zoriva.db3").Execute("INSERT INTO Patients(Fam, Sex) VALUES('ПЕТРОВ', 'М')");
        const QString target = disk.path() + "/list.xlsx";
        testsupport::writeFile(target, "older list");
        // The older list is already on the disk by now; once nothing is left free, the new
        // workbook cannot be completed there.
        disk.fillLeaving(0);
        const Run run = zoriva({"--dir", folder, "export-list", "--out", target});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(target), qPrintable(run.err));
        QCOMPARE(testsupport::readFile(target), QByteArray("older list"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList({"filler", "list.xlsx"}));
    }

    // The export folder on a full disk: the program's Russian failure only, without a line of
    // libxlsxwriter's, and the older workbook kept.
    void exportListOnAFullExportFolderTellsItInRussian()
    {
        testsupport::SmallDisk disk(256 * 1024);
        REQUIRE_SMALL_DISK(disk);
        const QString folder = m_dir.filePath("fullexport");
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        LocalClient(folder + "/zoriva.db3").Execute("INSERT INTO Patients(Fam, Sex) VALUES('ПЕТРОВ', 'М')");
        // Only the export folder is moved to the small disk, so the database still has room and
        // the failure comes from writing the workbook. The real folder has to go first, because a
        // link cannot be made under a name already taken.
        QVERIFY(QDir(folder + "/export").removeRecursively());
        QVERIFY(QFile::link(disk.path(), folder + "/export"));
        testsupport::writeFile(disk.path() + "/Итог.xlsx", "older list");
        testsupport::fillUp(disk);

        const Run run = zoriva({"--dir", folder, "export-list"});

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Ошибка! Не удалось сохранить файл " + folder + "/export/Итог.xlsx"),
                 qPrintable(run.err));
        QVERIFY2(testsupport::printsOnlyOwnTexts(run.err), qPrintable(run.err));
        // The word for success must not be printed before the failure is known.
        QVERIFY2(!run.out.contains("успешно"), qPrintable(run.out));
        QCOMPARE(testsupport::readFile(disk.path() + "/Итог.xlsx"), QByteArray("older list"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "Итог.xlsx"}));
    }

    // Success is told only once the workbook is where --out names it.
    void exportListIntoAMissingFolderTellsNoSuccess()
    {
        const QString folder = m_dir.filePath("missingout");
        QCOMPARE(zoriva({"--dir", folder, "info"}).exitCode, 0);
        LocalClient(folder + "/zoriva.db3").Execute("INSERT INTO Patients(Fam, Sex) VALUES('ПЕТРОВ', 'М')");
        const QString target = folder + "/нет/list.xlsx";

        const Run run = zoriva({"--dir", folder, "export-list", "--out", target});

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(!run.out.contains("успешно"), qPrintable(run.out));
        QVERIFY2(run.err.contains("Ошибка! Не удалось сохранить файл " + target), qPrintable(run.err));
        QVERIFY2(testsupport::printsOnlyOwnTexts(run.err), qPrintable(run.err));
        // A workbook made in the usual export folder and then not delivered must not stay behind
        // there.
        QVERIFY(QDir(folder + "/export").isEmpty());
    }

    void exchangeCommands()
    {
        const QString folder = m_dir.filePath("exchange");
        const Run empty = zoriva({"--dir", folder, "export-list"});
        QCOMPARE(empty.exitCode, 1); // nothing to export
        {
            LocalClient client(folder + "/zoriva.db3");
            TSQLPatients student;
            student.Fam = "ПЕТРОВ";
            client.Add(student);
        }
        QCOMPARE(zoriva({"--dir", folder, "export-list", "--out", folder + "/list.xlsx"}).exitCode, 0);
        // An xlsx workbook is a ZIP archive, and those start with "PK".
        QVERIFY(testsupport::readFile(folder + "/list.xlsx").startsWith("PK"));
        const Run ask = zoriva({"--dir", folder, "merge"});
        QCOMPARE(ask.exitCode, 2); // the question needs --yes
        // The refused merge must not have begun, which the absence of its log shows.
        QVERIFY(!QFile::exists(folder + "/log.txt"));
        const Run merge = zoriva({"--dir", folder, "merge", "--yes"});
        QCOMPARE(merge.exitCode, 0);
        QVERIFY(merge.out.contains("Файлов для объединения не найдено"));
    }

    // The disk holds the backup but not the merged rows.
    void mergeOnAFullDiskKeepsTheDataFromBefore()
    {
        testsupport::SmallDisk disk(16 << 20);
        REQUIRE_SMALL_DISK(disk);
        const QString folder = disk.path() + "/program";
        centreWithOwnStudents(folder);
        testsupport::writeUnload(folder + "/import", "A", 20000);
        // Of the 16 MB disk 512 KB stay free: enough for the backup of three students, too little
        // for 20000 merged ones. The unload is written before this, while there is room.
        disk.fillLeaving(512 << 10);

        const Run merge = zoriva({"--dir", folder, "merge", "--yes"});
        QCOMPARE(merge.exitCode, 1);
        const QStringList backups = QDir(folder + "/backup").entryList({"*_merge.zip"}, QDir::Files);
        // Exactly one backup is required, because its name is needed to build the path that the
        // message must give.
        QCOMPARE(backups.size(), 1);
        QVERIFY2(
            merge.out.contains("объединение баз не выполнено, рабочая база осталась прежней. Данные до объединения "
                               "сохранены в архиве "
                               + QDir::toNativeSeparators(folder + "/backup/" + backups[0])),
            qPrintable(merge.out));
        QVERIFY2(!merge.out.contains("успешно объеденена"), qPrintable(merge.out));
        QCOMPARE(studentsAtNextStart(folder), ownStudents());
    }

    // The merge killed while it copies, or while it writes the copied rows into the database: at
    // the next start the database holds either the students from before or the whole merge.
    void killedMergeLeavesTheDataFromBeforeOrTheWholeMerge_data()
    {
        QTest::addColumn<QString>("progress");
        QTest::newRow("half of the files") << "25/50";
        QTest::newRow("after the last file") << "50/50";
    }
    void killedMergeLeavesTheDataFromBeforeOrTheWholeMerge()
    {
        QFETCH(QString, progress);
        constexpr int Files = 50, Students = 2000;
        // The part before the slash names the folder, so "25/50" runs in killed-25 and "50/50" in
        // killed-50, and neither sees the other's merge.
        const QString folder = m_dir.filePath(QString("killed-%1").arg(progress.section('/', 0, 0)));
        centreWithOwnStudents(folder);
        const QString first = testsupport::writeUnload(folder + "/import", "U00", Students);
        // The first unload is copied 49 times, as U01 to U49, and the copies get МО numbers 2 to
        // 50.
        for (int i = 1; i < Files; ++i) { // the unloads of 50 МО
            const QString copy = folder + QString("/import/U%1.db3").arg(i, 2, 10, QChar('0'));
            QVERIFY(QFile::copy(first, copy));
            LocalClient unload(copy);
            // The МО's row too, for an unload says which МО it is.
            for (const char *update :
                 {"UPDATE Patients SET MO = ?", "UPDATE Statistic SET MO = ?", "UPDATE MO SET ID = ?"})
                unload.Execute(update, {i + 1});
        }

        // The process is driven directly here, because the output has to be read while the merge
        // is still running.
        QProcess process;
        process.setWorkingDirectory(testsupport::fixturesFolder());
        process.start(qEnvironmentVariable("ZORIVA_BIN"), {"--dir", folder, "merge", "--yes"});
        QString out;
        // The line breaks on both sides make the progress a whole line of its own. The loop also
        // ends when no output comes for 60 seconds or the program exits, so it cannot hang.
        while (!out.contains("\n" + progress + "\n") && process.waitForReadyRead(60000))
            out += QString::fromUtf8(process.readAllStandardOutput());
        process.kill(); // SIGKILL
        QVERIFY(process.waitForFinished(60000));
        // A merge that had finished by itself would pass the last check without having been
        // interrupted, so a normal end counts as a failure of the test.
        QVERIFY2(process.exitStatus() == QProcess::CrashExit, "the merge ended before it could be killed");

        const QString found = studentsAtNextStart(folder);
        // The whole merge is 50 × 2000 = 100000 students with as many diagnoses. The first
        // surnames are then those of U00, for the merged data takes the place of the three
        // students from before.
        const QString merged = QString("%1|%1|U00-1,U00-2,U00-3").arg(Files * Students);
        QVERIFY2(found == ownStudents() || found == merged, qPrintable(found));
    }

    void mergePrintsTheSummaryAndTheReasons()
    {
        const QString folder = m_dir.filePath("reasons");
        centreWithOwnStudents(folder);
        testsupport::writeUnload(folder + "/import", "A", 2);
        // B is written with version "3,2" and is refused for its age. The summary therefore counts
        // one file accepted and one not, with the two students and two diagnoses of A alone.
        testsupport::writeUnload(folder + "/import", "B", 1, "3,2", 2);
        const Run merge = zoriva({"--dir", folder, "merge", "--yes"});
        QCOMPARE(merge.exitCode, 0);
        QVERIFY2(merge.out.contains(
                     "\nОбъединение баз выполнено: принято файлов — 1, не принято — 1; объединено студентов — 2, "
                     "диагнозов — 2; копия базы до объединения — "),
                 qPrintable(merge.out));
        QVERIFY2(merge.out.endsWith("\nНе приняты:\nB.db3 — старая версия программы\n"), qPrintable(merge.out));
    }

    void unknownCommandIsBadUsage() { QCOMPARE(zoriva({"--dir", m_dir.filePath("x"), "frobnicate"}).exitCode, 2); }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
