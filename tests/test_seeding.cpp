/*
 * Writes small seed files into a fresh folder, seeds a new database from them and compares the
 * rows read back as text. folderWith makes the folder, a LocalClient opens db.db3 in it, and
 * SeedDictionaries, or SetMO and SetPlan for a single table, do the seeding. With a database of
 * its own, a test can count on IDs starting from 1. Seed files are read anew at each seeding, so
 * some tests add or replace one between two calls.
 */
#include "storage/localclient.h"
#include "storage/seedfile.h"
#include "storage/seeding.h"
#include "testsupport.h"

class TestSeeding : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Raised for each folder, so no test meets the database of another.
    int m_case = 0;

    // A fresh folder with the given seed files (UTF-8 with BOM) and a fresh database.
    QString folderWith(const QMap<QString, QString> &files)
    {
        const QString folder = m_dir.filePath(QString::number(++m_case));
        QDir().mkpath(folder);
        // The mark in front makes the reader take the text as UTF-8; without it Cyrillic would be
        // read as windows-1251.
        for (auto it = files.begin(); it != files.end(); ++it)
            testsupport::writeFile(folder + "/" + it.key(), "\xEF\xBB\xBF" + it.value().toUtf8());
        return folder;
    }
    // One string a row with the fields joined by a bar, such as "1|Яр|ЦРБ Яр", so a whole result
    // fits one comparison. Rows count from 1, fields from 0.
    static QStringList column(StorageClient &client, const QString &sql)
    {
        const ResultTable t = client.ExecuteList(sql);
        QStringList values;
        for (int row = 1; row <= t.RowCount(); ++row) {
            QStringList cells;
            for (int f = 0; f < t.FieldCount(); ++f)
                cells << t.Get(row, f);
            values << cells.join("|");
        }
        return values;
    }

private slots:
    void newDatabaseGetsIdsInFileOrder()
    {
        // The blank before "ЦРБ Алое " is dropped and the one after it is stored, as the expected
        // row shows.
        const QString folder = folderWith({{"MO.csv", "Яр;ЦРБ Яр;ул. 1;Область\r\nАлое; ЦРБ Алое ;ул. 2;Область\r\n"},
                                           {"Plan.csv", "Яр;10;12\r\nАлое;3;4\r\n"},
                                           {"MKB10.csv", "A00;Холера\r\nA00.0;Холера классическая\r\na00;повтор\r\n"}});
        LocalClient client(folder + "/db.db3");
        SeedDictionaries(client, folder);
        QCOMPARE(column(client, "SELECT ID, Name, FullName FROM MO"), QStringList({"1|Яр|ЦРБ Яр", "2|Алое|ЦРБ Алое "}));
        QCOMPARE(column(client, "SELECT ID, MO, M, W FROM Plan"), QStringList({"1|Яр|10|12", "2|Алое|3|4"}));
        // A code met again (in any letter case) takes no row and no ID.
        QCOMPARE(column(client, "SELECT ID, Code FROM PersonDiagnose"), QStringList({"1|A00", "2|A00.0"}));

        SeedDictionaries(client, folder); // seeding again adds nothing
        QCOMPARE(column(client, "SELECT count(*) FROM MO"), QStringList{"2"});
    }

    void emptyMiddleFieldMovesLaterFieldsUp()
    {
        const QString folder = folderWith({{"MO.csv", "Бор;;Адрес;Регион;лишнее\r\n"}});
        LocalClient client(folder + "/db.db3");
        SetMO(client, false, folder);
        // "Бор;;Адрес;Регион" gives four fields only with the fifth: Адрес becomes the full name.
        QCOMPARE(column(client, "SELECT Name, FullName, Address, Region FROM MO"),
                 QStringList({"Бор|Адрес|Регион|лишнее"}));
    }

    void malformedLineRollsBackThatFileOnly()
    {
        // MO.csv is sound. Plan.csv has a word where a number belongs and MKB10.csv a line with
        // one field, each after a good first line, so a row already written has to be undone.
        const QString folder = folderWith({{"MO.csv", "А;Б;В;Г\r\n"},
                                           {"Plan.csv", "А;1;2\r\nБ;много;2\r\n"},
                                           {"MKB10.csv", "A00;Холера\r\nA01\r\n"}});
        LocalClient client(folder + "/db.db3");
        // A malformed line does not throw out of this call, and a failed file does not stop the
        // ones after it.
        SeedDictionaries(client, folder);
        QCOMPARE(column(client, "SELECT count(*) FROM MO"), QStringList{"1"});
        QCOMPARE(column(client, "SELECT count(*) FROM Plan"), QStringList{"0"});
        QCOMPARE(column(client, "SELECT count(*) FROM PersonDiagnose"), QStringList{"0"});
        // A transaction left open would refuse the next one.
        QVERIFY(client.TransactionBegin(TSQLMO::tableInfo()));
        // Ends the transaction begun as a probe.
        client.RollBack();
    }

    void missingFileThrowsBeforeWriting()
    {
        const QString folder = folderWith({{"MO.csv", "А;Б;В;Г\r\n"}});
        LocalClient client(folder + "/db.db3");
        // Unlike a malformed line, a missing file reaches the caller as an exception. MO was
        // seeded before Plan.csv was looked for, and its row stays.
        QVERIFY_THROWS_EXCEPTION(SeedFileError, SeedDictionaries(client, folder));
        QCOMPARE(column(client, "SELECT count(*) FROM MO"), QStringList{"1"});

        // The next start seeds what is still empty once the files are there.
        testsupport::writeFile(folder + "/Plan.csv", "А;5;6\r\n");
        // These two files carry no mark; only the numbers of rows are compared, so the decoding of
        // their text does not matter.
        testsupport::writeFile(folder + "/MKB10.csv", "A00;Холера\r\n");
        // MO already has its row and is passed over, so its count stays 1 instead of doubling.
        SeedEmptyDictionaries(client, folder);
        // UNION ALL keeps all three counts; a plain UNION would merge equal ones into a single
        // row.
        QCOMPARE(column(client, "SELECT count(*) FROM MO UNION ALL SELECT count(*) FROM Plan UNION ALL "
                                "SELECT count(*) FROM PersonDiagnose"),
                 QStringList({"1", "1", "1"}));
    }

    void planUpdateModeOverwritesByLineNumber_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        // Line n overwrites the row with ID n. One line changes row 1 and leaves rows 2 and 3 as
        // they were.
        QTest::newRow("shorter file") << "Х;7;8\r\n" << QStringList({"1|Х|7|8", "2|Б|3|4", "3|В|5|6"});
        // The fourth line has no row with ID 4 to overwrite and adds none.
        QTest::newRow("longer file") << "Х;7;8\r\nY;1;1\r\nZ;2;2\r\nНовое;9;9\r\n"
                                     << QStringList({"1|Х|7|8", "2|Y|1|1", "3|Z|2|2"});
    }
    void planUpdateModeOverwritesByLineNumber()
    {
        QFETCH(QString, file);
        const QString folder = folderWith({{"Plan.csv", "А;1;2\r\nБ;3;4\r\nВ;5;6\r\n"}});
        LocalClient client(folder + "/db.db3");
        SetPlan(client, false, folder);
        testsupport::writeFile(folder + "/Plan.csv", "\xEF\xBB\xBF" + file.toUtf8());
        // The flag true updates existing rows, while false above added them, so the first call has
        // to come before this one.
        SetPlan(client, true, folder);
        QTEST(column(client, "SELECT ID, MO, M, W FROM Plan"), "rows");
    }

    void windows1251FileWithoutMark()
    {
        const QString folder = folderWith({});
        // Four windows-1251 fields without a mark; the first two must come back as Бор and ЦРБ.
        testsupport::writeFile(folder + "/MO.csv", "\xC1\xEE\xF0;\xD6\xD0\xC1;\xE0\xE4\xF0;\xF0\xE5\xE3\r\n");
        LocalClient client(folder + "/db.db3");
        SetMO(client, false, folder);
        QCOMPARE(column(client, "SELECT Name, FullName FROM MO"), QStringList({"Бор|ЦРБ"}));
    }
};

// Seeding needs no widgets, so the tests run with a core application and no display.
QTEST_GUILESS_MAIN(TestSeeding)
#include "test_seeding.moc"
