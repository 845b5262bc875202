/*
 * Checks the local SQLite storage by writing through a client and looking at what reached the
 * file. A test opens a LocalClient on a file in a temporary folder, which creates or upgrades the
 * tables, then works through typed records, raw SQL or batches. Results come back as records or as
 * a ResultTable, whose row 0 holds the column names and whose data starts at row 1. Where opening
 * itself is under test, the first connection is closed before the file is opened again or read
 * directly.
 */
#include "storage/localclient.h"
#include "storage/rowsnapshot.h"
#include "storage/schema.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <SQLiteCpp/Database.h>

// One temporary folder serves the whole object, so test methods keep apart by file name. A new
// test needs a name of its own, or it will find the rows of another.
class TestStorage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Gives a path and creates nothing; the file appears when a connection that may create it
    // opens that path.
    QString dbPath(const QString &name) const { return m_dir.filePath(name); }

    // Schema texts exactly as the file stores them, read with a plain SQLite connection.
    static QString storedSql(const QString &file, const QString &name)
    {
        // SQLiteCpp opens read-only by default, so looking at the schema can neither create nor
        // upgrade the file.
        SQLite::Database db(file.toStdString());
        SQLite::Statement q(db, "SELECT sql FROM sqlite_master WHERE name=?");
        q.bind(1, name.toStdString());
        // A name not in the schema gives a null string, which fails the comparison with any
        // expected text.
        return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
    }

private slots:
    // A guarded write goes through only while the row holds exactly the cells read: a change of
    // letter case, an empty text for a NULL or a row deleted all refuse it, with nothing of its
    // batch written; a value written again unchanged does not.
    void guardedWriteSeesEveryChange_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what another connection does after the read
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing") << "" << false;
        // The update does run and touches the row, so this case tells a comparison of contents
        // from a mere count of changes.
        QTest::newRow("same values written again") << "UPDATE Patients SET Fam = 'Иванов', Mass = 70.5" << false;
        // Fam has a case-insensitive collation, under which both spellings are equal; the guard
        // has to compare more strictly than the column does.
        QTest::newRow("letter case") << "UPDATE Patients SET Fam = 'ИВАНОВ'" << true;
        // NULL and empty text both read as an empty string in a record, so the difference has to
        // come from the snapshot.
        QTest::newRow("NULL made empty") << "UPDATE Patients SET Ot = ''" << true;
        // 70.5 and 70.25 are both exact in binary, so rounding plays no part in the result.
        QTest::newRow("a real") << "UPDATE Patients SET Mass = 70.25" << true;
        QTest::newRow("a date") << "UPDATE Patients SET Dr = '2005-03-02'" << true;
        QTest::newRow("deleted") << "DELETE FROM Patients" << true;
    }
    void guardedWriteSeesEveryChange()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, refused);
        // The data tag goes into the file name, so each case starts with a new database and finds
        // a single patient in it.
        const QString file = dbPath(QStringLiteral("guarded-%1.db3").arg(QTest::currentDataTag()));
        LocalClient db(file);
        // Raw SQL is needed to get a NULL into Ot, since adding a record stores empty text there.
        // The returned value is the new row's ID.
        const qint64 id =
            db.Execute("INSERT INTO Patients(Fam, Ot, Mass, Dr) VALUES('Иванов', NULL, 70.5, '2005-03-01')");
        // The snapshot must be taken before the other connection writes; taken later, it would
        // already hold the changed cells and nothing would conflict.
        const std::optional<RowSnapshot> opened = RowSnapshot::Read(db, TSQLPatients::tableInfo(), id);
        QVERIFY(opened);
        TSQLPatients student;
        opened->Fill(student);
        QCOMPARE(student.Fam, QString("Иванов"));
        student.Im = "Пётр";
        // The second client is a temporary that closes at the end of its statement, so it holds no
        // lock when the batch runs.
        if (!meanwhile.isEmpty())
            LocalClient(file).Execute(meanwhile);

        // The marker comes first on purpose: it has been inserted by the time the guard refuses,
        // so its absence afterwards proves that the batch was rolled back. With the order
        // reversed, a missing marker would prove nothing.
        const QList<SqlStatement> batch{{"INSERT INTO Options(Name, Value) VALUES('marker', 'x')", {}},
                                        opened->GuardedUpdate(student)};
        bool conflict = false;
        try {
            db.ExecuteBatch(batch);
        } catch (const WriteConflict &) {
            conflict = true;
        }
        QCOMPARE(conflict, refused);
        QCOMPARE(db.ExecuteList("SELECT count(*) FROM Options WHERE Name = 'marker'").GetInt(1, 0), refused ? 0 : 1);
        QCOMPARE(db.ExecuteList("SELECT count(*) FROM Patients WHERE Im = 'Пётр'").GetInt(1, 0), refused ? 0 : 1);
    }

    // A row that an entry begun by an earlier version left empty goes at the next opening, with
    // the diagnoses attached to it; a student with anything at all in his row stays.
    void openingRemovesRowsLeftEmpty()
    {
        // The inner block closes the first client, because the clean-up happens on opening and
        // needs a second opening to show.
        const QString file = dbPath(QStringLiteral("leftovers.db3"));
        {
            LocalClient db(file);
            TSQLPatients empty, dontPass, named;
            db.Add(empty);
            // A single flag with no text beside it is enough to count as content, so this row has
            // to survive.
            dontPass.DontPass = true;
            db.Add(dontPass);
            named.Fam = QStringLiteral("Оставленный");
            db.Add(named);
            db.Execute("INSERT INTO Patients(ID) VALUES(100)"); // NULL in every column, as an older file may hold
            // Three diagnoses are attached, two of them to rows that will go. The one left at the
            // end is that of the named student.
            for (qint64 source : {empty.ID, named.ID, qint64(100)}) {
                TSQLPersonDiagnoses diagnosis;
                db.ManyAdd(diagnosis, source, 1, true);
            }
        }
        LocalClient db(file);
        // Two rows remain, one with an empty Fam, hence the text starting with a separator.
        // group_concat skips NULL, so ifnull is needed for a surviving row 100 to show up as one
        // more separator.
        QCOMPARE(db.ExecuteList("SELECT group_concat(ifnull(Fam, ''), '|') FROM Patients ORDER BY ID").Get(1, 0),
                 QString("|Оставленный"));
        QCOMPARE(db.ExecuteList("SELECT count(*) FROM PersonDiagnoses").GetInt(1, 0), 1);
    }

    void schemaTextOfEveryTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sql");
        // The collation names are part of the stored text, so renaming one breaks these
        // expectations along with the files that already use it.
        const QString t = "TEXT COLLATE SYSTEMNOCASE", d = "TEXT COLLATE ISO8601";
        QTest::newRow("MO") << "MO"
                            << "CREATE TABLE MO(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name " + t + ", FullName " + t
                                   + ", Address " + t + ", Region " + t + ")";
        // Built in column order, because the whole statement is compared character by character: a
        // moved column or a changed space fails as surely as a wrong type.
        QStringList patients{"ID INTEGER PRIMARY KEY AUTOINCREMENT"};
        for (const char *c : {"Fam", "Im", "Ot", "Sex"})
            patients << QString(c) + " " + t;
        patients << "Dr " + d;
        for (const char *c : {"Gorod", "Poselok", "Ulica", "Dom", "Kv", "SPSer", "SPNum", "SPComp"})
            patients << QString(c) + " " + t;
        patients << "MO INTEGER"
                 << "Kurs INTEGER"
                 << "UZ " + t << "Mass FLOAT"
                 << "Rost FLOAT";
        for (const char *c : {"ArtDavl", "Inv", "GrZdor", "SozPot", "VTPom", "DopObsl", "NaprCZ"})
            patients << QString(c) + " " + t;
        for (const char *c : {"DateObsl", "DatePediator", "DateOkulist", "DateOtalor", "DateAkGen", "DateUrolog",
                              "DateAnalizKr", "DateAMochi", "DateEkg", "DateFlur", "DatePikf"})
            patients << QString(c) + " " + d;
        patients << "SchetCMO " + t << "DontPass INTEGER"
                 << "RtF " + t << "RtFLOM " + t << "Anketa " + t;
        QTest::newRow("Patients") << "Patients"
                                  << "CREATE TABLE Patients(" + patients.join(", ") + ")";
        QTest::newRow("PersonDiagnose") << "PersonDiagnose"
                                        << "CREATE TABLE PersonDiagnose(ID INTEGER PRIMARY KEY AUTOINCREMENT, Code " + t
                                               + ", Desc " + t + ")";
        QTest::newRow("PersonDiagnoses")
            << "PersonDiagnoses"
            << "CREATE TABLE PersonDiagnoses(ID INTEGER PRIMARY KEY AUTOINCREMENT, Source INTEGER, Dest INTEGER, "
               "Harakter "
                   + t + ", DiagDesc " + t + ", DispUch " + t + ", Rekomend " + t + ", LechMerop " + t
                   + ", DisNew INTEGER)";
        QTest::newRow("Options") << "Options"
                                 << "CREATE TABLE Options(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name " + t + ", Value "
                                        + t + ")";
        QTest::newRow("Statistic") << "Statistic"
                                   << "CREATE TABLE Statistic(ID INTEGER PRIMARY KEY AUTOINCREMENT, MO INTEGER, Name "
                                          + t + ", Value INTEGER, Comments " + t + ")";
        // MO is text here, while Patients and Statistic hold an INTEGER under the same name.
        QTest::newRow("Plan") << "Plan"
                              << "CREATE TABLE Plan(ID INTEGER PRIMARY KEY AUTOINCREMENT, MO " + t
                                     + ", M INTEGER, W INTEGER)";
        // sqlite_master lists indexes next to tables, so the same lookup by name serves both.
        QTest::newRow("index Source") << "IndexPersonDiagnosesSource"
                                      << "CREATE INDEX IndexPersonDiagnosesSource ON PersonDiagnoses(Source)";
        QTest::newRow("index Dest") << "IndexPersonDiagnosesDest"
                                    << "CREATE INDEX IndexPersonDiagnosesDest ON PersonDiagnoses(Dest)";
    }
    void schemaTextOfEveryTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, sql);
        // All data rows share this file. The first creates it and the later ones reopen it, which
        // also shows that opening a current file leaves its schema text alone.
        const QString file = dbPath("schema.db3");
        {
            LocalClient client(file);
        }
        QCOMPARE(storedSql(file, name), sql);
    }

    void openingAddsMissingTableAndColumnAndKeepsRows()
    {
        const QString file = dbPath("old.db3");
        {
            // The flags are needed because the default mode would refuse to create the file. The
            // table made here lacks Address and Region, and its text columns have no collation.
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("CREATE TABLE MO(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, FullName TEXT)");
            db.exec("INSERT INTO MO(Name, FullName) VALUES ('Город', 'Полное')");
        }
        LocalClient client(file);
        TSQLMO mo;
        QVERIFY(client.Retrieve(1, mo));
        QCOMPARE(mo.Name, QString("Город"));
        QCOMPARE(mo.FullName, QString("Полное"));
        QCOMPARE(mo.Address, QString()); // NULL in the added column reads as empty text
        QVERIFY(storedSql(file, "Plan").startsWith("CREATE TABLE Plan("));
        // SQLite appends an added column to the stored statement. FullName therefore keeps its
        // bare TEXT, and only the two new columns carry the collation.
        QVERIFY(storedSql(file, "MO")
                    .endsWith("FullName TEXT, Address TEXT COLLATE SYSTEMNOCASE, Region TEXT COLLATE SYSTEMNOCASE)"));
    }

    void cyrillicCaseInsensitiveOrder()
    {
        LocalClient client(dbPath("collate.db3"));
        for (const char *name : {"ёлкино", "Ежово", "ЖУКОВО", "еЖОВО", "Абрамово", "zeta", "Alpha"}) {
            TSQLMO mo;
            mo.Name = QString::fromUtf8(name);
            client.Add(mo);
        }
        TSQLMO found;
        // SQLite's own NOCASE folds ASCII letters alone, so this match depends on the collation
        // the program registers.
        QVERIFY(client.Retrieve("Name = ?", found, {"ЁЛКИНО"}));
        QCOMPARE(found.Name, QString("ёлкино"));
        QVERIFY(client.Retrieve("Name = \"жуково\"", found)); // double-quoted literal
        QCOMPARE(found.Name, QString("ЖУКОВО"));

        const ResultTable ordered = client.ExecuteList("SELECT Name FROM MO ORDER BY Name");
        QStringList names;
        for (int row = 1; row <= ordered.RowCount(); ++row)
            names << ordered.Get(row, 0);
        QCOMPARE(names.mid(0, 3), QStringList({"Alpha", "zeta", "Абрамово"}));
        // Positions 3 and 4 are left out because Ежово and еЖОВО compare equal and may come in
        // either order. By code point ё would follow every other lowercase Russian letter; here it
        // sorts between Е and Ж.
        QCOMPARE(names.mid(5), QStringList({"ёлкино", "ЖУКОВО"}));

        // Grouping follows the column's collation too: seven names make six groups, and the
        // fourth, after Alpha, zeta and Абрамово, holds two.
        const ResultTable grouped = client.ExecuteList("SELECT count(*) FROM MO GROUP BY Name ORDER BY Name");
        QCOMPARE(grouped.RowCount(), 6);
        QCOMPARE(grouped.Get(4, 0), QString("2")); // Ежово and еЖОВО
    }

    void valuesAreStoredInTheirEncodings()
    {
        const QString file = dbPath("values.db3");
        LocalClient client(file);
        TSQLPatients p;
        p.Fam = "ИВАНОВ";
        // Midnight is stored as the date alone, while the 12:30 below keeps its time part. A
        // change in this rule would alter how existing dates compare as text.
        p.Dr = QDateTime(QDate(2005, 3, 1), QTime(0, 0), Qt::UTC);
        p.DateObsl = QDateTime(QDate(2026, 12, 15), QTime(12, 30), Qt::UTC);
        p.DontPass = true;
        p.Mass = 45.5;
        client.Add(p);
        const ResultTable row = client.ExecuteList(
            "SELECT Dr, DateObsl, DateFlur, DontPass, Mass, typeof(DateFlur), typeof(Ot) FROM Patients");
        QCOMPARE(row.Get(1, 0), QString("2005-03-01"));
        QCOMPARE(row.Get(1, 1), QString("2026-12-15T12:30:00"));
        QCOMPARE(row.Get(1, 2), QString());
        QCOMPARE(row.Get(1, 3), QString("1"));
        QCOMPARE(row.Get(1, 4), QString("45.5"));
        QCOMPARE(row.Get(1, 5), QString("text")); // no date is empty text, never NULL
        QCOMPARE(row.Get(1, 6), QString("text"));

        TSQLPatients back;
        QVERIFY(client.Retrieve(p.ID, back));
        QCOMPARE(back.Dr, p.Dr);
        QCOMPARE(back.DateObsl, p.DateObsl);
        QVERIFY(!back.DateFlur.isValid());
        QVERIFY(back.DontPass);
        // The field is found whatever the case of its name, and its value comes back in the stored
        // text form, not a localised one.
        QCOMPARE(back.GetFieldValue("dr"), QString("2005-03-01"));
    }

    void deletingStudentResetsSourceOfHisDiagnoses()
    {
        LocalClient client(dbPath("delete.db3"));
        TSQLPatients student;
        client.Add(student);
        TSQLPersonDiagnoses pivot;
        pivot.Harakter = "хроническое заболевание";
        QVERIFY(client.ManyAdd(pivot, student.ID, 7, true));
        QVERIFY(!client.ManyAdd(pivot, student.ID, 7, true)); // the pair exists already
        QVERIFY(client.ManyAdd(pivot, student.ID, 9, true));
        // The refused second call left no duplicate, so the list holds 7 once.
        QCOMPARE(client.DestGet(student.ID), QList<qint64>({7, 9}));

        // Deleting a student keeps his diagnosis rows and sets their Source to 0, unlike the
        // clean-up at opening, which removes the rows of an empty entry.
        client.Delete(TSQLPatients::tableInfo(), student.ID);
        TSQLPatients gone;
        QVERIFY(!client.Retrieve(student.ID, gone));
        const ResultTable rows = client.ExecuteList("SELECT Source, Dest, Harakter FROM PersonDiagnoses");
        QCOMPARE(rows.RowCount(), 2);
        QCOMPARE(rows.Get(1, 0), QString("0"));
        QCOMPARE(rows.Get(2, 0), QString("0"));
        QCOMPARE(rows.Get(1, 2), QString("хроническое заболевание"));
    }

    void transactionsAndBatches()
    {
        LocalClient client(dbPath("batch.db3"));
        // A second begin is answered with false and does not nest, so a caller must look at the
        // result to know whether the transaction is its own.
        QVERIFY(client.TransactionBegin(TSQLPlan::tableInfo()));
        QVERIFY(!client.TransactionBegin(TSQLPlan::tableInfo())); // one is open
        QVERIFY(client.BatchStart(TSQLPlan::tableInfo()));
        QVERIFY(!client.BatchStart(TSQLPlan::tableInfo()));
        for (int i = 0; i < 3; ++i) {
            TSQLPlan plan;
            plan.MO = QString("МО %1").arg(i);
            client.BatchAdd(plan);
        }
        // The IDs come back in the order of adding and are known before the commit; the rollback
        // that follows still removes the rows.
        QCOMPARE(client.BatchSend(), QList<qint64>({1, 2, 3}));
        client.RollBack();
        QCOMPARE(client.ExecuteList("SELECT ID FROM Plan").RowCount(), 0);

        QVERIFY(client.TransactionBegin(TSQLPlan::tableInfo()));
        QVERIFY(client.BatchStart(TSQLPlan::tableInfo()));
        TSQLPlan plan;
        client.BatchAdd(plan);
        client.BatchAdd(plan);
        const QList<qint64> ids = client.BatchSend();
        client.Commit();
        QCOMPARE(ids.size(), 2);
        // Only the step between the IDs is checked, so the test does not depend on where numbering
        // resumes after the rollback.
        QCOMPARE(ids[1], ids[0] + 1);

        // A failing statement takes the whole batch back.
        QVERIFY(client.BatchStart(TSQLPlan::tableInfo()));
        client.BatchAdd(plan);
        QVERIFY_THROWS_EXCEPTION(StorageError, client.ExecuteBatch({{"INSERT INTO Plan(MO) VALUES ('x')", {}},
                                                                    {"INSERT INTO Nowhere VALUES (1)", {}}}));
        // Drops the plan still queued. The count of 2 is then just the pair committed above, with
        // neither the queued plan nor the 'x' row of the failed batch.
        client.BatchAbort();
        QCOMPARE(client.ExecuteList("SELECT ID FROM Plan").RowCount(), 2);
    }

    void userTextIsBoundNotSpliced()
    {
        LocalClient client(dbPath("bound.db3"));
        TSQLOptions option;
        // Spliced between double quotes, this text would close the literal and make the condition
        // true for every row. Bound, it is an ordinary name.
        option.Name = "x\" OR 1=1 --";
        client.Add(option);
        TSQLOptions other;
        other.Name = "Version";
        client.Add(other);
        TSQLOptions found;
        QVERIFY(client.Retrieve("Name = ?", found, {"x\" OR 1=1 --"}));
        QCOMPARE(found.ID, option.ID);
        QVERIFY(!client.Retrieve("Name = ?", found, {"\" OR 1=1 --"}));
        // A failed Retrieve clears the record: found held the ID of option just before, so a
        // caller cannot mistake the old row for a result.
        QCOMPARE(found.ID, qint64(0));
    }

    void iterationAndResultTable()
    {
        LocalClient client(dbPath("iterate.db3"));
        for (const char *name : {"A", "B", "C"}) {
            TSQLOptions o;
            o.Name = name;
            o.Value = "v";
            client.Add(o);
        }
        auto cursor = client.FillPrepare(TSQLOptions::tableInfo(), "Name <> ?", {"B"});
        TSQLOptions o;
        QStringList seen;
        // The same record is refilled on each step, so anything needed from a row has to be taken
        // before the next call.
        while (cursor.FillOne(o))
            seen << o.Name + QString::number(o.ID);
        QCOMPARE(seen, QStringList({"A1", "C3"}));

        const ResultTable table = client.List(TSQLOptions::tableInfo(), "ID, Name");
        QCOMPARE(table.FieldIndex("id"), 0);
        QCOMPARE(table.FieldIndex("NAME"), 1);
        QCOMPARE(table.RowFromID(2), 2);
        QCOMPARE(table.RowFromID(99), 3); // not there: the last row
        const QByteArray block = table.Serialize();
        const std::optional<ResultTable> copy = ResultTable::Deserialize(block);
        QVERIFY(copy);
        QCOMPARE(copy->Get(3, 1), QString("C"));
        QCOMPARE(copy->Get(0, 1), QString("Name"));
        // Serialising the copy again must give the same bytes, which covers what the two cell
        // checks above do not look at.
        QCOMPARE(copy->Serialize(), block);
        // A block cut short, grown, or with a cell reaching outside the text is no table.
        QVERIFY(!ResultTable::Deserialize(block.left(block.size() - 1)));
        QVERIFY(!ResultTable::Deserialize(block + '\0'));
        QByteArray outside = block;
        // The last four bytes hold the length of the text in little-endian order. The text comes
        // first in the block, so this length also locates the cell ends behind it.
        const quint32 textBytes = qFromLittleEndian<quint32>(block.constData() + block.size() - 4);
        qToLittleEndian<quint32>(textBytes + 1000, outside.data() + textBytes + 4); // the first cell's end
        QVERIFY(!ResultTable::Deserialize(outside));
        // Sizes whose sum wraps round to the block's own size: 5 × cells + 4 + text ≡ size (mod 2^64).
        QByteArray wrapping(64, '\0');
        // The header row counts as well: 5 × 1717986920 is 2^33 + 8, and times 2^31 − 2 that makes
        // 2^64 − 16, or −16 after wrapping. Adding 4 and 64 gives 52, and the 12 bytes of the
        // trailer bring it to 64, the real length. A size check in wrapping 64-bit arithmetic
        // would accept the block.
        const quint32 rows = 1717986919, fields = 2147483646, text = 64;
        char *trailer = wrapping.data() + wrapping.size() - 12;
        // The trailer is written as three 4-byte numbers: rows, fields, text length. The width
        // comes from the quint32 type of the constants, so another type would shift the fields.
        qToLittleEndian(rows, trailer);
        qToLittleEndian(fields, trailer + 4);
        qToLittleEndian(text, trailer + 8);
        QVERIFY(!ResultTable::Deserialize(wrapping));
    }
};

// The storage tests need no windows, so a plain core application runs them, even without a
// display.
QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
