#pragma once
// The progress of the season's examination as charts show it: the numbers are read once with the
// counters the statistical forms print (plans of the general data, counts of students and of
// diagnoses) and the rosters' counts, then turned into labelled series of one chart each. No widget
// here: the window's page and the command line draw the same series.
#include "reports/printedform.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Planned (or expected) students of one row of a chart, those examined and those who are not.
struct PlanFact {
    QString label;
    int plan = 0;
    int examined = 0;
    int notExamined = 0; // did not pass (courses, МО) or still missing from the roster (institutions)
};

// Diagnoses of one disease class of the disease-class table.
struct ClassCount {
    QString name; // the class as the charts name it
    QString codes; // its range of codes, "J00–J99.8"
    int all = 0;
    int firstDetected = 0;
};

// Examinations of the week starting on the Monday.
struct WeekCount {
    QDate monday;
    int examined = 0;
};

// Health groups I … V; the stored "нет" counts as group I, as on form 4.
constexpr int HealthGroups = 5;
struct GroupCount {
    int youngMen = 0;
    int youngWomen = 0;
};

// What the database says of the season, as the forms count it.
struct CampaignFigures {
    QList<PlanFact> courses; // years I … V: plan of the general data, passed, did not pass
    int planned = 0; // the plan of the examination, years II … V (form 4's "PlanStudAll")
    int examined = 0; // students who passed (form 4's "PAll")
    int examinedUndated = 0; // of them, without a date of examination
    int notPassed = 0; // students who did not pass
    QList<PlanFact> institutions; // roster entries per institution, in alphabetical order
    std::array<GroupCount, HealthGroups> groups{};
    QList<ClassCount> classes; // every class of the table, in the table's order
    QList<WeekCount> weeks; // every week from the first examination to the last, ascending
    QList<PlanFact> mos; // at a centre: per МО with a plan or students; otherwise none
    bool centre = false;
};

// Reads the figures on the form's client (a reader of its own, when the caller runs it on a worker
// thread). Throws StorageError when the database cannot answer.
CampaignFigures ReadCampaignFigures(const FormContext &form);

enum class CampaignChartKind {
    Columns, // vertical bars over categories
    Bars, // horizontal bars, for long category names
    Weekly, // examinations per week over dates, with the pace the plan needs
};

// Values of one series over the chart's categories, with the text a hovered value shows.
struct CampaignSeries {
    QString name;
    QList<int> values;
    QStringList tips;
};

// The examinations per week the plan still needs from this week to the deadline.
struct CampaignPace {
    QDate from; // Monday of the current week
    QDate to; // Monday of the deadline's week
    int perWeek = 0;
    QString tip{};
};

struct CampaignChart {
    QString name; // the command line's name: "courses", "weekly", …
    QString title;
    QString note; // a line under the title: totals, or why the chart is empty
    CampaignChartKind kind = CampaignChartKind::Columns;
    QString categoryAxis;
    QString valueAxis;
    QStringList categories{};
    QList<QDate> weeks{}; // Weekly: the Monday of each category
    QList<CampaignSeries> series{};
    std::optional<CampaignPace> pace{};
};

// The dates the pace is counted between: today and the deadline the user set.
struct CampaignDates {
    QDate today;
    QDate deadline;
};

// The end of the year of the day: the deadline until the user sets another.
QDate DefaultCampaignDeadline(const QDate &today);

// The charts' names, the МО chart only at a centre.
QStringList CampaignChartNames(bool centre);
// The chart of that name; throws std::invalid_argument for a name CampaignChartNames does not list.
CampaignChart MakeCampaignChart(const CampaignFigures &figures, const QString &name, const CampaignDates &dates);
// Every chart of CampaignChartNames(figures.centre), in that order.
QList<CampaignChart> MakeCampaignCharts(const CampaignFigures &figures, const CampaignDates &dates);
