/*
 * Drives NotificationStack with real NotificationWindow toasts on the primary screen and checks
 * their look, position, lifetime and reaction to clicks. Each test builds its own stack from a
 * folder and an opener callback, shows toasts, then reads them back through toasts(). Opener
 * callbacks record paths or fail the test, so no document is really opened. A toast leaves the
 * list first and is destroyed later, so the tests check the list and the window separately,
 * holding closing toasts by QPointer.
 */
#include "app/notifications.h"
#include "exchange/excellist.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {

// The handler that was active before hidePlatformLimits, set in initTestCase. Messages that are
// not dropped go on to it, so warnings still reach their usual place.
QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform can neither raise nor fade a window and says so at every animation frame;
// those lines would bury the test's own output.
void hidePlatformLimits(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the start of the text is compared: "This plugin does not support raise()" is dropped,
    // while a message that merely quotes those words further on is passed along.
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        defaultMessageHandler(type, context, message);
}

// Finds the label by its object name, which must match the one set in the window letter for
// letter; findChild gives null otherwise.
QLabel *textLabel(NotificationWindow *toast)
{
    return toast->findChild<QLabel *>(QStringLiteral("lblNotifity"));
}

// The opener of stacks whose toasts never carry the open-workbook flag.
void openNothing(const QString &path)
{
    // QFAIL records the failure and returns from this function only, so the test that caused the
    // call runs on and is still reported as failed.
    QFAIL(qPrintable(QStringLiteral("a toast without the flag opened %1").arg(path)));
}

// Where the lowest toast's bottom-right corner belongs.
QPoint corner()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's bottomRight is the last pixel inside the area: for 800 by 600 at the origin it is
    // (799, 599), and a spacing of 10 would give (789, 589). A toast's geometry follows the same
    // convention, so the two compare directly.
    return area.bottomRight() - QPoint(NotificationStack::Spacing, NotificationStack::Spacing);
}

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsKind_data();
    void showsKind();
    void stacksUpwardAndCloseGaps();
    void closesAfterDisplayTime();
    void clickOpensWorkbookOnce_data();
    void clickOpensWorkbookOnce();
    void clickOpensWrittenFileOnce();
};

void TestNotifications::initTestCase()
{
    defaultMessageHandler = qInstallMessageHandler(hidePlatformLimits);
}

void TestNotifications::showsKind_data()
{
    QTest::addColumn<NotificationKind>("kind");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("textColour");

    // The expected background comes from the running palette, because the tooltip colour differs
    // between styles; the error row has fixed colours.
    QTest::newRow("information") << NotificationKind::Information
                                 << QApplication::palette().color(QPalette::ToolTipBase) << QColor(Qt::black);
    QTest::newRow("error") << NotificationKind::Error << QColor(Qt::red) << QColor(Qt::white);
}

void TestNotifications::showsKind()
{
    QFETCH(NotificationKind, kind);
    QFETCH(QColor, background);
    QFETCH(QColor, textColour);

    NotificationStack stack(QDir::tempPath(), openNothing);
    stack.ShowNotification(QStringLiteral("Данные сохранены"), kind, 3000);
    QCOMPARE(stack.toasts().size(), 1);
    NotificationWindow *toast = stack.toasts().first();
    QVERIFY(QTest::qWaitForWindowExposed(toast));

    QCOMPARE(toast->notification().kind, kind);
    QCOMPARE(toast->notification().displayTimeMs, 3000);
    QCOMPARE(toast->windowTitle(), QStringLiteral("Уведомление"));
    QCOMPARE(textLabel(toast)->text(), QStringLiteral("Данные сохранены"));
    QCOMPARE(textLabel(toast)->font().pixelSize(), 13);
    QVERIFY(toast->autoFillBackground());
    QCOMPARE(toast->palette().color(QPalette::Window), background);
    QCOMPARE(textLabel(toast)->palette().color(QPalette::WindowText), textColour);
    // The offscreen platform activates every window it shows, so what can be checked is the
    // request that the real window systems honour.
    QVERIFY(toast->testAttribute(Qt::WA_ShowWithoutActivating));
    // testFlags is true only if every bit given is set, so losing one of the three hints fails the
    // check.
    QVERIFY(toast->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(toast->focusPolicy(), Qt::NoFocus);
}

void TestNotifications::stacksUpwardAndCloseGaps()
{
    NotificationStack stack(QDir::tempPath(), openNothing);
    stack.ShowNotification(QStringLiteral("Первое"));
    stack.ShowNotification(QStringLiteral("Второе уведомление, достаточно длинное, чтобы занять "
                                          "несколько строк в окне"));
    QCOMPARE(stack.toasts().size(), 2);
    // This toast is destroyed during the test, and QPointer turns null then, where a plain pointer
    // would dangle.
    const QPointer<NotificationWindow> first = stack.toasts().at(0);
    NotificationWindow *second = stack.toasts().at(1);

    QCOMPARE(first->geometry().bottomRight(), corner());
    QCOMPARE(second->geometry().right(), corner().x());
    // bottom() is the last row inside the window, hence the + 1: with a spacing of 10 and the
    // first toast's top at 500, the second must end at row 489.
    QCOMPARE(second->geometry().bottom() + 1 + NotificationStack::Spacing, first->geometry().top());

    QTest::mouseClick(first, Qt::LeftButton);
    // The list must shrink within the click itself, while the move into the gap and the deletion
    // may take time and are polled with QTRY.
    QCOMPARE(stack.toasts(), QList<NotificationWindow *>{second});
    QTRY_COMPARE(second->geometry().bottomRight(), corner());
    QTRY_VERIFY(first.isNull());
}

void TestNotifications::closesAfterDisplayTime()
{
    NotificationStack stack(QDir::tempPath(), openNothing);
    stack.ShowNotification(QStringLiteral("Ошибка подключения"), NotificationKind::Error, 50);
    const QPointer<NotificationWindow> toast = stack.toasts().first();

    QTRY_VERIFY(stack.toasts().isEmpty());
    QTRY_VERIFY(toast.isNull());
}

void TestNotifications::clickOpensWorkbookOnce_data()
{
    QTest::addColumn<bool>("openWorkbook");
    QTest::addColumn<QStringList>("opened");

    // Built from the same folder that the test hands to the stack, so the stack must join folder
    // and workbook name to the same path.
    const QString workbook = QDir(QDir::tempPath()).filePath(StudentListWorkbookName);
    QTest::newRow("with workbook") << true << QStringList{workbook};
    QTest::newRow("without workbook") << false << QStringList{};
}

void TestNotifications::clickOpensWorkbookOnce()
{
    QFETCH(bool, openWorkbook);
    QFETCH(QStringList, opened);

    QStringList shellOpened;
    // The lambda holds a reference to shellOpened, which is declared before the stack and
    // therefore outlives it.
    NotificationStack stack(QDir::tempPath(), [&shellOpened](const QString &path) { shellOpened << path; });
    // A minute is far longer than the test takes, so the click, not the timer, closes the toast.
    stack.ShowNotification(QStringLiteral("Список выгружен"), NotificationKind::Information, 60000, openWorkbook);
    const QPointer<NotificationWindow> toast = stack.toasts().first();

    // The click lands on the label rather than the window, so it must work on the text too.
    QTest::mouseClick(textLabel(toast), Qt::LeftButton);
    QVERIFY(stack.toasts().isEmpty());
    QVERIFY(!toast->notification().openWorkbook);
    // The toast is still sliding away; a second click on it must not open the workbook again.
    QTest::mouseClick(textLabel(toast), Qt::LeftButton);
    QCOMPARE(shellOpened, opened);
    QTRY_VERIFY(toast.isNull());
}

// A report just exported tells where it is, and a click on that toast opens it.
void TestNotifications::clickOpensWrittenFileOnce()
{
    QStringList shellOpened;
    NotificationStack stack(QDir::tempPath(), [&shellOpened](const QString &path) { shellOpened << path; });
    // The file is never created: the opener only records the path, which must arrive unchanged
    // with its space, dots and Cyrillic letters.
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("Отчет 15.12.2026.pdf"));
    stack.ShowFileNotification(QStringLiteral("Отчет сохранен"), file, 60000);
    const QPointer<NotificationWindow> toast = stack.toasts().first();
    QCOMPARE(toast->notification().kind, NotificationKind::Information);

    QTest::mouseClick(textLabel(toast), Qt::LeftButton);
    QTest::mouseClick(textLabel(toast), Qt::LeftButton);
    QCOMPARE(shellOpened, QStringList{file});
    QTRY_VERIFY(toast.isNull());
}

QTEST_MAIN(TestNotifications)
#include "test_notifications.moc"
