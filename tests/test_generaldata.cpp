/*
 * Runs the storage functions for options, per-MO statistic values, students and plans against real
 * database files. Before each test, init() puts a new LocalClient on a new file in the shared
 * temporary folder, so no test sees another's rows and their order doesn't matter. The tests write
 * through the storage functions, then check both through the matching readers and with plain SQL,
 * which tells a stored value from a default the reader made up.
 */
#include "storage/generaldata.h"
#include "storage/localclient.h"
#include "storage/options.h"
#include "testsupport.h"

class TestGeneralData : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the client is gone when its folder is
    // removed.
    std::unique_ptr<LocalClient> m_client;
    int m_case = 0;

    // Four entries, of which two vary; a count of 4 in Statistic below therefore means the data of
    // exactly one save.
    static GeneralData values(const QString &planII, const QString &comment)
    {
        return {{"PlanStudII", planII}, {"PlanStudIIM", "5"}, {"UZZRDogovor", "3"}, {"Comment", comment}};
    }

private slots:
    void init() { m_client = std::make_unique<LocalClient>(m_dir.filePath(QString("%1.db3").arg(++m_case))); }

    void optionsAreInsertedOnFirstRead()
    {
        // No row exists yet, so the passed default comes back and is stored as the text "True".
        QCOMPARE(ReadOption(*m_client, "ColorNoSchet", true), true);
        QCOMPARE(m_client->ExecuteList("SELECT Value FROM Options WHERE Name = 'ColorNoSchet'").Get(1, 0),
                 QString("True"));
        UpdateOption(*m_client, "ColorNoSchet", false);
        // The default passed is still true, so false can only come from the stored row.
        QCOMPARE(ReadOption(*m_client, "ColorNoSchet", true), false);
        UpdateOption(*m_client, "Missing", true); // update never adds
        QCOMPARE(m_client->ExecuteList("SELECT ID FROM Options WHERE Name = 'Missing'").RowCount(), 0);

        QCOMPARE(LoadSelectedMO(*m_client), -1);
        WriteOption(*m_client, "SelectedMO", QString("4"));
        WriteOption(*m_client, "SelectedMO", QString("7"));
        QCOMPARE(LoadSelectedMO(*m_client), 7);
        QCOMPARE(m_client->ExecuteList("SELECT ID FROM Options WHERE Name = 'SelectedMO'").RowCount(), 1);
    }

    void savedValuesReadBack()
    {
        QVERIFY(SaveGeneralData(*m_client, 3, values("120", "примечание")));
        QCOMPARE(StatisticValue(*m_client, "PlanStudII", 3), QString("120"));
        QCOMPARE(StatisticValue(*m_client, "Comment", 3), QString("примечание"));
        // With no row for this MO the reader answers "0", the same as for a stored -1.
        QCOMPARE(StatisticValue(*m_client, "PlanStudII", 4), QString("0")); // another МО
        m_client->Execute("UPDATE Statistic SET Value = -1 WHERE Name = 'PlanStudIIM'");
        QCOMPARE(StatisticValue(*m_client, "PlanStudIIM", 3), QString("0")); // -1 is "not set"
        QVERIFY(SaveGeneralData(*m_client, 3, values("121", "x")));
        QCOMPARE(m_client->ExecuteList("SELECT count(*) FROM Statistic").Get(1, 0), QString("4"));
    }

    void nonIntegerValueStoresNothing()
    {
        QVERIFY(SaveGeneralData(*m_client, 1, values("10", "старое")));
        // "десять" is not an integer. The save also asks to replace all MO, so the rows of MO 1
        // must outlast the failure too.
        QVERIFY_THROWS_EXCEPTION(std::exception, SaveGeneralData(*m_client, 2, values("десять", "новое"), true));
        // Nothing of the refused save, and the earlier data of the other МО survive it.
        QCOMPARE(StatisticValue(*m_client, "Comment", 1), QString("старое"));
        QCOMPARE(m_client->ExecuteList("SELECT count(*) FROM Statistic WHERE MO = 2").Get(1, 0), QString("0"));
        // A new transaction can begin only if the failed save left none open.
        QVERIFY(m_client->TransactionBegin(TSQLStatistic::tableInfo()));
        m_client->RollBack();
    }

    void replaceAllKeepsOnlyTheChosenMO()
    {
        QVERIFY(SaveGeneralData(*m_client, 1, values("10", "a")));
        QVERIFY(SaveGeneralData(*m_client, 2, values("20", "b"), true));
        // Get(1, 0) shows just the first MO; the count of 4 below rules out rows of a second one.
        QCOMPARE(m_client->ExecuteList("SELECT DISTINCT MO FROM Statistic").Get(1, 0), QString("2"));
        QCOMPARE(m_client->ExecuteList("SELECT count(*) FROM Statistic").Get(1, 0), QString("4"));
    }

    void studentsMoveToTheMO()
    {
        QList<qint64> ids;
        for (int i = 0; i < 3; ++i) {
            TSQLPatients p;
            p.Fam = QString("Ф%1").arg(i);
            m_client->Add(p);
            ids << p.ID;
        }
        // Only the first two students move; the third keeps MO 0, hence "9,9,0".
        QVERIFY(UpdateStudentsMO(*m_client, ids.mid(0, 2), 9));
        QCOMPARE(m_client->ExecuteList("SELECT group_concat(MO) FROM (SELECT MO FROM Patients ORDER BY ID)").Get(1, 0),
                 QString("9,9,0"));
        QVERIFY(m_client->TransactionBegin(TSQLPatients::tableInfo()));
        QVERIFY(!UpdateStudentsMO(*m_client, ids, 5)); // a transaction is open: nothing done
        m_client->RollBack();
    }

    void planOfMOFindsNameInAnyCase()
    {
        TSQLPlan plan;
        plan.MO = "Березовский район";
        plan.M = 10;
        plan.W = 12;
        m_client->Add(plan);
        // Cyrillic on purpose: case folding limited to ASCII would miss this name. The pair is M,
        // then W.
        QCOMPARE(PlanOfMO(*m_client, "БЕРЕЗОВСКИЙ РАЙОН"), qMakePair(10, 12));
        QCOMPARE(PlanOfMO(*m_client, "Нет такого"), qMakePair(0, 0));
    }
};

QTEST_GUILESS_MAIN(TestGeneralData)
#include "test_generaldata.moc"
