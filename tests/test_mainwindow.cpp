/*
 * Drives the real main window through its widgets and checks what the user sees together with what
 * reaches the database and config.xml. Each test builds a Window on a subfolder of one temporary
 * directory, moves it with ShowPage, fills fields and clicks buttons found by object name. Tests
 * of remembered settings close the first window and open a second one on the same folder, so a
 * value passes only if it was stored. Error dialogs are collected by the fixture and toasts are
 * read from the window's notifications, so no test waits for a person.
 */
#include "app/frmmain.h"
#include "app/notifications.h"
#include "app/progress.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

class TestMainWindow : public QObject {
    Q_OBJECT

    struct Window : WindowFixture {
        using WindowFixture::WindowFixture;
        // Gives the object names of the tabs in tab order, leaving out hidden ones. It asks
        // isTabVisible and not the page's isVisible, so it also works in tests that do not show
        // the window.
        QStringList visibleTabs() const
        {
            QStringList names;
            for (int i = 0; i < frm->Pages()->count(); ++i)
                if (frm->Pages()->isTabVisible(i))
                    names << frm->Pages()->widget(i)->objectName();
            return names;
        }
    };

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

    void pagesHaveTheirCaptions()
    {
        Window w(m_dir.filePath("captions"));
        QStringList captions;
        for (int i = 0; i < w.frm->Pages()->count(); ++i)
            captions << w.frm->Pages()->tabText(i);
        // The place of a caption in this list is the page number that ShowPage takes: «Общие
        // данные» is 6 and «Настройки соединения» is 7. Moving a page therefore shifts the numbers
        // used throughout these tests.
        QCOMPARE(captions, QStringList({"Выбор МО", "Списки подростков", "Данные по подростку", "Обследование",
                                        "Даты осмотра и причины", "Диагноз", "Общие данные", "Настройки соединения",
                                        "Анамнестическая анкета"}));
        QVERIFY(w.frm->StartedUp());
        QVERIFY(w.dialogs.errors.isEmpty());
        QVERIFY(QDir(m_dir.filePath("captions/backup")).exists());
        QVERIFY(QFile::exists(w.installation.Paths().DatabaseFile()));
    }

    void showPageSetsTabsAndButtons_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("schet");
        QTest::addColumn<QString>("caption"); // of the tab in front
        QTest::addColumn<QString>("control"); // one the user sees there
        // Page 2 brings up these five tabs together, while the other pages in the table stand
        // alone. The lists are compared entry by entry, so the names must follow the window's tab
        // order.
        const QStringList form{"tsVrach1", "tsVrach2", "tsDates", "tsDS", "tsAnketa"};
        QTest::newRow("0 МО") << 0 << false << QStringList{"tsMO"} << false << "Выбор МО"
                              << "cbbMO";
        QTest::newRow("1 list") << 1 << true << QStringList{"tsList"} << true << "Списки подростков"
                                << "dgPatients";
        QTest::newRow("2 form") << 2 << false << form << false << "Данные по подростку"
                                << "cbbFam";
        QTest::newRow("6 general data") << 6 << false << QStringList{"tsOptions"} << false << "Общие данные"
                                        << "edtPlanStudII";
        QTest::newRow("7 connection") << 7 << false << QStringList{"tsConnection"} << false << "Настройки соединения"
                                      << "edtServerName";
    }
    void showPageSetsTabsAndButtons()
    {
        // The columns "tabs" and "caption" are not fetched here, because QTEST looks them up by
        // name when it compares.
        QFETCH(int, page);
        QFETCH(bool, browse);
        QFETCH(bool, schet);
        QFETCH(QString, control);
        // The rows share this folder, so each row after the first opens an installation that an
        // earlier row has already set up.
        Window w(m_dir.filePath("pages"));
        // A child of a hidden window reports isVisible() as false, so without this the check of
        // the control would fail on each row.
        w.frm->show();
        w.frm->ShowPage(page, browse);
        QTEST(w.visibleTabs(), "tabs");
        QTabBar *tabs = w.frm->Pages()->tabBar();
        QTEST(tabs->tabText(tabs->currentIndex()), "caption");
        QVERIFY2(w.find<QWidget>(control.toLatin1().constData())->isVisible(), qPrintable(control));
        // Save and Cancel belong to editing, while adding and the menu items belong to browsing,
        // so the two groups are expected in opposite states. btnSchet has a column of its own and
        // is enabled only in the row of the list.
        QCOMPARE(w.find<QPushButton>("btnSave")->isEnabled(), !browse);
        QCOMPARE(w.find<QPushButton>("btnCancel")->isEnabled(), !browse);
        QCOMPARE(w.find<QPushButton>("btnSchet")->isEnabled(), schet);
        QCOMPARE(w.find<QPushButton>("btnAddPatient")->isEnabled(), browse);
        for (const char *item : {"miAdd", "miEdit", "miDelete"})
            QCOMPARE(w.find<QAction>(item)->isEnabled(), browse);
        // The list is empty, so there is nothing to change or delete.
        QVERIFY(!w.find<QPushButton>("btnEditPatient")->isEnabled());
        QVERIFY(!w.find<QPushButton>("btnDeletePatient")->isEnabled());
    }

    void escapeActsAsCancelOnlyWhileEnabled()
    {
        Window w(m_dir.filePath("escape"));
        w.frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.frm.get()));
        // A shortcut is delivered only in an active window, so the window is exposed and activated
        // before the first key press.
        w.frm->activateWindow();
        QSignalSpy cancels(w.find<QPushButton>("btnCancel"), &QPushButton::clicked);

        w.frm->ShowPage(1, true);
        QTest::keyClick(w.frm.get(), Qt::Key_Escape);
        // ShowPage with browse set has disabled btnCancel, so Escape must not click it. The spy is
        // not cleared afterwards, and the next count of 1 is therefore the second press alone.
        QCOMPARE(cancels.count(), 0);

        w.frm->ShowPage(7, false);
        QTest::keyClick(w.frm.get(), Qt::Key_Escape);
        QCOMPARE(cancels.count(), 1);
        QCOMPARE(w.frm->Pages()->currentIndex(), 1);
        QCOMPARE(w.visibleTabs(), QStringList{"tsList"});
    }

    void firstStartChoosesMOAndNextStartOpensOnList()
    {
        const QString folder = m_dir.filePath("first");
        {
            // The inner block closes this window before the second one opens on the same folder,
            // so the second can know the choice only from what was saved.
            Window w(folder);
            QVERIFY(w.dialogs.errors.isEmpty());
            QCOMPARE(w.visibleTabs(), QStringList{"tsMO"}); // nothing chosen yet: the МО page alone
            auto *box = w.find<QComboBox>("cbbMO");
            QCOMPARE(box->currentIndex(), -1);
            QCOMPARE(box->count(), 3);
            QCOMPARE(box->itemText(0), QString("Борский район")); // sorted
            // Before a choice the labels name no МО.
            QCOMPARE(w.find<QLabel>("lblMOFullName")->text(), QString());
            box->setCurrentIndex(2);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the test emits it itself.
            emit box->activated(2);
            QCOMPARE(w.find<QLabel>("lblMOFullName")->text(), QString("ГБУЗ «Ясная ЦРБ»"));
            w.find<QPushButton>("btnSave")->click();
            QCOMPARE(w.frm->windowTitle(), QString("Зорива, версия 3.32 - Ясный район | Всего показано записей: 0"));
            QCOMPARE(w.visibleTabs(), QStringList{"tsList"});
            QVERIFY(testsupport::readFile(folder + "/config.xml").contains("<SelectedMO>2</SelectedMO>"));
        }
        Window again(folder);
        QCOMPARE(again.visibleTabs(), QStringList{"tsList"});
        QVERIFY(again.frm->windowTitle().contains(" - Ясный район | "));
    }

    void generalDataSaveIsAllOrNothing()
    {
        Window w(m_dir.filePath("general"));
        // An МО is chosen first, so that the saves below run on an installation that is past its
        // first start.
        w.chooseFirstMO();
        w.frm->ShowPage(6, false);
        auto *planII = w.find<QLineEdit>("edtPlanStudII");
        QCOMPARE(planII->text(), QString("0"));
        QCOMPARE(planII->maxLength(), 16);
        planII->setText("двадцать");
        // This value is valid. It is entered beside the bad number to show that one refused field
        // keeps the whole page from being stored: the count of such comments below must be 0.
        w.find<QLineEdit>("edtComments")->setText("заметка");
        w.find<QPushButton>("btnSave")->click();
        QCOMPARE(
            w.frm->Notifications()->toasts().last()->notification().text,
            QString("Ошибка при обновлении общих данных: Значение «двадцать» (PlanStudII) не является целым числом"));
        QCOMPARE(w.installation.Client()
                     .ExecuteList("SELECT count(*) FROM Statistic WHERE Name = 'Comment' AND "
                                  "Comments = 'заметка'")
                     .Get(1, 0),
                 QString("0"));

        w.frm->ShowPage(6, false);
        // The same comment goes in again with a number that can be read, and now the save
        // succeeds.
        planII->setText("25");
        w.find<QLineEdit>("edtComments")->setText("заметка");
        w.find<QPushButton>("btnSave")->click();
        QCOMPARE(w.frm->Notifications()->toasts().last()->notification().text,
                 QString("Общие данные успешно обновлены"));
        w.frm->ShowPage(6, false);
        QCOMPARE(planII->text(), QString("25"));
    }

    void displayOptionsAreCheckMarks()
    {
        const QString folder = m_dir.filePath("options");
        {
            Window w(folder);
            QVERIFY(w.find<QAction>("miColorNoSchet")->isChecked());
            QVERIFY(!w.find<QAction>("miColorGridZebra")->isChecked());
            // trigger() flips a checkable action and emits its signal as a click in the menu does.
            // The option must be in the Options table right after it, without a Save.
            w.find<QAction>("miColorGridZebra")->trigger();
            QCOMPARE(w.installation.Client()
                         .ExecuteList("SELECT Value FROM Options WHERE Name = 'ColorGridZebra'")
                         .Get(1, 0),
                     QString("True"));
        }
        Window again(folder);
        QVERIFY(again.find<QAction>("miColorGridZebra")->isChecked());
    }

    void failedStartUpShowsMessageAndLeavesWindowUsable()
    {
        // A folder where the database file should be: the database cannot be opened.
        const QString folder = m_dir.filePath("broken");
        // mkpath makes a directory under the name of the database file, and SQLite cannot open a
        // directory. The name must stay the one the window uses, or the window would simply create
        // its database beside it.
        QDir().mkpath(folder + "/test_mainwindow.db3");
        Window w(folder);
        QVERIFY(!w.frm->StartedUp());
        QCOMPARE(w.dialogs.errors.size(), 1);
        w.frm->ShowPage(7, false);
        w.find<QPushButton>("btnSave")->click(); // must not crash without a connection
        w.frm->ShowPage(1, true);
        QCOMPARE(w.frm->Pages()->currentIndex(), 1);
    }

    void savingConnectionPageWritesConfig()
    {
        const QString folder = m_dir.filePath("connection");
        Window w(folder);
        w.frm->ShowPage(7, false);
        QCOMPARE(w.find<QLineEdit>("edtServerName")->text().isEmpty(), false);
        // The new text goes into config.xml as the ConnectionString element, and a successful save
        // returns the user to the list, page 1.
        w.find<QLineEdit>("edtServerName")->setText("server-1");
        w.find<QPushButton>("btnSave")->click();
        QVERIFY(
            testsupport::readFile(folder + "/config.xml").contains("<ConnectionString>server-1</ConnectionString>"));
        QCOMPARE(w.frm->Pages()->currentIndex(), 1);
    }

    void centreInstallationShowsItsMenus()
    {
        Window shipped(m_dir.filePath("shipped"));
        QVERIFY(!shipped.find<QMenu>("mnuCOD")->isEnabled());
        QVERIFY(!shipped.find<QAction>("miPril4")->isVisible());

        const QString folder = m_dir.filePath("centre");
        QDir().mkpath(folder);
        // The file has to exist before the window is built, since the menus are checked straight
        // after construction. The first window has no such file and keeps mnuCOD disabled.
        testsupport::writeFile(folder + "/installation.txt", "# ЦОД\ncentre=1\n");
        Window centre(folder);
        QVERIFY(centre.find<QMenu>("mnuCOD")->isEnabled());
        for (const char *item : {"miPril2", "miPril3", "miPril4", "miPril5"})
            QVERIFY(centre.find<QAction>(item)->isVisible() && centre.find<QAction>(item)->isEnabled());
    }

    void progressShowsWithTheFirstReport()
    {
        Window w(m_dir.filePath("progress"));
        // Constructing the object makes no dialog. The first call of the callback creates it as a
        // child of the window, with the total as maximum and the number done as value: 37 of 200.
        WindowProgress progress(w.frm.get(), "Объединение баз…");
        QVERIFY(!w.frm->findChild<QProgressDialog *>()); // nothing while a question may be open
        const auto report = progress.Callback();
        report(37, 200);
        auto *dialog = w.frm->findChild<QProgressDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->maximum(), 200);
        QCOMPARE(dialog->value(), 37);
        QCOMPARE(dialog->labelText(), QString("Объединение баз…"));
    }

    void notificationOfEachKind()
    {
        Window w(m_dir.filePath("notify"));
        w.frm->ShowNotification("Готово");
        // The first call gives no kind and must come out as Information. Both toasts stay in the
        // list, the older one first.
        w.frm->ShowNotification("Ошибка", NotificationKind::Error, 5000);
        const auto &toasts = w.frm->Notifications()->toasts();
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts[0]->notification().text, QString("Готово"));
        QCOMPARE(toasts[0]->notification().kind, NotificationKind::Information);
        QCOMPARE(toasts[1]->notification().kind, NotificationKind::Error);
        QCOMPARE(toasts[1]->notification().displayTimeMs, 5000);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
