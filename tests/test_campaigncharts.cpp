// The season's charts as the window shows them: the axes of counts.
#include "reports/widgets/campaigncharts.h"

#include <QChart>
#include <QChartView>
#include <QTest>
#include <QValueAxis>
#include <memory>

namespace {

// The chart's axis of counts, its ticks from its range and tick count.
QList<double> countTicks(const CampaignChart &data, QString &labelFormat)
{
    // The unique_ptr owns the view, and the chart and its axes go with it on return, so the ticks
    // and label format are copied out as plain values.
    const std::unique_ptr<QChartView> view(CreateCampaignChartView(data));
    const QList<QAbstractAxis *> axes = view->chart()->axes();
    const auto found = std::find_if(axes.begin(), axes.end(),
                                    [](QAbstractAxis *axis) { return qobject_cast<QValueAxis *>(axis) != nullptr; });
    if (found == axes.end())
        return {};
    const auto *axis = static_cast<QValueAxis *>(*found);
    labelFormat = axis->labelFormat();
    QList<double> ticks;
    // Dynamic ticks sit at anchor plus whole multiples of the interval, and those below the
    // minimum are skipped. The 1e-9 margin keeps an end tick that repeated addition has pushed
    // slightly past the range.
    if (axis->tickType() == QValueAxis::TicksDynamic) {
        for (double tick = axis->tickAnchor(); tick <= axis->max() + 1e-9; tick += axis->tickInterval())
            if (tick >= axis->min() - 1e-9)
                ticks.append(tick);
        return ticks;
    }
    // Fixed ticks split the range evenly: 0 to 1 with five ticks gives 0, 0.25, 0.5, 0.75 and 1,
    // which the whole-number check below rejects. Qt keeps the tick count at two or more, so the
    // divisor is not zero.
    for (int t = 0; t < axis->tickCount(); ++t)
        ticks.append(axis->min() + (axis->max() - axis->min()) * t / (axis->tickCount() - 1));
    return ticks;
}

} // namespace

class TestCampaignCharts : public QObject {
    Q_OBJECT

private slots:
    void countTicksAreDistinctWholeNumbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("top");
        QTest::newRow("columns, at most 1") << int(CampaignChartKind::Columns) << QList<int>{0, 1, 0} << 1;
        // With all counts zero the axis must still reach 1, otherwise it would have no second
        // whole tick.
        QTest::newRow("bars, nobody yet") << int(CampaignChartKind::Bars) << QList<int>{0, 0} << 1;
        QTest::newRow("weekly, at most 2") << int(CampaignChartKind::Weekly) << QList<int>{2, 1} << 2;
    }
    void countTicksAreDistinctWholeNumbers()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, values);
        QFETCH(int, top);
        CampaignChart data;
        data.title = QStringLiteral("Проба");
        data.kind = CampaignChartKind(kind);
        data.valueAxis = QStringLiteral("Человек");
        for (int c = 0; c < values.size(); ++c) {
            // Categories and weeks both get one entry per value, whatever the kind, so the same
            // data serves every row.
            data.categories << QString::number(c + 1);
            data.weeks << QDate(2026, 9, 7).addDays(7 * c);
        }
        data.series << CampaignSeries{QStringLiteral("Прошли"), values, QStringList(values.size(), QString())};

        QString labelFormat;
        const QList<double> ticks = countTicks(data, labelFormat);
        QCOMPARE(labelFormat, QStringLiteral("%d"));
        QVERIFY(ticks.size() >= 2);
        QCOMPARE(ticks.first(), 0.0);
        QVERIFY2(ticks.last() >= top, qPrintable(QString::number(ticks.last())));
        for (int t = 0; t < ticks.size(); ++t) {
            // qFuzzyCompare is relative and unreliable near zero, so both sides are shifted by 1.
            QVERIFY2(qFuzzyCompare(ticks[t] + 1, std::round(ticks[t]) + 1), qPrintable(QString::number(ticks[t])));
            if (t > 0)
                QVERIFY(std::round(ticks[t]) > std::round(ticks[t - 1]));
        }
    }
};

QTEST_MAIN(TestCampaignCharts)
#include "test_campaigncharts.moc"
