// The window's writes when the database refuses them or another connection holds it: the user is
// told why, the page stays for another try, and nothing is half-written.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "records/widgets/studentgrid.h"
#include "storage/localclient.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

namespace {

const QString BusyText = QStringLiteral("Запись не сохранена: база занята другим компьютером, повторите позже");

struct Window : WindowFixture {
    explicit Window(const QString &folder) : WindowFixture(folder)
    {
        chooseFirstMO();
        frm->show();
        frm->activateWindow();
        if (!QTest::qWaitForWindowActive(frm.get()))
            qWarning("the window did not become active");
    }
    QString databaseFile() const { return installation.Paths().DatabaseFile(); }
    // Read through a connection of its own, as another program would see the file.
    int count(const QString &sql, const QVariantList &params = {}) const
    {
        return LocalClient(databaseFile()).ExecuteList(sql, params).GetInt(1, 0);
    }
    int page() const { return frm->Pages()->currentIndex(); }
    Notification told() const { return frm->Notifications()->toasts().last()->notification(); }
    void showTab(int page)
    {
        QTabBar *tabs = frm->Pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QCOMPARE(frm->Pages()->currentIndex(), page);
    }
    void reload() // saving the connection page reloads the list
    {
        frm->ShowPage(piConnection, false);
        click("btnSave");
    }
};

} // namespace

class TestWindowWrites : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    std::unique_ptr<Window> window()
    {
        return std::make_unique<Window>(testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case))));
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QDir::setCurrent(testsupport::fixturesFolder());
    }

    // The diagnoses a student left practically healthy loses go in the one write with his row: a
    // row the database refuses keeps them, and the user reads why.
    void refusedSaveKeepsTheDiagnoses()
    {
        auto w = window();
        qint64 id = 0;
        {
            LocalClient db(w->databaseFile());
            TSQLPatients student;
            student.Fam = QStringLiteral("АНДРЕЕВ");
            db.Add(student);
            id = student.ID;
            for (int dest = 1; dest <= 2; ++dest) {
                TSQLPersonDiagnoses diagnosis;
                db.ManyAdd(diagnosis, id, dest, true);
            }
        }
        w->reload();
        const auto saveHealthy = [&] {
            w->find<StudentGrid>("dgPatients")->SelectId(id);
            w->click("btnEditPatient");
            w->showTab(piDS);
            w->find<QCheckBox>("cbDiagnose")->setChecked(true);
            w->showTab(piVrach1);
            w->find<QCheckBox>("cbDontPass")->setChecked(true); // saved without the examination's checks
            w->click("btnSave");
        };
        LocalClient(w->databaseFile())
            .Execute(
                "CREATE TRIGGER refuse BEFORE UPDATE ON Patients BEGIN SELECT RAISE(ABORT, 'правка закрыта'); END");

        saveHealthy();
        QVERIFY2(w->told().text.startsWith("Запись не сохранена: Запись нарушает ограничение базы данных (правка "
                                           "закрыта)"),
                 qPrintable(w->told().text));
        QCOMPARE(w->told().kind, NotificationKind::Error);
        QCOMPARE(w->page(), int(piVrach1));
        QCOMPARE(w->count("SELECT count(*) FROM PersonDiagnoses WHERE Source = ?", {id}), 2);

        w->dialogs.answer = true; // "Отменить изменения?"
        w->click("btnCancel");
        LocalClient(w->databaseFile()).Execute("DROP TRIGGER refuse");
        saveHealthy();
        QCOMPARE(w->told().text, QString("Запись успешно обновлена"));
        QCOMPARE(w->count("SELECT count(*) FROM PersonDiagnoses WHERE Source = ?", {id}), 0);
        QCOMPARE(w->count("SELECT DontPass FROM Patients WHERE ID = ?", {id}), 1);
    }

    // While another connection holds a transaction, the general data are not saved and the user
    // is told so on the page he typed them on; once it ends, the same save goes through.
    void heldDatabaseKeepsTheGeneralDataPage()
    {
        auto w = window();
        LocalClient other(w->databaseFile());
        QVERIFY(other.TransactionBegin(TSQLStatistic::tableInfo()));
        w->find<QAction>("miGlobalData")->trigger();
        w->find<QLineEdit>("edtComments")->setText(QStringLiteral("заметка"));

        w->click("btnSave");
        QCOMPARE(w->told().text, BusyText);
        QCOMPARE(w->told().kind, NotificationKind::Error);
        QCOMPARE(w->page(), int(piOptions));

        other.RollBack();
        w->click("btnSave");
        QCOMPARE(w->told().text, QString("Общие данные успешно обновлены"));
        QCOMPARE(w->page(), int(piList));
        QCOMPARE(w->count("SELECT count(*) FROM Statistic WHERE Name = 'Comment' AND Comments = 'заметка'"), 1);
    }

    // A new student whose row the database refuses keeps his form and his typing, and the next
    // "Сохранить" adds him exactly once; the typing waits in the draft file meanwhile.
    void refusedAddCanBeSavedAgain()
    {
        auto w = window();
        LocalClient other(w->databaseFile());
        QVERIFY(other.TransactionBegin(TSQLPatients::tableInfo()));

        w->click("btnAddPatient");
        QCOMPARE(w->page(), int(piVrach1));
        w->find<QComboBox>("cbbFam")->setCurrentText("ЗАНЯТОВ");
        w->find<QCheckBox>("cbDontPass")->setChecked(true);
        w->click("btnSave");
        QVERIFY2(w->told().text.startsWith("Запись не сохранена: База данных занята"), qPrintable(w->told().text));
        QVERIFY(w->told().text.contains("черновик"));
        QCOMPARE(w->told().kind, NotificationKind::Error);
        QCOMPARE(w->page(), int(piVrach1));
        QCOMPARE(w->find<QComboBox>("cbbFam")->currentText(), QString("ЗАНЯТОВ"));
        QVERIFY(QFile::exists(w->installation.Paths().ProgramFolder() + "draft.cbor"));

        other.RollBack();
        w->click("btnSave");
        QCOMPARE(w->told().text, QString("Запись успешно добавлена"));
        QCOMPARE(w->count("SELECT count(*) FROM Patients WHERE Fam = 'ЗАНЯТОВ'"), 1);
        QCOMPARE(w->count("SELECT count(*) FROM Patients"), 1);
        QVERIFY(!QFile::exists(w->installation.Paths().ProgramFolder() + "draft.cbor"));
    }
};

QTEST_MAIN(TestWindowWrites)
#include "test_windowwrites.moc"
