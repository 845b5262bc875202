/*
 * Runs one whole merge through the main window: unload files go into a centre's import folder, the
 * menu action is triggered, and the confirmation question, the closing toast, the open page and
 * the database are checked in turn. Three of the four files are expected to go in and the fourth
 * to be refused for its version.
 */
#include "app/frmmain.h"
#include "app/notifications.h"
#include "storage/localclient.h"
#include "testsupport.h"
#include "unloadfile.h"
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QTabWidget>

// The merge as the statistician of a centre runs it from the menu "ЦОД".
class TestMergeWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

    void mergeEndsWithOneSummaryToast()
    {
        const QString folder = m_dir.filePath("centre");
        QDir().mkpath(folder + "/import");
        testsupport::writeFile(folder + "/installation.txt", "# ЦОД\ncentre=1\n");
        for (int mo = 1; mo <= 3; ++mo)
            testsupport::writeUnload(folder + "/import", QString("U%1").arg(mo), 2, "3,32", mo);
        // Version "3,1" against "3,32" above: this file must be missing from the question's list
        // of three, yet named in the summary.
        testsupport::writeUnload(folder + "/import", "OLD", 2, "3,1", 4);
        WindowFixture w(folder);
        w.chooseFirstMO();
        // Only the difference counts, so toasts raised while the window opened or the МО was
        // chosen don't matter.
        const qsizetype toastsBefore = w.frm->Notifications()->toasts().size();

        w.find<QAction>("N2")->trigger();

        QCOMPARE(w.dialogs.questions.size(), 1);
        QVERIFY2(w.dialogs.questions[0].startsWith(
                     "Объеденить базы?\n\nБудут объединены файлы (3):\nU1.db3 — МО «Район 1»\n"),
                 qPrintable(w.dialogs.questions[0]));
        const auto &toasts = w.frm->Notifications()->toasts();
        // A failed check leaves the test here, so last() below never meets an empty list.
        QCOMPARE(toasts.size() - toastsBefore, 1);
        const Notification &summary = toasts.last()->notification();
        QVERIFY2(summary.text.startsWith("Объединение баз выполнено: принято файлов — 3, не принято — 1; объединено "
                                         "студентов — 6, диагнозов — 6;"),
                 qPrintable(summary.text));
        QVERIFY2(summary.text.endsWith("\nНе приняты:\nOLD.db3 — старая версия программы"), qPrintable(summary.text));
        // One refused file is enough for the error kind, even with three accepted.
        QCOMPARE(summary.kind, NotificationKind::Error);
        QCOMPARE(w.frm->Pages()->currentWidget()->objectName(), QString("tsList"));
        // 3 files × 2 students = 6, read from the database file itself rather than from the
        // toast's wording.
        QCOMPARE(
            LocalClient(w.installation.Paths().DatabaseFile()).ExecuteList("SELECT count(*) FROM Patients").Get(1, 0),
            QString("6"));
    }
};

QTEST_MAIN(TestMergeWindow)
#include "test_mergewindow.moc"
