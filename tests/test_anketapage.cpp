// The questionnaire page driven with the mouse: clicks, check boxes, the frequency menu, the sight
// coupling, and what the page reads from and writes to the stored string.
#include "records/widgets/anketapage.h"

#include <QMenu>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// One character stands for one tree line, top to bottom: Н is a no, and a dash marks a heading or
// composite line that takes no answer itself, such as 1, 3 or 25.
const QString Unanswered = QStringLiteral("-Н-ННННН-НННН-НННННННННН-НННННН-НННН-НННННННННННННН-ННННН");
// This line holds a frequency instead of a yes or no, so the yes/no comparison has to step over
// it.
constexpr int FrequencyPosition = 55;

// The unanswered string with the given characters at the given positions, counted from 1.
QString Marked(std::initializer_list<std::pair<int, QChar>> marks)
{
    QString text = Unanswered;
    // Positions count from 1 and string indices from 0: {2, Д} changes text[1].
    for (const auto &[position, mark] : marks)
        text[position - 1] = mark;
    return text;
}

} // namespace

// One page serves the whole run, so a test relies on init() for a clean start, not on a new
// widget. Input goes in as mouse events, and results are read both from the cells and from
// EncodeAnketa().
class TestAnketaPage : public QObject {
    Q_OBJECT

    AnketaPage m_page;

    // The tree and the menu are found by object name; renaming them in the page makes these
    // lookups return null.
    QTreeWidget *tree() const { return m_page.findChild<QTreeWidget *>("vstAnketa"); }
    QMenu *menu() const { return m_page.findChild<QMenu *>("pmAnketa"); }

    // Walks the tree with a parent before its children, which is the order of the encoded string.
    // There is no bound check: a position past the last line gives a null item.
    QTreeWidgetItem *item(int position) const
    {
        QTreeWidgetItemIterator it(tree());
        for (int line = 1; line < position; ++line)
            ++it;
        return *it;
    }

    // Scrolling has to come first, because visualRect() is in viewport coordinates and a line
    // outside the window would give a point that cannot be clicked.
    QRect cell(int position, int column) const
    {
        tree()->scrollToItem(item(position));
        return tree()->visualRect(tree()->indexFromItem(item(position), column));
    }

    // Column 1 holds the answer text, so its centre is clear of the check box in column 0.
    void clickLine(int position)
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, cell(position, 1).center());
    }

    void clickBox(int position)
    {
        // The box is painted, not a widget, so the style is asked where it puts the indicator in
        // this cell. The feature flags make it lay the cell out with a box beside the text.
        QStyleOptionViewItem option;
        option.initFrom(tree());
        option.rect = cell(position, 0);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QRect box = tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, box.center());
    }

    // The menu must open without blocking, as the next statements run while it is shown. The entry
    // is clicked at its own place in the menu, which has to close it again.
    void chooseFrequency(const QString &actionName)
    {
        clickLine(FrequencyPosition);
        QVERIFY(menu()->isVisible());
        QAction *action = menu()->findChild<QAction *>(actionName);
        QTest::mouseClick(menu(), Qt::LeftButton, {}, menu()->actionGeometry(action).center());
        QVERIFY(!menu()->isVisible());
    }

    // The boxes and the answer cells say what the string says.
    void verifyTreeShows(const QString &encoded)
    {
        QCOMPARE(m_page.EncodeAnketa(), encoded);
        for (int position = 1; position <= encoded.size(); ++position) {
            // A dash has no answer to compare, and the frequency line shows a word that the
            // frequency tests check themselves.
            if (position != FrequencyPosition && encoded[position - 1] != u'-') {
                const bool yes = encoded[position - 1] == u'Д';
                QCOMPARE(item(position)->checkState(0), yes ? Qt::Checked : Qt::Unchecked);
                QCOMPARE(item(position)->text(1), yes ? "Да" : "Нет");
            }
        }
    }

private slots:
    void initTestCase()
    {
        // Clicks need a window that is laid out and exposed, hence the wait before the first test.
        m_page.resize(890, 500);
        m_page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_page));
    }

    // Qt Test calls this before each test function and each data row, so answers do not leak from
    // one row into the next.
    void init() { m_page.Reinitialize(); }

    void showingExpandsEveryLine()
    {
        // Collapsing first means the expanded state can only come from showing the page again.
        tree()->collapseAll();
        m_page.hide();
        m_page.show();
        for (QTreeWidgetItemIterator it(tree(), QTreeWidgetItemIterator::HasChildren); *it; ++it)
            QVERIFY((*it)->isExpanded());
    }

    void clicks_data()
    {
        QTest::addColumn<QStringList>("steps"); // "line N": a click beside the box; "box N": on it
        QTest::addColumn<QString>("encoded");

        const QString sight = Marked({{23, u'Д'}});
        const QString sightAndGlaucoma = Marked({{23, u'Д'}, {24, u'Д'}});
        QTest::newRow("line") << QStringList{"line 2"} << Marked({{2, u'Д'}});
        QTest::newRow("line twice") << QStringList{"line 2", "line 2"} << Unanswered;
        QTest::newRow("box") << QStringList{"box 57"} << Marked({{57, u'Д'}});
        QTest::newRow("box then line") << QStringList{"box 2", "line 2"} << Unanswered;
        QTest::newRow("headings") << QStringList{"line 1", "line 37", "line 52"} << Unanswered;
        QTest::newRow("composite lines") << QStringList{"line 3", "line 9", "line 25"} << Unanswered;
        QTest::newRow("glaucoma line checks sight") << QStringList{"line 24"} << sightAndGlaucoma;
        QTest::newRow("glaucoma box checks sight") << QStringList{"box 24"} << sightAndGlaucoma;
        // The click on 24 has already checked 23, so the click on 23 unchecks it and takes 24 with
        // it.
        QTest::newRow("sight line unchecks glaucoma") << QStringList{"box 24", "line 23"} << Unanswered;
        QTest::newRow("sight box unchecks glaucoma") << QStringList{"line 24", "box 23"} << Unanswered;
        QTest::newRow("glaucoma off keeps sight") << QStringList{"line 24", "box 24"} << sight;
        QTest::newRow("sight alone") << QStringList{"box 23"} << sight;
    }
    void clicks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, encoded);

        for (const QString &step : steps) {
            // The number is the text after the first space: "box 24" gives 24.
            const int position = step.section(' ', 1).toInt();
            step.startsWith("box") ? clickBox(position) : clickLine(position);
        }
        verifyTreeShows(encoded);
    }

    void frequencyMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("highlighted");

        QTest::newRow("never") << "Onemenuitem1"
                               << "Никогда" << false;
        QTest::newRow("rarely") << "forrightclickselection1"
                                << "Крайне редко" << true;
        QTest::newRow("episodically") << "withpopupmenu1"
                                      << "Эпизодически" << true;
        QTest::newRow("regularly") << "N8"
                                   << "Регулярно" << true;
    }
    void frequencyMenu()
    {
        QFETCH(QString, action);
        QFETCH(QString, shown);
        QFETCH(bool, highlighted);

        chooseFrequency(action);
        const QTreeWidgetItem *line = item(FrequencyPosition);
        QCOMPARE(line->text(1), shown);
        QCOMPARE(line->background(1).color() == QColor(255, 205, 150), highlighted);
        // The stored letter is the first one of the shown word: "Эпизодически" puts Э at 55, while
        // "Никогда" gives Н and so equals the unanswered string.
        verifyTreeShows(Marked({{FrequencyPosition, shown[0]}}));
    }

    void decodeThenEncode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("frequency");

        QTest::newRow("empty") << QString() << Unanswered << "Никогда";
        QTest::newRow("Д at 2") << Marked({{2, u'Д'}}) << Marked({{2, u'Д'}}) << "Никогда";
        QTest::newRow("Э at 55") << Marked({{55, u'Э'}}) << Marked({{55, u'Э'}}) << "Эпизодически";
        // A composite line takes no answer, so the Д stored at 3 is encoded as a dash again.
        QTest::newRow("Д on a composite line") << Marked({{3, u'Д'}}) << Unanswered << "Никогда";
        QTest::newRow("sight without glaucoma") << Marked({{23, u'Д'}}) << Marked({{23, u'Д'}}) << "Никогда";
    }
    void decodeThenEncode()
    {
        QFETCH(QString, stored);
        QFETCH(QString, encoded);
        QFETCH(QString, frequency);

        m_page.DecodeAnketa(stored);
        verifyTreeShows(encoded);
        QCOMPARE(item(FrequencyPosition)->text(1), frequency);
    }

    void reinitializeForgetsAnswers()
    {
        clickBox(2);
        chooseFrequency("N8");
        m_page.Reinitialize();
        verifyTreeShows(Unanswered);
        // A reset leaves "Нет" in this cell, whereas decoding the same Н writes "Никогда"; the
        // encoded letter is Н either way.
        QCOMPARE(item(FrequencyPosition)->text(1), "Нет");
    }
};

QTEST_MAIN(TestAnketaPage)
#include "test_anketapage.moc"
