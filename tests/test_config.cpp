/*
 * Checks that connection settings survive the way into an XML file and back, and that a bad file
 * never stops the loading. One test saves known settings, compares the file byte for byte, loads
 * it and saves the result again, so writer and reader have to agree. The other takes a table of
 * absent, broken and partial files through LoadConfig and expects 0 or an empty text for a value
 * that cannot be used. Both write into one temporary folder that lives as long as the test object.
 */
#include "storage/config.h"
#include "testsupport.h"

class TestConfig : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The comparison is on bytes, so a change of tabs, CRLF line ends, element order or encoding
    // fails here even if the file would still load.
    void savedFileHasExactLayoutAndReadsBack()
    {
        const QString path = m_dir.filePath("config.xml");
        const ConnectionSettings saved{ConnectionType::ServerComputer, ConnectionMode::Internet, "сервер.example"};
        SaveConfig(path, saved, 7);
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                    "<config>\r\n"
                                    "\t<connection>\r\n"
                                    "\t\t<ConnectionType>1</ConnectionType>\r\n"
                                    "\t\t<ConnectionMode>2</ConnectionMode>\r\n"
                                    "\t\t<ConnectionString>"
                                    + QString("сервер.example").toUtf8()
                                    + "</ConnectionString>\r\n"
                                      "\t\t<SelectedMO>7</SelectedMO>\r\n"
                                      "\t</connection>\r\n"
                                      "</config>\r\n";
        QCOMPARE(testsupport::readFile(path), expected);

        const ConnectionSettings read = LoadConfig(path);
        QCOMPARE(read.type, ConnectionType::ServerComputer);
        QCOMPARE(read.mode, ConnectionMode::Internet);
        QCOMPARE(read.server, saved.server);
        // The 7 is passed beside the settings and is not part of them, so the second save has to
        // name it again.
        SaveConfig(path, read, 7); // a round trip gives the same bytes
        QCOMPARE(testsupport::readFile(path), expected);
    }

    void damagedFilesGiveDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Type and mode are plain integers here, so a row can state the number expected from the
        // file.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("server");
        QTest::newRow("missing file") << QByteArray() << 0 << 0 << "";
        QTest::newRow("not xml") << QByteArray("<config><connection><Connection") << 0 << 0 << "";
        QTest::newRow("no connection") << QByteArray("<config><other/></config>") << 0 << 0 << "";
        // Values fall back one by one: the mode 1 is kept although the type and the server are
        // absent.
        QTest::newRow("half filled") << QByteArray("<root><connection><ConnectionMode>1</ConnectionMode>"
                                                   "</connection></root>")
                                     << 0 << 1 << "";
        // "2.5" must give 0 and not a truncated 2, and the server beside the two bad numbers is
        // still read.
        QTest::newRow("not integers") << QByteArray("<config><connection><ConnectionType>один</ConnectionType>"
                                                    "<ConnectionMode>2.5</ConnectionMode><ConnectionString>pc"
                                                    "</ConnectionString></connection></config>")
                                      << 0 << 0 << "pc";
        QTest::newRow("out of range") << QByteArray("<config><connection><ConnectionType>9</ConnectionType>"
                                                    "<ConnectionMode>-1</ConnectionMode></connection></config>")
                                      << 0 << 0 << "";
        QTest::newRow("any root name") << QByteArray("<x><connection><ConnectionType>2</ConnectionType>"
                                                     "<ConnectionString>srv</ConnectionString></connection></x>")
                                       << 2 << 0 << "srv";
    }
    void damagedFilesGiveDefaults()
    {
        QFETCH(QByteArray, content);
        // The row's tag names the file, so the rows do not overwrite each other's content.
        const QString path = m_dir.filePath(QTest::currentDataTag() + QString(".xml"));
        // Empty content means that no file is written, which is how the first row gets its missing
        // file.
        if (!content.isEmpty())
            testsupport::writeFile(path, content);
        const ConnectionSettings s = LoadConfig(path);
        QTEST(int(s.type), "type");
        QTEST(int(s.mode), "mode");
        QTEST(s.server, "server");
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
