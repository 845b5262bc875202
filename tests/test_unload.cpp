#include "common/files.h"
#include "exchange/unload.h"
#include "storage/connection.h"
#include "testsupport.h"

// The unload for the regional centre: the database copied or packed under the МО's name.
class TestUnload : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_case = 0;
    QStringList m_messages; // "kind:time:text"
    QStringList m_events;

    struct Program {
        QString folder, database, target;
        StorageConnection connection;
    };

    // A program folder whose database is larger than `size` bytes, with its connection open.
    std::unique_ptr<Program> install(int size)
    {
        auto i = std::make_unique<Program>();
        i->folder = m_dir.filePath(QString::number(++m_case));
        i->database = i->folder + "/zoriva.db3";
        i->target = i->folder + "/desktop";
        QDir().mkpath(i->folder);
        i->connection.OpenConnection({}, i->database, false);
        i->connection.Client().Execute("INSERT INTO Patients(Fam, Anketa) VALUES('ИВАНОВ', ?)",
                                       {QString(size, QLatin1Char('1'))});
        return i;
    }
    LocalDatabase local(Program &i, bool hasLocalDatabase = true)
    {
        return {i.database, hasLocalDatabase,
                [this, &i] {
                    m_events << "close";
                    i.connection.CloseConnection();
                },
                [this, &i] {
                    m_events << "open";
                    i.connection.OpenConnection({}, i.database, false);
                }};
    }
    ExchangeNotify notify()
    {
        return [this](const QString &text, int kind, int ms) { m_messages << QString("%1:%2:%3").arg(kind).arg(ms).arg(text); };
    }

private slots:
    void init()
    {
        m_messages.clear();
        m_events.clear();
    }

    void unloadFileName_data()
    {
        QTest::addColumn<QString>("mo");
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << "ЦРБ г. Бор" << "zoriva_ЦРБ г. Бор.db3";
        QTest::newRow("separators") << "../a\\b:c" << "zoriva_.._a_b_c.db3";
        QTest::newRow("none chosen") << "" << "zoriva_.db3";
    }
    void unloadFileName()
    {
        QFETCH(QString, mo);
        QFETCH(QString, name);
        QCOMPARE(UnloadFileName("/x/desktop/", mo), "/x/desktop/" + name);
    }

    void unloadCopiesTheDatabaseOverAnEarlierOne()
    {
        auto i = install(10);
        const QString target = i->target + "/zoriva_Бор.db3";
        QDir().mkpath(i->target);
        testsupport::writeFile(target, "earlier unload");
        UnloadDatabase(i->database, i->target, "Бор", notify());
        QCOMPARE(testsupport::readFile(target), testsupport::readFile(i->database));
        QCOMPARE(m_messages, QStringList{"0:2000:База успешно выгружена на рабочий стол в файл zoriva_Бор.db3"});
        QCOMPARE(i->connection.Client().ExecuteList("SELECT Fam FROM Patients").Get(1, 0), QString("ИВАНОВ"));
    }

    void unloadThatCannotBeWrittenThrows()
    {
        auto i = install(10);
        testsupport::writeFile(i->target, "a file where the folder should be");
        QVERIFY_THROWS_EXCEPTION(UnloadError, UnloadDatabase(i->database, i->target, "Бор", notify()));
        QVERIFY(m_messages.isEmpty());
    }

    void packedUnload_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("database worth sending") << 300000 << "0:2000:База успешно выгружена на рабочий стол в файл zoriva_Бор.zip";
        QTest::newRow("database of 250000 bytes or less")
            << 10
            << "1:5000:Ошибка выгрузки, возможно открыто несколько копий программы или база открыта другой программой! "
               "Закройте программы и повторите выгрузку";
    }
    void packedUnload()
    {
        QFETCH(int, size);
        QFETCH(QString, message);
        auto i = install(size);
        UnloadPackedDatabase(local(*i), i->target, "Бор", notify());
        QCOMPARE(m_messages, QStringList{message});
        QCOMPARE(m_events, (QStringList{"close", "open"}));
        QVERIFY(i->connection.IsOpen());
        const QString unpacked = i->folder + "/unpacked.db3";
        QVERIFY(UnzipFirstEntry(i->target + "/zoriva_Бор.zip", unpacked)); // written in either case
        QCOMPARE(testsupport::readFile(unpacked), testsupport::readFile(i->database));
    }

    void packedUnloadIsRefusedOnANetworkComputer()
    {
        auto i = install(10);
        UnloadPackedDatabase(local(*i, false), i->target, "Бор", notify());
        QCOMPARE(m_messages, QStringList{"1:5000:Запакованную базу можно выгрузить только на компьютере, где хранится "
                                         "база данных (одиночном или сервере)"});
        QVERIFY(m_events.isEmpty());
        QVERIFY(!QFile::exists(i->target + "/zoriva_Бор.zip"));
    }
};

QTEST_GUILESS_MAIN(TestUnload)
#include "test_unload.moc"
