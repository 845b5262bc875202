// What a network computer holding the server's key may send as SQL: the program's reads and writes,
// and nothing that reaches beyond the database file, changes how it is kept or its schema, or
// opens a transaction behind the server's back. A real server in this process, real clients on
// loopback.
#include "records/diagnoses.h"
#include "records/studentlist.h"
#include "storage/connection.h"
#include "storage/remote/accesskey.h"
#include "storage/remote/remoteclient.h"
#include "storage/seeding.h"
#include "studentrows.h"
#include "testsupport.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::countOf;
using testsupport::student;

} // namespace

class TestPeerStatements : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QByteArray m_key;
    StorageConnection m_server;

    std::unique_ptr<RemoteClient> networkClient() const
    {
        return std::make_unique<RemoteClient>(NetworkConnector(QStringLiteral("127.0.0.1"), m_port, m_key));
    }

private slots:
    void initTestCase()
    {
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit()));
        m_port = testsupport::freePort();
        m_server.OpenConnection(
            {ConnectionType::ServerComputer, ConnectionMode::LocalNetwork, QStringLiteral("localhost:%1").arg(m_port)},
            m_dir.filePath("zoriva.db3"), false);
        m_key = ParseAccessKey(m_server.TakeNewServerKey());
    }

    // A network computer's own work goes through: the seeding of its start (batches in a
    // transaction), a student with a diagnosis, the list and the diagnoses read back, the removal.
    void programsOwnWorkRuns()
    {
        const auto client = networkClient();
        SeedDictionaries(*client, testsupport::fixturesFolder());
        QVERIFY(client->ExecuteList(QStringLiteral("SELECT count(*) FROM PersonDiagnose")).GetInt(1, 0) > 0);

        TSQLPatients added = student(QStringLiteral("Сеятель"));
        client->Add(added);
        const TSQLPersonDiagnose code = LookUpDiagnoseCode(*client, QStringLiteral("A00.0"));
        QVERIFY(code.ID > 0);
        QVERIFY(AddDiagnosis(*client, added.ID, code.ID, TSQLPersonDiagnoses()));
        QCOMPARE(QueryDiagnoses(*client, added.ID).RowCount(), 1);
        QVERIFY(QueryStudentList(*client).RowCount() >= 1);
        client->Delete(TSQLPatients::tableInfo(), added.ID);
        QCOMPARE(countOf(*client, QStringLiteral("Сеятель")), 0);
    }

    void refusedToThatClientAlone_data()
    {
        QTest::addColumn<QString>("sql"); // %1: a file beside the database
        QTest::addColumn<bool>("touchesFile");
        QTest::newRow("ATTACH a new file") << "ATTACH DATABASE '%1' AS other" << true;
        QTest::newRow("DETACH") << "DETACH DATABASE main" << false;
        QTest::newRow("VACUUM INTO") << "VACUUM INTO '%1'" << true;
        QTest::newRow("VACUUM") << "VACUUM" << false;
        QTest::newRow("journal_mode OFF") << "PRAGMA journal_mode=OFF" << false;
        QTest::newRow("writable_schema") << "PRAGMA writable_schema=ON" << false;
        QTest::newRow("CREATE TRIGGER")
            << "CREATE TRIGGER wipe AFTER INSERT ON Patients BEGIN DELETE FROM Patients; END" << false;
        QTest::newRow("CREATE TEMP TRIGGER")
            << "CREATE TEMP TRIGGER wipe AFTER INSERT ON Patients BEGIN DELETE FROM Patients; END" << false;
        QTest::newRow("DROP TABLE") << "DROP TABLE Plan" << false;
        QTest::newRow("BEGIN") << "BEGIN" << false;
        QTest::newRow("BEGIN IMMEDIATE") << "BEGIN IMMEDIATE" << false;
        QTest::newRow("COMMIT") << "COMMIT" << false;
        QTest::newRow("ROLLBACK") << "ROLLBACK" << false;
        QTest::newRow("SAVEPOINT") << "SAVEPOINT mine" << false;
        QTest::newRow("load_extension") << "SELECT load_extension('%1')" << true;
    }

    // The refused client is told why and keeps its connection; another client's write, made
    // meanwhile, is acknowledged and stays.
    void refusedToThatClientAlone()
    {
        QFETCH(QString, sql);
        QFETCH(bool, touchesFile);
        const QString file = m_dir.filePath(QStringLiteral("other.db3"));
        if (touchesFile)
            sql = sql.arg(file);
        auto intruder = networkClient();
        const auto other = networkClient();
        const QString fam = QStringLiteral("Другой-%1").arg(QTest::currentDataTag());

        try {
            intruder->Execute(sql);
            QFAIL("the server ran the statement");
        } catch (const StorageError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Сервер отклонил запрос: ")), e.what());
        }
        TSQLPatients written = student(fam);
        other->Add(written);
        QVERIFY(!QFile::exists(file));

        QCOMPARE(countOf(*intruder, fam), 1); // its connection still works
        intruder.reset(); // a transaction it had opened would now take the other's write with it
        QCOMPARE(countOf(*networkClient(), fam), 1);
        QCOMPARE(networkClient()
                     ->ExecuteList(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"))
                     .GetInt(1, 0),
                 0);
        QVERIFY(other->TransactionBegin(TSQLPatients::tableInfo()));
        other->RollBack();
    }

    // A result beyond the server's bound is refused while it is read, and the statement stopped
    // half-way keeps no read of the file that would hold others' writes back.
    void oversizedResultIsRefused()
    {
        auto intruder = networkClient();
        QVERIFY(intruder->TransactionBegin(TSQLPatients::tableInfo()));
        for (int i = 0; i < 150; ++i) {
            TSQLPatients row = student(QStringLiteral("Строка"));
            intruder->Add(row);
        }
        intruder->Commit();
        try {
            // 150³ rows of 100 bytes each.
            intruder->ExecuteList(QStringLiteral("SELECT zeroblob(100) FROM Patients a, Patients b, Patients c "
                                                 "WHERE a.Fam = 'Строка' AND b.Fam = 'Строка' AND c.Fam = 'Строка'"));
            QFAIL("the server answered a result of 300 MiB");
        } catch (const StorageError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Сервер отклонил запрос: ответ больше")),
                     e.what());
        }
        QCOMPARE(countOf(*intruder, QStringLiteral("Нет")), 0);
        const auto other = networkClient();
        QVERIFY(other->TransactionBegin(TSQLPatients::tableInfo()));
        TSQLPatients written = student(QStringLiteral("После"));
        other->Add(written);
        other->Commit();
        QCOMPARE(countOf(*intruder, QStringLiteral("После")), 1);
    }
};

QTEST_GUILESS_MAIN(TestPeerStatements)
#include "test_peerstatements.moc"
