// How the list's columns share a width: every heading whole, then the policy and the names whole,
// then the other texts, and the room left shared by the texts' mean widths.
#include "records/columnwidths.h"

#include <QTest>
#include <numeric>

namespace {

ColumnNeed need(int caption, int widest, double mean, bool first = false)
{
    return ColumnNeed{caption, widest, mean, first};
}

// A short column, a name column that comes first and a long column of another kind.
const QList<ColumnNeed> kColumns{need(40, 20, 15), need(80, 200, 120, true), need(100, 300, 150)};

} // namespace

class TestColumnWidths : public QObject {
    Q_OBJECT

private slots:
    void fitColumnWidths_data()
    {
        QTest::addColumn<QList<ColumnNeed>>("columns");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("widths");
        // The headings alone take 220 pixels.
        QTest::newRow("not even the headings fit: the grid scrolls") << kColumns << 150 << QList<int>{40, 80, 100};
        QTest::newRow("the name column gets its room before the long one")
            << kColumns << 300 << QList<int>{40, 160, 100};
        QTest::newRow("the name whole, the long column next") << kColumns << 400 << QList<int>{40, 200, 160};
        QTest::newRow("two columns first share what they lack")
            << QList<ColumnNeed>{need(40, 140, 60, true), need(40, 340, 60, true)} << 280 << QList<int>{90, 190};
        // Everything whole takes 540; the 285 pixels more go 15:120:150.
        QTest::newRow("room to spare follows the mean widths") << kColumns << 825 << QList<int>{55, 320, 450};
        QTest::newRow("an empty list shares by the headings")
            << QList<ColumnNeed>{need(40, 0, 0), need(80, 0, 0), need(100, 0, 0)} << 440 << QList<int>{80, 160, 200};
    }
    void fitColumnWidths()
    {
        QFETCH(QList<ColumnNeed>, columns);
        QFETCH(int, total);
        QFETCH(QList<int>, widths);
        QCOMPARE(FitColumnWidths(columns, total), widths);
    }

    void widthsAddUpToTheTotal()
    {
        for (int total = 220; total < 2000; total += 37) {
            const QList<int> widths = FitColumnWidths(kColumns, total);
            QCOMPARE(std::accumulate(widths.begin(), widths.end(), 0), total);
        }
    }
};

QTEST_GUILESS_MAIN(TestColumnWidths)
#include "test_columnwidths.moc"
