#include "reports/widgets/campaigncharts.h"

#include "common/files.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// The series of one chart told apart without colour: a dark fill, a light fill, a hatching.
struct SeriesLook {
    QColor colour;
    Qt::BrushStyle style;
};

const SeriesLook SeriesLooks[] = {
    {QColor(31, 59, 115), Qt::SolidPattern},
    {QColor(243, 178, 98), Qt::SolidPattern},
    {QColor(70, 70, 70), Qt::BDiagPattern},
};

const SeriesLook &lookOf(int series)
{
    // The looks repeat after the third: series 3 gives 3 % 3 = 0, the dark fill again. A chart
    // whose series must stay distinct can therefore have three at most.
    return SeriesLooks[size_t(series) % std::size(SeriesLooks)];
}

// The size a chart is laid out at: drawn at it and scaled to their place, its texts keep their
// proportions in every file. Horizontal bars grow downward with their categories, so that no name
// is cut short however many МО or institutions there are.
constexpr int ChartWidth = 1100, ChartHeight = 680;

QSize layoutSize(const CampaignChart &chart)
{
    // With three series a category takes 3 * 8 + 24 = 48, so 20 categories need 200 + 20 * 48 =
    // 1160. Ten need exactly 680, and below that the usual height holds.
    constexpr int Frame = 200, BarHeight = 8, Gap = 24;
    if (chart.kind != CampaignChartKind::Bars)
        return {ChartWidth, ChartHeight};
    const int perCategory = int(chart.series.size()) * BarHeight + Gap;
    return {ChartWidth, std::max<int>(ChartHeight, Frame + int(chart.categories.size()) * perCategory)};
}

QString titleText(const CampaignChart &chart)
{
    // The title is rendered as HTML, so both texts are escaped to keep a "<" or "&" in them from
    // being read as markup. Passing them to one arg call also keeps a "%2" inside the title from
    // being replaced by the note.
    return QStringLiteral("<b>%1</b><br><span style=\"font-size:9pt\">%2</span>")
        .arg(chart.title.toHtmlEscaped(), chart.note.toHtmlEscaped());
}

// Horizontal bars list their categories upward; the chart's first category is drawn at the top.
bool reversed(const CampaignChart &chart)
{
    return chart.kind == CampaignChartKind::Bars;
}

// Categories, values and tips of a bar chart must all pass through here, or a bar would stand
// beside another category's name or show its text. A, B, C becomes C, B, A for horizontal bars,
// which puts A on top. The list is taken by value, so the chart's own data keeps its order.
template <typename T>
QList<T> inDrawingOrder(const CampaignChart &chart, QList<T> list)
{
    if (reversed(chart))
        std::reverse(list.begin(), list.end());
    return list;
}

// Counts are whole: a tick between two whole numbers would print its label rounded to a neighbour's
// ("0, 0, 1, 1"), so the step is a whole 1, 2 or 5 times a power of ten and the top a multiple of it.
QValueAxis *countAxis(const QString &title, int largest)
{
    constexpr int MostSteps = 5;
    const int top = std::max(largest, 1);
    int step = 1;
    for (int scale = 1; top > step * MostSteps; scale *= 10)
        for (int factor : {1, 2, 5})
            if (top > step * MostSteps)
                step = factor * scale;
    const int steps = (top + step - 1) / step;
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setRange(0, steps * step);
    axis->setTickCount(steps + 1);
    return axis;
}

int largestValue(const CampaignChart &chart)
{
    // The pace counts as a value too, otherwise its line could lie above the top of the axis when
    // the weekly figures stay below it.
    int largest = chart.pace ? chart.pace->perWeek : 0;
    for (const CampaignSeries &series : chart.series)
        for (int value : series.values)
            largest = std::max(largest, value);
    return largest;
}

// The tips of the bar sets, in the sets' order; the chart keeps them as long as its series.
void addBars(QChart *chart, const CampaignChart &data, std::shared_ptr<QList<QStringList>> tips)
{
    // The cast gives both branches the common base type; everything below works the same for
    // upright and horizontal bars.
    QAbstractBarSeries *bars =
        reversed(data) ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries) : new QBarSeries;
    for (int s = 0; s < data.series.size(); ++s) {
        const CampaignSeries &series = data.series[s];
        auto *set = new QBarSet(series.name);
        for (int value : inDrawingOrder(data, series.values))
            *set << value;
        set->setBrush(QBrush(lookOf(s).colour, lookOf(s).style));
        set->setPen(QPen(QColor(40, 40, 40), 0.8));
        bars->append(set);
        // One entry per set, appended in step with the sets: connectTips finds a bar's text by the
        // number of its set and then by the bar's index, so the tips are turned round together
        // with the values.
        tips->append(inDrawingOrder(data, series.tips));
    }
    // The chart takes ownership of the series and of the axes added below. An axis can be attached
    // to a series only once both belong to the chart, hence the order.
    chart->addSeries(bars);
    auto *categories = new QBarCategoryAxis;
    categories->setTitleText(data.categoryAxis);
    categories->append(inDrawingOrder(data, data.categories));
    QValueAxis *counts = countAxis(data.valueAxis, largestValue(data));
    chart->addAxis(categories, reversed(data) ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(counts, reversed(data) ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(categories);
    bars->attachAxis(counts);
}

qreal msecsOf(const QDate &day)
{
    // A date axis measures x in milliseconds since the epoch. The points and the range of the axis
    // both use the start of the day, so a point on the first day lies exactly on the edge.
    return qreal(day.startOfDay().toMSecsSinceEpoch());
}

QLineSeries *weeklyLine(const CampaignChart &data)
{
    auto *line = new QLineSeries;
    // value() gives defaults where an index is missing: a chart without series becomes an unnamed
    // line, and a week beyond the end of the values is drawn as 0.
    line->setName(data.series.value(0).name);
    for (int w = 0; w < data.weeks.size(); ++w)
        line->append(msecsOf(data.weeks[w]), data.series.value(0).values.value(w));
    line->setPen(QPen(lookOf(0).colour, 2.5));
    // A single week makes no line segment, so without visible points nothing would be drawn for
    // it.
    line->setPointsVisible(true);
    return line;
}

QLineSeries *paceLine(const CampaignPace &pace)
{
    auto *line = new QLineSeries;
    line->setName(QStringLiteral("Нужно в неделю для выполнения плана"));
    // Two points of equal height make a level line from the first day of the pace to its last.
    line->append(msecsOf(pace.from), pace.perWeek);
    line->append(msecsOf(pace.to), pace.perWeek);
    line->setPen(QPen(QColor(200, 110, 20), 2.5, Qt::DashLine));
    return line;
}

QDateTimeAxis *weeksAxis(const CampaignChart &data)
{
    QList<QDate> days = data.weeks;
    if (data.pace)
        days << data.pace->from << data.pace->to;
    // minmax_element returns the end of an empty list, which must not be dereferenced, so a chart
    // with neither weeks nor pace is drawn around today.
    if (days.isEmpty())
        days << QDate::currentDate();
    const auto [first, last] = std::minmax_element(days.begin(), days.end());
    auto *axis = new QDateTimeAxis;
    axis->setTitleText(data.categoryAxis);
    axis->setFormat(QStringLiteral("dd.MM.yy"));
    // The axis spans at least seven days: a single week of 2 March gives 2 to 9 March instead of a
    // range without width.
    axis->setRange(first->startOfDay(), std::max(*last, first->addDays(7)).startOfDay());
    // One tick per week, kept between 2 and 10. From first to last, 28 days give 28 / 7 + 1 = 5
    // ticks, 0 days give 1, raised to 2, and 140 days give 21, cut to 10.
    axis->setTickCount(std::clamp(int(first->daysTo(*last) / 7) + 1, 2, 10));
    return axis;
}

void addWeeks(QChart *chart, const CampaignChart &data, std::shared_ptr<QList<QStringList>> tips)
{
    QList<QLineSeries *> lines{weeklyLine(data)};
    tips->append(data.series.value(0).tips);
    if (data.pace) {
        lines << paceLine(*data.pace);
        // The pace line has two points, and hovering looks for the text of the nearer one, so the
        // same text is stored for both ends.
        tips->append({data.pace->tip, data.pace->tip});
    }
    QDateTimeAxis *weeks = weeksAxis(data);
    QValueAxis *counts = countAxis(data.valueAxis, largestValue(data));
    chart->addAxis(weeks, Qt::AlignBottom);
    chart->addAxis(counts, Qt::AlignLeft);
    for (QLineSeries *line : lines) {
        chart->addSeries(line);
        line->attachAxis(weeks);
        line->attachAxis(counts);
    }
}

std::unique_ptr<QChart> createChart(const CampaignChart &data, std::shared_ptr<QList<QStringList>> tips)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(titleText(data));
    // Without animation the chart has its final shape at once, which matters when it is painted
    // right after being laid out.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(Qt::white);
    chart->legend()->setAlignment(Qt::AlignBottom);
    if (data.kind == CampaignChartKind::Weekly)
        addWeeks(chart.get(), data, tips);
    else
        addBars(chart.get(), data, tips);
    return chart;
}

// The scene answers the tooltip event with the tooltip of the item under the cursor, hiding any
// other: the hovered value's text becomes the chart's own tooltip, and shows at once.
void showTip(QChart *chart, const QString &text)
{
    chart->setToolTip(text);
    QToolTip::showText(QCursor::pos(), text);
}

// Hovering shows the value's text: a bar's by its set and index, a point's by its nearest x.
void connectTips(QChart *chart, const std::shared_ptr<QList<QStringList>> &tips)
{
    // The counters follow the order in which addBars and addWeeks appended the tips. Each handler
    // copies its number when it is connected and shares ownership of the list, so the texts live
    // as long as the connections.
    int set = 0, line = 0;
    for (QAbstractSeries *series : chart->series()) {
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series)) {
            for (QBarSet *barSet : bars->barSets())
                QObject::connect(barSet, &QBarSet::hovered, barSet, [chart, tips, s = set++](bool on, int index) {
                    // A missing text comes back empty, and an empty tooltip hides the one shown
                    // before.
                    showTip(chart, on ? tips->value(s).value(index) : QString());
                });
        } else if (auto *xy = qobject_cast<QLineSeries *>(series)) {
            QObject::connect(
                xy, &QLineSeries::hovered, xy, [chart, tips, xy, l = line++](const QPointF &point, bool on) {
                    if (!on) {
                        showTip(chart, {});
                        return;
                    }
                    const QList<QPointF> points = xy->points();
                    // The cursor may be anywhere along the line, so the reported point need not be
                    // one of the data. With points at x 10 and 20, hovering at 14 compares 4 with
                    // 6 and takes the first.
                    const auto nearest =
                        std::min_element(points.begin(), points.end(), [&](const QPointF &a, const QPointF &b) {
                            return std::abs(a.x() - point.x()) < std::abs(b.x() - point.x());
                        });
                    showTip(chart, tips->value(l).value(int(nearest - points.begin())));
                });
        }
    }
}

// A chart laid out at its size in a scene of its own, ready to paint.
class LaidOutChart {
public:
    explicit LaidOutChart(const CampaignChart &data) : m_size(layoutSize(data))
    {
        // Nobody hovers over a painted chart, so its tips go into a list that is dropped.
        std::unique_ptr<QChart> chart = createChart(data, std::make_shared<QList<QStringList>>());
        QChart *laidOut = chart.get();
        // The scene owns the chart from here on; the plain pointer is only for the layout steps
        // that follow.
        m_scene.addItem(chart.release());
        laidOut->resize(m_size);
        laidOut->layout()->activate();
        // Layout work still waiting as posted events is delivered now, because Paint may follow
        // before the event loop runs again.
        QCoreApplication::sendPostedEvents();
    }

    void Paint(QPainter &painter, const QRectF &target)
    {
        // The smaller of the two scales is used for both directions, so a tall bar chart shrinks
        // to fit a page without being distorted.
        m_scene.render(&painter, target, QRectF(QPointF(0, 0), m_size), Qt::KeepAspectRatio);
    }

private:
    QSize m_size;
    QGraphicsScene m_scene;
};

// The charts' places in the picture: one chart fills it, more sit two in a row, each row as high
// as its highest chart.
QList<QRect> gridPlaces(const QList<CampaignChart> &charts)
{
    // Charts of heights 680, 1160 and 680 give a first row 1160 high and place the third at (0,
    // 1160), a picture of 2200 by 1840. The bound in the loops covers a last row with a single
    // chart.
    const int columns = charts.size() > 1 ? 2 : 1;
    QList<QRect> places;
    int top = 0;
    for (int first = 0; first < charts.size(); first += columns) {
        int height = 0;
        for (int i = first; i < std::min<int>(first + columns, int(charts.size())); ++i)
            height = std::max(height, layoutSize(charts[i]).height());
        for (int i = first; i < std::min<int>(first + columns, int(charts.size())); ++i)
            places << QRect(QPoint((i - first) * layoutSize(charts[i]).width(), top), layoutSize(charts[i]));
        top += height;
    }
    return places;
}

QSize gridSize(const QList<CampaignChart> &charts)
{
    // Starting from one pixel keeps the size valid for an empty list, since an image of no size
    // cannot be painted on.
    QRect all(0, 0, 1, 1);
    for (const QRect &place : gridPlaces(charts))
        all = all.united(place);
    return all.size();
}

void paintGrid(const QList<CampaignChart> &charts, QPainter &painter)
{
    // A chart lower than its neighbour leaves part of its row uncovered, which would otherwise
    // stay unpainted in an SVG.
    painter.fillRect(QRect(QPoint(0, 0), gridSize(charts)), Qt::white);
    const QList<QRect> places = gridPlaces(charts);
    for (int i = 0; i < charts.size(); ++i)
        LaidOutChart(charts[i]).Paint(painter, places[i]);
}

void startPainting(QPainter &painter, QPaintDevice &device)
{
    if (!painter.begin(&device))
        throw std::runtime_error("Не удалось начать рисование графика");
}

// The picture is encoded in memory: libpng writing to a file that fills up only complains on the
// console, and the device tells the failed write itself.
void writePng(const QList<CampaignChart> &charts, QIODevice &device)
{
    QImage image(gridSize(charts), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter;
    startPainting(painter, image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(charts, painter);
    painter.end();
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    if (!image.save(&encoded, "PNG"))
        throw std::runtime_error("Не удалось составить рисунок PNG");
    device.write(encoded.data());
}

void writeSvg(const QList<CampaignChart> &charts, QIODevice &device)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(gridSize(charts));
    svg.setViewBox(QRect(QPoint(0, 0), svg.size()));
    svg.setTitle(charts.size() == 1 ? charts[0].title : QStringLiteral("Ход диспансеризации"));
    QPainter painter;
    startPainting(painter, svg);
    paintGrid(charts, painter);
    if (!painter.end())
        throw std::runtime_error("Не удалось закончить рисунок SVG");
}

void writePdf(const QList<CampaignChart> &charts, QIODevice &device)
{
    QPdfWriter pdf(&device);
    pdf.setTitle(charts.size() == 1 ? charts[0].title : QStringLiteral("Ход диспансеризации"));
    pdf.setCreator(QStringLiteral("Зорива"));
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                  QPageLayout::Millimeter));
    PaintCampaignPages(charts, pdf);
}

using Writer = void (*)(const QList<CampaignChart> &, QIODevice &);

// Both the list of offered extensions and the choice of writer come from this table, so a format
// added here appears in the export menus by itself. The extensions are lower case, as the lookup
// expects; the error text in WriteCampaignCharts names the formats separately.
const QList<std::pair<QString, Writer>> &writers()
{
    static const QList<std::pair<QString, Writer>> all{
        {QStringLiteral("png"), writePng}, {QStringLiteral("svg"), writeSvg}, {QStringLiteral("pdf"), writePdf}};
    return all;
}

} // namespace

QChartView *CreateCampaignChartView(const CampaignChart &chart, QWidget *parent)
{
    const auto tips = std::make_shared<QList<QStringList>>();
    // The view takes ownership of the chart. createChart has filled the tips by the time they are
    // connected below.
    auto *view = new QChartView(createChart(chart, tips).release(), parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setObjectName(QStringLiteral("chart_") + chart.name);
    if (layoutSize(chart).height() > ChartHeight) // the page scrolls it rather than cut its names
        view->setMinimumHeight(layoutSize(chart).height());
    connectTips(view->chart(), tips);
    return view;
}

const QStringList &CampaignFileExtensions()
{
    static const QStringList extensions = [] {
        QStringList all;
        for (const auto &[extension, writer] : writers())
            all << extension;
        return all;
    }();
    return extensions;
}

void WriteCampaignCharts(const QList<CampaignChart> &charts, const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    const auto writer =
        std::find_if(writers().begin(), writers().end(), [&](const auto &w) { return w.first == extension; });
    if (writer == writers().end())
        throw std::runtime_error(QStringLiteral("Графики записываются в файлы PNG, SVG или PDF, а не «%1»")
                                     .arg(QDir::toNativeSeparators(path))
                                     .toStdString());
    // Each writer paints into the program's own device: a writer that opens the file itself says
    // nothing of a failed write, and one that cannot open it only complains on the console.
    ReplacementFile file(path);
    if (!file.Device().isOpen())
        throw std::runtime_error(FileNotWrittenText(path, file.FailureReason()).toStdString());
    try {
        writer->second(charts, file.Device());
    } catch (const std::runtime_error &error) {
        const QString reason = QStringLiteral("графики не нарисованы (%1)").arg(QString::fromUtf8(error.what()));
        throw std::runtime_error(FileNotWrittenText(path, reason).toStdString());
    }
    if (!file.Commit())
        throw std::runtime_error(FileNotWrittenText(path, file.FailureReason()).toStdString());
}

void PaintCampaignPages(const QList<CampaignChart> &charts, QPagedPaintDevice &device)
{
    QPainter painter;
    startPainting(painter, device);
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));
    for (int i = 0; i < charts.size(); ++i) {
        if (i > 0 && !device.newPage())
            throw std::runtime_error("Не удалось начать новую страницу");
        LaidOutChart(charts[i]).Paint(painter, page);
    }
    if (!painter.end())
        throw std::runtime_error("Не удалось закончить рисование графиков");
}
