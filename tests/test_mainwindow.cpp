#include "app/frmmain.h"
#include "app/notifications.h"
#include "fakedialogs.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

class TestMainWindow : public QObject {
    Q_OBJECT

    struct Window {
        Installation installation;
        FakeDialogs dialogs;
        std::unique_ptr<TfrmMain> frm;
        explicit Window(const QString &folder)
        {
            frm = std::make_unique<TfrmMain>(installation, dialogs, folder);
        }
        template <class T>
        T *find(const char *name) const { return frm->findChild<T *>(QString::fromLatin1(name)); }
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
    void pagesHaveTheirCaptions()
    {
        Window w(m_dir.filePath("captions"));
        QStringList captions;
        for (int i = 0; i < w.frm->Pages()->count(); ++i)
            captions << w.frm->Pages()->tabText(i);
        QCOMPARE(captions, QStringList({"Выбор МО", "Списки подростков", "Данные по подростку", "Обследование",
                                        "Даты осмотра и причины", "Диагноз", "Общие данные",
                                        "Настройки соединения", "Анамнестическая анкета"}));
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
        const QStringList form{"tsVrach1", "tsVrach2", "tsDates", "tsDS", "tsAnketa"};
        QTest::newRow("0 МО") << 0 << false << QStringList{"tsMO"} << false;
        QTest::newRow("1 list") << 1 << true << QStringList{"tsList"} << true;
        QTest::newRow("2 form") << 2 << false << form << false;
        QTest::newRow("6 general data") << 6 << false << QStringList{"tsOptions"} << false;
        QTest::newRow("7 connection") << 7 << false << QStringList{"tsConnection"} << false;
    }
    void showPageSetsTabsAndButtons()
    {
        QFETCH(int, page);
        QFETCH(bool, browse);
        QFETCH(bool, schet);
        Window w(m_dir.filePath("pages"));
        w.frm->ShowPage(page, browse);
        QTEST(w.visibleTabs(), "tabs");
        QCOMPARE(w.frm->Pages()->currentIndex(), page);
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
        w.frm->activateWindow();
        QSignalSpy cancels(w.find<QPushButton>("btnCancel"), &QPushButton::clicked);

        w.frm->ShowPage(1, true);
        QTest::keyClick(w.frm.get(), Qt::Key_Escape);
        QCOMPARE(cancels.count(), 0);

        w.frm->ShowPage(7, false);
        QTest::keyClick(w.frm.get(), Qt::Key_Escape);
        QCOMPARE(cancels.count(), 1);
        QCOMPARE(w.frm->Pages()->currentIndex(), 1);
        QCOMPARE(w.visibleTabs(), QStringList{"tsList"});
    }

    void captionNamesVersionAndCount()
    {
        Window w(m_dir.filePath("caption"));
        QVERIFY(w.frm->windowTitle().startsWith("Зорива, версия "));
        QVERIFY(w.frm->windowTitle().endsWith(" | Всего показано записей: 0"));
    }

    void failedStartUpShowsMessageAndLeavesWindowUsable()
    {
        // A folder where the database file should be: the database cannot be opened.
        const QString folder = m_dir.filePath("broken");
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
        w.find<QLineEdit>("edtServerName")->setText("server-1");
        w.find<QPushButton>("btnSave")->click();
        QVERIFY(testsupport::readFile(folder + "/config.xml").contains("<ConnectionString>server-1</ConnectionString>"));
        QCOMPARE(w.frm->Pages()->currentIndex(), 1);
    }

    void notificationOfEachKind()
    {
        Window w(m_dir.filePath("notify"));
        w.frm->ShowNotification("Готово");
        w.frm->ShowNotification("Ошибка", NotificationKind::Error, 5000);
        const auto &toasts = w.frm->Notifications()->toasts();
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts[0]->notification().text, QString("Готово"));
        QCOMPARE(toasts[0]->notification().kind, int(NotificationKind::Information));
        QCOMPARE(toasts[1]->notification().kind, int(NotificationKind::Error));
        QCOMPARE(toasts[1]->notification().displayTimeMs, 5000);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
