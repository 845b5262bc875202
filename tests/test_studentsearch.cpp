// The search of the student list: the condition each kind of text gives, and the first student it
// finds in a real database.
#include "records/studentsearch.h"
#include "storage/localclient.h"

#include <QTemporaryDir>
#include <QTest>

// Writes five students to one database file, then turns each row's text into a search condition
// with StudentSearchCondition and runs that condition through LocalClient::Retrieve. QtTest calls
// initTestCase once before the rows, so they share the file in m_dir and only read it. The
// expected ids are the students' places in the order of insertion, counted from 1, so a student
// added anywhere but at the end shifts them.
class TestStudentSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        LocalClient client(m_dir.filePath("search.db3"));
        // Students 1, 3 and 4 share a surname that is also part of the second one's, so a loose
        // condition fits several and the test shows which comes first.
        const QStringList students[] = {{"Иванов", "Пётр", "Сергеевич", "5551234"},
                                        {"Иванова", "Мария", "Петровна", "1239999"},
                                        {"Иванов", "Павел", "Сергеевич", ""},
                                        {"Иванов", "Павел", "Игоревич", ""},
                                        {"О'Брайен", "Джон", "", ""}};
        for (const QStringList &s : students) {
            TSQLPatients p;
            p.Fam = s[0];
            p.Im = s[1];
            p.Ot = s[2];
            p.SPNum = s[3];
            client.Add(p);
        }
    }

    void conditionFindsFirstMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<qint64>("foundId"); // 0: no student matches; -1: no search at all

        // The values are bound by position, so the words of the text must come in this order:
        // surname, name, patronymic.
        const QString fio = "Fam like ? and Im like ? and Ot like ?";
        QTest::newRow("empty") << ""
                               << "" << QVariantList{} << qint64(-1);
        QTest::newRow("spaces only") << "   "
                                     << "" << QVariantList{} << qint64(-1);
        // Both 5551234 and 1239999 contain 123; the lower id is expected.
        QTest::newRow("digits") << "123"
                                << "SPNum like ?" << QVariantList{"%123%"} << qint64(1);
        QTest::newRow("digits of the second") << "1239"
                                              << "SPNum like ?" << QVariantList{"%1239%"} << qint64(2);
        // One letter is enough to make it a search by surname. The search is valid but fits
        // nobody, hence 0 and not -1.
        QTest::newRow("letters and digits") << "Иванов1"
                                            << "Fam like ?" << QVariantList{"%Иванов1%"} << qint64(0);
        QTest::newRow("one word") << "Иванов"
                                  << "Fam like ?" << QVariantList{"%Иванов%"} << qint64(1);
        QTest::newRow("part of surname") << "ванова"
                                         << "Fam like ?" << QVariantList{"%ванова%"} << qint64(2);
        // Student 1 has the surname but not the name, so 3 is the first to meet both.
        QTest::newRow("two words") << "Иванов Павел"
                                   << "Fam like ? and Im like ?" << QVariantList{"%Иванов%", "%Павел%"} << qint64(3);
        // "П" fits Пётр and Павел alike; only "Игор" rules out students 1 and 3.
        QTest::newRow("three words") << "Иванов П Игор" << fio << QVariantList{"%Иванов%", "%П%", "%Игор%"}
                                     << qint64(4);
        // The fourth word is dropped: it is in no student's data, yet student 3 is found.
        QTest::newRow("four words") << "Иванов Павел Сергеевич Лишнее" << fio
                                    << QVariantList{"%Иванов%", "%Павел%", "%Сергеевич%"} << qint64(3);
        QTest::newRow("repeated spaces") << "  Иванов   Павел  "
                                         << "Fam like ? and Im like ?" << QVariantList{"%Иванов%", "%Павел%"}
                                         << qint64(3);
        // The quote travels in a bound value, so it cannot end a string inside the SQL.
        QTest::newRow("single quote") << "О'Брайен"
                                      << "Fam like ?" << QVariantList{"%О'Брайен%"} << qint64(5);
        QTest::newRow("double quote") << "\"Ив"
                                      << "Fam like ?" << QVariantList{"%\"Ив%"} << qint64(0);
    }
    void conditionFindsFirstMatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, where);
        QFETCH(QVariantList, params);
        QFETCH(qint64, foundId);

        const SearchCondition condition = StudentSearchCondition(text);
        // A foundId of 0 still demands a valid condition; only -1 stands for no search.
        QCOMPARE(condition.valid, foundId >= 0);
        QCOMPARE(condition.where, where);
        QCOMPARE(condition.params, params);
        if (!condition.valid)
            return;

        LocalClient client(m_dir.filePath("search.db3"));
        TSQLPatients found;
        client.Retrieve(condition.where, found, condition.params);
        QCOMPARE(found.ID, foundId);
    }
};

QTEST_GUILESS_MAIN(TestStudentSearch)
#include "test_studentsearch.moc"
