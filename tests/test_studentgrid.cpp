// The grid of the student list: row tints, sorting by title clicks and arrow keys, the full text
// of a cell, column widths in pixels that keep headings and fitting values whole, selection
// helpers and the keys that must not search.
#include "gridtexts.h"
#include "records/studentlist.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <algorithm>

namespace {

// Cells go in row after row with no mark at a row's end, so each list in rows needs one cell for
// each of the twelve columns named here; a shorter one would shift the cells after it.
ResultTable listTable(const QList<QStringList> &rows)
{
    ResultTable::Builder builder(
        {"Id", "SchetCMO", "Fam", "Im", "Ot", "Dr", "Sex", "SPSer", "SPNum", "SPComp", "GrZdor", "VTPom"});
    for (const QStringList &row : rows)
        for (const QString &cell : row) {
            // The named array keeps the bytes alive while addCell reads them through a bare
            // pointer. The size is counted in bytes, not letters: "ДА" gives 4.
            const QByteArray utf8 = cell.toUtf8();
            builder.addCell(utf8.constData(), int(utf8.size()), false);
        }
    return builder.take();
}

// A list row with the cells the grid looks at; the others are blank.
QStringList student(int id, const QString &fam, const QString &schet = {}, const QString &vtPom = {})
{
    // One empty string per heading, so the indexed writes below need at least 12 headings. A cell
    // left at its default goes into the table as empty text, not as "НЕТ".
    QStringList row(StudentListHeaders().size());
    row[0] = QString::number(id);
    row[1] = schet;
    row[2] = fam;
    row[11] = vtPom;
    return row;
}

// A list row with every cell filled.
QStringList fullRow(int id, const QString &fam, const QString &policy)
{
    return {QString::number(id), "ДА", fam, "ЯН", "ЛЕВ", "2006-12-11", "М", "", policy, "МАКС-М", "I", "НЕТ"};
}

// A surname as long as the form takes, a long patronymic and a policy of 16 digits.
const QStringList kLongRow{"100000",
                           "НЕТ",
                           "КОНСТАНТИНОПОЛЬСКАЯ-ЩЕДРИНА",
                           "ВЛАДИСЛАВА",
                           "АЛЕКСАНДРОВНА",
                           "2006-12-11",
                           "Ж",
                           "ЗО",
                           "1234567890123456",
                           "РЕСО-МЕД",
                           "III",
                           "НЕТ"};

// Scrambled so that neither the IDs as text nor the surnames byte by byte come out in order.
const QList<QStringList> kSortRows{student(10, "Ежов"),     student(9, "Ёлкин"),    student(2, "абрамов"),
                                   student(100, "Яковлев"), student(33, "Елисеев"), student(5, "Жуков")};

// The model is declared before the grid because the grid's initializer takes its address, and
// members are destroyed in reverse, so the grid goes while its model still exists.
struct ShownGrid {
    StudentListModel model;
    StudentGrid grid{&model};

    explicit ShownGrid(const QList<QStringList> &rows)
    {
        // The table is set before the grid is shown, and the wait matters because tests read
        // header positions, column widths and pixels, which settle only once the window is laid
        // out and exposed.
        model.SetTable(listTable(rows));
        grid.resize(900, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    // IDs from top to bottom as the model orders them. Sorting happens in the model itself, so
    // this list shows the order on screen without asking the view.
    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids << model.IdAt(row);
        return ids;
    }

    // A point in the coordinates of the header's viewport, with horizontal scrolling already
    // counted in: a section that starts at 100 and is 60 wide gives x = 130.
    QPoint titleCentre(int column) const
    {
        const QHeaderView *header = grid.horizontalHeader();
        return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
    }

    void clickTitle(int column)
    {
        // An item view takes its mouse input through its viewport, so the click goes there and not
        // to the header widget.
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, titleCentre(column));
    }

    void setViewportWidth(int width)
    {
        // The grid is wider than its viewport by its frame and whatever else stands beside the
        // rows. Adding that difference gives the outer size: with 900 outside and 880 inside, a
        // viewport of 1340 needs 1360.
        grid.resize(width + grid.width() - grid.viewport()->width(), 400);
        QCOMPARE(grid.viewport()->width(), width);
    }

    // Compared with the viewport's width to prove that the columns fill it to the pixel, with
    // neither a gap nor an overflow.
    int widthsSum() const
    {
        int sum = 0;
        for (int column = 0; column < model.columnCount(); ++column)
            sum += grid.columnWidth(column);
        return sum;
    }

    // Drags a column's right edge by the mouse, as the user widens a column.
    void dragRightEdge(int column, int by)
    {
        QWidget *titles = grid.horizontalHeader()->viewport();
        const QHeaderView *header = grid.horizontalHeader();
        // The last pixel inside the section, hence the -1: close enough to the border for the
        // header to start a resize instead of a title click.
        const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                          header->height() / 2);
        QTest::mousePress(titles, Qt::LeftButton, {}, edge);
        // The move names no button as its cause but the left one as held. QHeaderView takes a move
        // with no button held as the end of the drag, and the column would keep its width.
        QMouseEvent move(QEvent::MouseMove, edge + QPoint(by, 0), titles->mapToGlobal(edge + QPoint(by, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(titles, &move);
        QTest::mouseRelease(titles, Qt::LeftButton, {}, edge + QPoint(by, 0));
    }

    // Grid rows count from 1 and model rows from 0, hence the -1. A row without a tint gives an
    // empty string, and a tinted one its colour as lower-case "#rrggbb", the form the expected
    // lists use.
    QString tintName(int gridRow) const
    {
        const QVariant tint = model.index(gridRow - 1, 0).data(Qt::BackgroundRole);
        return tint.isValid() ? tint.value<QBrush>().color().name() : QString();
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot with the same name plus _data runs first and
// fills the table, and the test then runs once for each of its rows.
class TestStudentGrid : public QObject {
    Q_OBJECT

private slots:
    void tints_data()
    {
        QTest::addColumn<bool>("zebra");
        QTest::addColumn<bool>("vtPom");
        QTest::addColumn<bool>("noSchet");
        QTest::addColumn<QStringList>("tints"); // of grid rows 1 to 4
        // Row 1: invoiced, no high-tech care; 2: not invoiced, high-tech; 3: invoice empty; 4: both "ДА".
        QTest::newRow("none") << false << false << false << QStringList{"", "", "", ""};
        QTest::newRow("no invoice") << false << false << true << QStringList{"", "#fa9696", "#fa9696", ""};
        QTest::newRow("high tech") << false << true << false << QStringList{"", "#fff0cd", "", "#fff0cd"};
        // Row 2 meets both conditions and takes the high-tech colour; row 3 meets only the invoice
        // one and keeps the other colour. That pair fixes the precedence.
        QTest::newRow("high tech before no invoice")
            << false << true << true << QStringList{"", "#fff0cd", "#fa9696", "#fff0cd"};
        QTest::newRow("zebra alone") << true << false << false << QStringList{"", "#f0f0f0", "", "#f0f0f0"};
        QTest::newRow("zebra hides the others") << true << true << true << QStringList{"", "#f0f0f0", "", "#f0f0f0"};
    }
    void tints()
    {
        QFETCH(bool, zebra);
        QFETCH(bool, vtPom);
        QFETCH(bool, noSchet);
        QFETCH(QStringList, tints);

        ShownGrid g({student(1, "А", "ДА", "НЕТ"), student(2, "Б", "НЕТ", "ДА"), student(3, "В", "", "НЕТ"),
                     student(4, "Г", "ДА", "ДА")});
        // All three switches are bool, so a swapped pair would still compile; the order is zebra,
        // high-tech care, no invoice.
        g.model.SetTints(zebra, vtPom, noSchet);
        QStringList shown;
        for (int row = 1; row <= 4; ++row)
            shown << g.tintName(row);
        QCOMPARE(shown, tints);
    }

    void selectedRowIsSilverOverAnyTint()
    {
        ShownGrid g({student(1, "А"), student(2, "Б"), student(3, "В"), student(4, "Г")});
        // Zebra tints the even rows, so rows 2 and 4 both start as #f0f0f0. Row 2 is selected and
        // must turn silver; row 4 is the control that keeps its tint.
        g.model.SetTints(true, true, true);
        g.grid.SelectRow(2);
        const QImage image = g.grid.viewport()->grab().toImage();
        auto background = [&](int gridRow) {
            // Column 1 is blank for these students, so the pixel near the cell's right edge, at
            // mid-height, shows background and no part of a letter.
            const QRect cell = g.grid.visualRect(g.model.index(gridRow - 1, 1));
            return image.pixelColor(cell.right() - 3, cell.center().y()).name();
        };
        QCOMPARE(background(2), QString("#c0c0c0"));
        QCOMPARE(background(4), QString("#f0f0f0"));
    }

    void titleClickSortsAscendingThenDescendingKeepingStudent_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<qint64>>("ascending");
        // Sorted as text the IDs would come out as 10, 100, 2, 33, 5, 9. By raw character codes
        // the surnames would give 9, 10, 33, 5, 100, 2, as Ё comes before the other capitals and
        // the small а after them.
        QTest::newRow("ID by number") << 0 << QList<qint64>{2, 5, 9, 10, 33, 100};
        // Case-insensitive, Ё after every Е.
        QTest::newRow("surname alphabetical") << 2 << QList<qint64>{2, 10, 33, 9, 5, 100};
    }
    void titleClickSortsAscendingThenDescendingKeepingStudent()
    {
        QFETCH(int, column);
        QFETCH(QList<qint64>, ascending);

        ShownGrid g(kSortRows);
        g.grid.SelectId(9);
        g.clickTitle(column);
        QCOMPARE(g.shownIds(), ascending);
        QCOMPARE(g.grid.SelectedId(), qint64(9));

        g.clickTitle(column);
        // No two rows share an ID or a surname, so descending is the exact reverse of ascending
        // and ties need no rule.
        QList<qint64> descending(ascending.rbegin(), ascending.rend());
        QCOMPARE(g.shownIds(), descending);
        QCOMPARE(g.grid.SelectedId(), qint64(9));

        // A reload keeps the order and the student, wherever the new table puts him.
        const int row = g.grid.SelectedRow();
        QList<QStringList> reloaded = kSortRows;
        // The reloaded table starts with ID 2 and ends with ID 9, so that student moves from
        // second place to last in query order. Keeping a row number from the query would now point
        // to someone else.
        std::rotate(reloaded.begin(), reloaded.begin() + 2, reloaded.end());
        g.model.SetTable(listTable(reloaded));
        QCOMPARE(g.shownIds(), descending);
        QCOMPARE(g.grid.horizontalHeader()->sortIndicatorSection(), column);
        QCOMPARE(g.grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(g.grid.SelectedId(), qint64(9));

        // A student no longer listed leaves the selection on his row.
        reloaded.removeIf([](const QStringList &r) { return r[0] == "9"; });
        // Sorted by ID descending, 9 stood on row 4 of 100, 33, 10, 9, 5, 2. Without him row 4
        // holds 5, and the selection must stay there.
        g.model.SetTable(listTable(reloaded));
        descending.removeOne(9);
        QCOMPARE(g.shownIds(), descending);
        QCOMPARE(g.grid.SelectedRow(), row);
    }

    void arrowKeysSortByNeighbourColumnAscending()
    {
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int column;
        };
        // The steps share one grid, so each expected column depends on the step before it. There
        // are 12 columns, so Left from 0 gives 11 and Right from 11 gives 0.
        const Step steps[] = {
            {Qt::Key_Left, {}, 11}, // before any sort: the last column
            {Qt::Key_Right, {}, 0}, // wraps around
            {Qt::Key_Right, {}, 1},
            {Qt::Key_Right, Qt::ShiftModifier, 1}, // a modifier leaves the order alone
            {Qt::Key_Left, Qt::ControlModifier, 1},
            {Qt::Key_Left, Qt::AltModifier, 1},
            {Qt::Key_Left, {}, 0},
            {Qt::Key_Left, {}, 11},
        };
        ShownGrid g(kSortRows);
        // The header's indicator is checked along with the model, since a sort started by a key
        // must also move the mark the user sees.
        auto check = [&](int column) {
            QCOMPARE(g.model.SortColumn(), column);
            QCOMPARE(g.model.SortOrder(), Qt::AscendingOrder);
            QCOMPARE(g.grid.horizontalHeader()->sortIndicatorSection(), column);
        };
        for (const Step &step : steps) {
            QTest::keyClick(&g.grid, step.key, step.modifiers);
            check(step.column);
        }

        // Two clicks leave column 5 descending, so the next check proves that an arrow key starts
        // its column ascending and doesn't carry the old direction over.
        g.clickTitle(5);
        g.clickTitle(5);
        QTest::keyClick(&g.grid, Qt::Key_Right);
        check(6);

        g.model.SetTable(listTable(kSortRows)); // a reload keeps the sort to step from
        QTest::keyClick(&g.grid, Qt::Key_Right);
        check(7);

        // The first grid is sorted by now, so Right as the very first key needs a new one.
        ShownGrid fresh(kSortRows);
        QTest::keyClick(&fresh.grid, Qt::Key_Right); // before any sort: the first column
        QCOMPARE(fresh.model.SortColumn(), 0);
        QCOMPARE(fresh.shownIds(), (QList<qint64>{2, 5, 9, 10, 33, 100}));
    }

    void selectionHelpers_data()
    {
        // In query order the IDs are 10, 9, 2, 100, 33, 5, which puts 33 on row 5; by surname they
        // are 2, 10, 33, 9, 5, 100, which puts it on row 3. An absent ID falls to the last row,
        // and row numbers are held within 1 to 6.
        QTest::addColumn<int>("sortColumn"); // -1: query order
        QTest::addColumn<qint64>("selectId"); // 0: select by row instead
        QTest::addColumn<int>("selectRow");
        QTest::addColumn<int>("row");
        QTest::addColumn<qint64>("id");
        QTest::newRow("ID present") << -1 << qint64(33) << 0 << 5 << qint64(33);
        QTest::newRow("ID absent: last row") << -1 << qint64(777) << 0 << 6 << qint64(5);
        QTest::newRow("ID absent, sorted: last row shown") << 2 << qint64(777) << 0 << 6 << qint64(100);
        QTest::newRow("ID present, sorted") << 2 << qint64(33) << 0 << 3 << qint64(33);
        QTest::newRow("row") << -1 << qint64(0) << 3 << 3 << qint64(2);
        QTest::newRow("row below 1") << -1 << qint64(0) << -4 << 1 << qint64(10);
        QTest::newRow("row past the end") << -1 << qint64(0) << 99 << 6 << qint64(5);
    }
    void selectionHelpers()
    {
        QFETCH(int, sortColumn);
        QFETCH(qint64, selectId);
        QFETCH(int, selectRow);
        QFETCH(int, row);
        QFETCH(qint64, id);

        ShownGrid g(kSortRows);
        // Sorting comes before selecting, so the expected row is counted in the order shown.
        if (sortColumn >= 0)
            g.clickTitle(sortColumn);
        if (selectId)
            g.grid.SelectId(selectId);
        else
            g.grid.SelectRow(selectRow);
        QCOMPARE(g.grid.SelectedRow(), row);
        QCOMPARE(g.grid.SelectedId(), id);
    }

    void emptyListShowsOneBlankRowWithoutSelection()
    {
        ShownGrid g({});
        // The model reports one row although the table has none. SelectRow(1) must still not
        // select it: row 0 and ID 0 stand for no selection.
        QCOMPARE(g.model.rowCount(), 1);
        g.grid.SelectRow(1);
        QCOMPARE(g.grid.SelectedRow(), 0);
        QCOMPARE(g.grid.SelectedId(), qint64(0));
    }

    void fullTextOnRightClickOrCtrlClick_data()
    {
        QTest::addColumn<bool>("onTitle");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        const QString surname = "Константинопольская-Александровская";
        QTest::newRow("right click on a cell") << false << Qt::RightButton << Qt::KeyboardModifiers() << surname;
        QTest::newRow("ctrl+click on a cell")
            << false << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << surname;
        QTest::newRow("right click on the title") << true << Qt::RightButton << Qt::KeyboardModifiers() << "Фамилия";
        QTest::newRow("ctrl+click on the title")
            << true << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << "Фамилия";
    }
    void fullTextOnRightClickOrCtrlClick()
    {
        QFETCH(bool, onTitle);
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);

        ShownGrid g({student(1, "Ким"), student(2, "Константинопольская-Александровская")});
        // Row 1 is selected while the cell clicks land on row 2, so a click that also selected
        // would show up in the row check below.
        g.grid.SelectRow(1);
        // The tool tip is shared by the whole application, so one left by the previous data row
        // could otherwise pass for this one's.
        QToolTip::hideText();
        if (onTitle)
            QTest::mouseClick(g.grid.horizontalHeader()->viewport(), button, modifiers, g.titleCentre(2));
        else
            QTest::mouseClick(g.grid.viewport(), button, modifiers, g.grid.visualRect(g.model.index(1, 2)).center());
        QCOMPARE(QToolTip::text(), text);
        QCOMPARE(g.grid.SelectedRow(), 1); // showing the text neither selects nor sorts
        QCOMPARE(g.model.SortColumn(), -1);
    }

    void headingsWholeBesideTheSortIndicator()
    {
        ShownGrid g({kLongRow, fullRow(2, "ЮН", "1")});
        g.setViewportWidth(1340);
        const QHeaderView *header = g.grid.horizontalHeader();
        for (int column = 0; column < g.model.columnCount(); ++column) {
            // Only the sorted column carries the indicator, which takes room from its title, so
            // each column is sorted in turn before its heading is measured.
            g.clickTitle(column);
            QCOMPARE(header->sortIndicatorSection(), column);
            QVERIFY2(headingWhole(*header, column), qPrintable(StudentListHeaders()[column]));
        }
    }

    void valuesThatFitAreShownWhole()
    {
        ShownGrid g({fullRow(1, "ЮН", "1"), kLongRow, fullRow(3, "ИЛЬИН", "79")});
        g.setViewportWidth(1340);
        for (int row = 0; row < g.model.rowCount(); ++row)
            for (int column = 0; column < g.model.columnCount(); ++column)
                QVERIFY2(shownWhole(g.grid, g.model.index(row, column)),
                         qPrintable(g.model.index(row, column).data().toString()));
        // Whole texts alone would also pass with columns wider than the grid; the sum rules that
        // out.
        QCOMPARE(g.widthsSum(), 1340);
    }

    // Too narrow for every text: the policy and the names stay whole, the long company is cut.
    void policyAndNamesBeforeTheOtherColumns()
    {
        // A copy of the long row with a company of 28 characters in place of 8. The rest of that
        // row fits whole at this same width in the test above, so the company is what makes the
        // room run short.
        QStringList row = kLongRow;
        row[9] = "ТЕРРИТОРИАЛЬНЫЙ ФОНД ОМС ОБЛ";
        ShownGrid g({row, fullRow(2, "ЮН", "1")});
        g.setViewportWidth(1340);
        for (int column : {2, 3, 4, 8})
            QVERIFY2(shownWhole(g.grid, g.model.index(0, column)), qPrintable(row[column]));
        // Proves that room really is short; if the company fitted too, the checks above would say
        // nothing about which columns come first.
        QVERIFY(!shownWhole(g.grid, g.model.index(0, 9)));
        const QHeaderView *header = g.grid.horizontalHeader();
        for (int column = 0; column < g.model.columnCount(); ++column)
            QVERIFY2(headingWhole(*header, column), qPrintable(StudentListHeaders()[column]));
    }

    void usersWidthStaysUntilTheGridResizes()
    {
        ShownGrid g({kLongRow, fullRow(2, "ЮН", "1")});
        g.setViewportWidth(1340);
        const int fitted = g.grid.columnWidth(7);
        g.dragRightEdge(7, 60);
        QCOMPARE(g.grid.columnWidth(7), fitted + 60);
        // Neither an explicit refit nor a reload with an added row may undo the width the user
        // dragged.
        g.grid.FitColumns();
        g.model.SetTable(listTable({kLongRow, fullRow(2, "ЮН", "1"), fullRow(3, "ИЛЬИН", "79")})); // a reload
        QCOMPARE(g.grid.columnWidth(7), fitted + 60);

        // One pixel of change is enough to count as a resize and drop the user's width.
        g.setViewportWidth(1341);
        // The added pixel may fall to this column or to another, hence the tolerance of 1.
        QVERIFY(qAbs(g.grid.columnWidth(7) - fitted) <= 1);
        QCOMPARE(g.widthsSum(), 1341);
    }

    void spaceAsksForInvoiceSwitchAndTypingDoesNotSearch()
    {
        ShownGrid g(kSortRows);
        // The spy records only signals sent after it is made, so it comes before the keys.
        QSignalSpy spaces(&g.grid, &StudentGrid::spacePressed);
        g.grid.SelectRow(1);
        // By default an item view jumps to the row that matches typed text, which here would be
        // row 2. Space follows at once, so it must give its signal even right after a typed
        // character.
        QTest::keyClicks(&g.grid, "9"); // the ID of row 2
        QTest::keyClick(&g.grid, Qt::Key_Space);
        QCOMPARE(spaces.count(), 1);
        QCOMPARE(g.grid.SelectedRow(), 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestStudentGrid)
#include "test_studentgrid.moc"
