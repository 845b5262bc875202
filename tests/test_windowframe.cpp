// The main window on the clinic's usual screen of 1366×768: it opens centred, is resized and
// maximised as the user likes and reopens so; its pages grow with it and none is clipped; the
// student list shows its headings and the long names and policies whole; the tint items of the
// settings menu show both their check mark and their colour.
#include "app/frmmain.h"
#include "gridtexts.h"
#include "records/widgets/studentgrid.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace {

// The offscreen platform shows one screen of the size clinics have, whatever machine runs the test.
void useClinicScreen()
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZORIVA_SOURCE_DIR "/tests/fixtures/screen-1366x768.json");
}
Q_CONSTRUCTOR_FUNCTION(useClinicScreen)

constexpr int SurnameColumn = 2;
constexpr int PolicyColumn = 8;

// What a maximised window's pages get on that screen under a title bar and a taskbar.
const QSize MaximisedAt1366(1366, 768 - 40 - 30);

const QString LongSurname = QStringLiteral("КОНСТАНТИНОПОЛЬСКАЯ-ЩЕДРИНА");
const QString LongPolicy = QStringLiteral("1234567890123456");

struct ShownWindow : WindowFixture {
    explicit ShownWindow(const QString &folder) : WindowFixture(folder)
    {
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
    }

    StudentGrid *grid() const { return find<StudentGrid>("dgPatients"); }

    // The grid's row of the student with this surname.
    int rowOf(const QString &surname) const
    {
        const QAbstractItemModel *model = grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, SurnameColumn).data().toString() == surname)
                return row;
        return -1;
    }

    // The page in front as the user reaches it: the list while browsing, a settings page alone,
    // a page of the form while a student is open.
    void showPage(int page)
    {
        const bool form = page != piList && page != piMO && page != piOptions && page != piConnection;
        frm->ShowPage(form ? piVrach1 : page, page == piList);
        frm->Pages()->setCurrentIndex(page);
    }
};

// Panels and group boxes lay out the page; what a control holds inside (a date edit's button, a
// view's scrolled rows) is its own affair.
bool isPanel(const QWidget *widget)
{
    if (qobject_cast<const QGroupBox *>(widget))
        return true;
    if (qobject_cast<const QAbstractScrollArea *>(widget) || qobject_cast<const QLabel *>(widget))
        return false;
    return qobject_cast<const QFrame *>(widget) || widget->metaObject() == &QWidget::staticMetaObject;
}

bool insideControl(const QWidget *widget, const QWidget *page)
{
    for (const QWidget *up = widget->parentWidget(); up && up != page; up = up->parentWidget())
        if (!isPanel(up))
            return true;
    return false;
}

} // namespace

class TestWindowFrame : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_settings;
    int m_case = 0;

    QString programFolder() { return testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case))); }

    // A clinic's day: a hundred students of the МО, one with a surname as long as the form takes
    // and a policy of the new kind, 16 digits.
    QString folderWithStudents()
    {
        const QString folder = programFolder();
        WindowFixture first(folder);
        first.chooseFirstMO();
        static const QStringList surnames{"ИВАНОВ", "ЛЁВИН", "КОЛЕСНИКОВА", "ЩЕРБАКОВ", "ЮДИН"};
        for (int i = 0; i < 100; ++i) {
            TSQLPatients student;
            student.Fam = i == 57 ? LongSurname : surnames[i % surnames.size()];
            student.Im = QStringLiteral("АЛЕКСАНДРА");
            student.Ot = QStringLiteral("КОНСТАНТИНОВНА");
            student.Sex = QStringLiteral("Ж");
            student.Dr = QDateTime(QDate(2006, 1 + i % 12, 1 + i % 28), QTime());
            student.SPNum = i == 57 ? LongPolicy : QString::number(690506932 + i);
            student.SPComp = QStringLiteral("ИНГОССТРАХ-М");
            student.GrZdor = QStringLiteral("II");
            student.SchetCMO = QStringLiteral("НЕТ");
            first.installation.Client().Add(student);
        }
        return folder;
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(testsupport::fixturesFolder());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
        // The user's settings of this run, away from the tester's own.
        QCoreApplication::setOrganizationName(QStringLiteral("zoriva"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void init() { QSettings().clear(); }

    void firstOpenIsCentredAndResizable()
    {
        ShownWindow w(programFolder());
        const QRect workArea = w.frm->screen()->availableGeometry();
        QVERIFY(workArea.contains(w.frm->frameGeometry()));
        QVERIFY(qAbs(w.frm->frameGeometry().center().x() - workArea.center().x()) <= 1);
        QVERIFY(qAbs(w.frm->frameGeometry().center().y() - workArea.center().y()) <= 1);

        w.frm->resize(1300, 740);
        QCOMPARE(w.frm->size(), QSize(1300, 740));
        w.frm->resize(MaximisedAt1366);
        QCOMPARE(w.frm->size(), MaximisedAt1366);
    }

    void reopensAsLeft_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void reopensAsLeft()
    {
        QFETCH(bool, maximised);
        const QString folder = programFolder();
        const QRect place(37, 45, 1111, 666);
        {
            ShownWindow w(folder);
            w.frm->setGeometry(place);
            if (maximised)
                w.frm->showMaximized();
            QTRY_COMPARE(w.frm->isMaximized(), maximised);
            QVERIFY(w.frm->close());
        }
        ShownWindow again(folder);
        QCOMPARE(again.frm->isMaximized(), maximised);
        QCOMPARE(again.frm->normalGeometry(), place);
        if (!maximised)
            QCOMPARE(again.frm->geometry(), place);
    }

    void pagesGrowWithTheWindow_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("tall");
        QTest::newRow("list") << int(piList) << "dgPatients" << true;
        QTest::newRow("personal data") << int(piVrach1) << "cbbFam" << false;
        QTest::newRow("examination") << int(piVrach2) << "gbOther" << false;
        QTest::newRow("diagnoses") << int(piDS) << "dgDiagnoses" << true;
        QTest::newRow("questionnaire") << int(piAnketa) << "vstAnketa" << true;
    }
    void pagesGrowWithTheWindow()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(bool, tall);
        ShownWindow w(programFolder());
        w.chooseFirstMO();
        w.showPage(page);
        w.frm->resize(1000, 600);
        auto *grown = w.find<QWidget>(qPrintable(control));
        QTRY_COMPARE(w.frm->size(), QSize(1000, 600));
        const QSize before = grown->size();

        w.frm->resize(1600, 1000);
        QTRY_VERIFY(grown->width() >= before.width() + 300);
        if (tall)
            QTRY_VERIFY(grown->height() >= before.height() + 300);
    }

    void noPageIsClippedAt1366_data()
    {
        QTest::addColumn<int>("page");
        for (int page = 0; page < PageCount; ++page)
            QTest::newRow(qPrintable(QString::number(page))) << page;
    }
    void noPageIsClippedAt1366()
    {
        QFETCH(int, page);
        ShownWindow w(programFolder());
        w.chooseFirstMO();
        w.showPage(page);
        w.frm->resize(MaximisedAt1366);
        QTRY_COMPARE(w.frm->size(), MaximisedAt1366);
        const QWidget *shown = w.frm->Pages()->widget(page);
        for (const QWidget *control : shown->findChildren<QWidget *>()) {
            if (!control->isVisibleTo(shown) || insideControl(control, shown))
                continue;
            const QRect place(control->mapTo(shown, QPoint(0, 0)), control->size());
            const QString name = control->objectName() + QLatin1Char(' ') + control->metaObject()->className();
            QVERIFY2(shown->rect().contains(place), qPrintable(name));
            const QSize least = control->minimumSizeHint();
            QVERIFY2(control->width() >= least.width() && control->height() >= least.height(), qPrintable(name));
        }
    }

    void listAt1366ShowsHeadingsAndLongValuesWhole()
    {
        ShownWindow w(folderWithStudents());
        w.frm->resize(MaximisedAt1366);
        StudentGrid *grid = w.grid();
        QTRY_COMPARE(w.frm->size(), MaximisedAt1366);
        QTRY_VERIFY(grid->width() > 1300);
        QCOMPARE(grid->model()->rowCount(), 100);
        const int row = w.rowOf(LongSurname);
        for (int column : {SurnameColumn, PolicyColumn})
            QVERIFY2(shownWhole(*grid, grid->model()->index(row, column)), qPrintable(QString::number(column)));
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            QVERIFY2(headingWhole(*grid->horizontalHeader(), column), qPrintable(QString::number(column)));
        int widths = 0;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            widths += grid->columnWidth(column);
        QCOMPARE(widths, grid->viewport()->width()); // no sideways scrolling
    }

    void usersColumnWidthStaysUntilTheWindowResizes()
    {
        ShownWindow w(folderWithStudents());
        w.frm->resize(MaximisedAt1366);
        StudentGrid *grid = w.grid();
        QTRY_VERIFY(grid->width() > 1300);
        QHeaderView *header = grid->horizontalHeader();
        const int fitted = header->sectionSize(PolicyColumn);
        const QPoint edge(header->sectionViewportPosition(PolicyColumn) + fitted - 1, header->height() / 2);
        const QPoint dropped = edge + QPoint(-40, 0);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
        QMouseEvent drag(QEvent::MouseMove, dropped, header->viewport()->mapToGlobal(dropped), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &drag);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, dropped);
        QCOMPARE(header->sectionSize(PolicyColumn), fitted - 40);

        // Space switches the invoice and reloads the list; the user's width stays.
        const QModelIndex first = grid->model()->index(0, SurnameColumn);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(w.installation.Client().ExecuteList("SELECT count(*) FROM Patients WHERE SchetCMO = 'ДА'").Get(1, 0),
                 QString("1"));
        QCOMPARE(header->sectionSize(PolicyColumn), fitted - 40);

        w.frm->resize(MaximisedAt1366 + QSize(100, 0));
        QTRY_VERIFY(shownWhole(*grid, grid->model()->index(w.rowOf(LongSurname), PolicyColumn)));
    }

    // The two tint items show their check mark as a plain check item does, and their colour beside
    // the text as the legend of the list's rows.
    void tintItemsShowCheckMarkAndColour_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("high-tech care") << "miColorVTPom" << QColor(255, 240, 205);
        QTest::newRow("no invoice") << "miColorNoSchet" << QColor(250, 150, 150);
    }
    void tintItemsShowCheckMarkAndColour()
    {
        QFETCH(QString, item);
        QFETCH(QColor, colour);
        ShownWindow w(programFolder());
        auto *menu = w.find<QMenu>("mnuSettings");
        QAction *tint = w.find<QAction>(qPrintable(item));
        QAction *plain = w.find<QAction>("miColorGridZebra");
        menu->popup(w.frm->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // What stands left of the text, where a check mark goes.
        auto checkColumn = [&](QAction *action) {
            const QRect place = menu->actionGeometry(action);
            return menu->grab(QRect(place.topLeft(), QSize(place.height(), place.height()))).toImage();
        };
        for (bool checked : {true, false}) {
            tint->setChecked(checked);
            plain->setChecked(checked);
            QCOMPARE(checkColumn(tint), checkColumn(plain));
        }
        const QImage unchecked = checkColumn(tint);
        tint->setChecked(true);
        QVERIFY(checkColumn(tint) != unchecked);

        const QImage row = menu->grab(menu->actionGeometry(tint)).toImage();
        int swatch = 0;
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x)
                swatch += row.pixelColor(x, y) == colour;
        QVERIFY2(swatch >= 36, qPrintable(QString::number(swatch)));
        menu->close();
    }
};

QTEST_MAIN(TestWindowFrame)
#include "test_windowframe.moc"
