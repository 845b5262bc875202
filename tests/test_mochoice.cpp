// The МО of the installation as the user chooses it: nothing is tied to an МО before a choice, and a
// choice left unsaved on the МО page is no choice.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "storage/localclient.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

const QStringList kMONames{"Борский район", "г. Каменск", "Ясный район"}; // as the box sorts them

struct Window : WindowFixture {
    using WindowFixture::WindowFixture;

    StorageClient &db() { return installation.Client(); }
    QString value(const QString &sql) { return db().ExecuteList(sql).Get(1, 0); }
    QString moId(const QString &name) { return db().ExecuteList("SELECT ID FROM MO WHERE Name = ?", {name}).Get(1, 0); }
    QString lastToast() const { return frm->Notifications()->toasts().last()->notification().text; }
    int page() const { return frm->Pages()->currentIndex(); }
    void trigger(const char *item) { find<QAction>(item)->trigger(); }
    // The user turns the box one item down.
    void nextMO() { QTest::keyClick(find<QComboBox>("cbbMO"), Qt::Key_Down); }

    // "Добавить", then "Не проходил диспансеризацию" and "Сохранить": a student saved without the
    // examination fields.
    void addStudent()
    {
        trigger("miAdd");
        QCOMPARE(page(), int(piVrach1));
        find<QCheckBox>("cbDontPass")->click();
        click("btnSave");
        QCOMPARE(page(), int(piList));
    }

    // Every student with its МО, and every МО's general data, in storage order.
    QString students()
    {
        return value("SELECT group_concat(Fam || ':' || MO) FROM (SELECT Fam, MO FROM Patients ORDER BY ID)");
    }
    QString generalData()
    {
        return value("SELECT group_concat(MO || ':' || Name || ':' || Value || ':' || Comments) "
                     "FROM (SELECT MO, Name, Value, ifnull(Comments, '') AS Comments FROM Statistic ORDER BY ID)");
    }

    bool captionNamesAnMO() const
    {
        for (const QString &name : kMONames)
            if (frm->windowTitle().contains(name))
                return true;
        return false;
    }
};

} // namespace

class TestMOChoice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    QString folder() { return testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case))); }

    // A program folder whose database holds the students and the general data of every МО, as a
    // merge leaves them, and no МО chosen yet.
    QString folderOfTheRegion(bool centre)
    {
        const QString folder = this->folder();
        if (centre)
            testsupport::writeFile(folder + "/installation.txt", "centre=1\n");
        QString database;
        {
            Window first(folder);
            database = first.installation.Paths().DatabaseFile();
        }
        LocalClient db(database);
        const ResultTable mo = db.ExecuteList("SELECT ID FROM MO ORDER BY ID");
        for (int row = 1; row <= mo.RowCount(); ++row) {
            const QVariant id = mo.Get(row, 0);
            for (const char *fam : {"А", "Б"})
                db.Execute("INSERT INTO Patients(Fam, Sex, MO) VALUES(? || ?, 'М', ?)", {QString(fam), id, id});
            db.Execute("INSERT INTO Statistic(MO, Name, Value) VALUES(?, 'PlanStudII', ? * 10)", {id, id});
            db.Execute("INSERT INTO Statistic(MO, Name, Value, Comments) VALUES(?, 'Comment', 0, 'МО ' || ?)",
                       {id, id});
        }
        return folder;
    }

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

    // An МО's installation takes every student and the general data of the МО it chooses, the other
    // МО's general data giving way to them; at the
    // centre the choice only picks whose general data the general-data page shows, and the merged
    // students and general data stay as the merge left them.
    void savingTheMOPage_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::newRow("МО") << false;
        QTest::newRow("ЦОД") << true;
    }
    void savingTheMOPage()
    {
        QFETCH(bool, centre);
        Window w(folderOfTheRegion(centre));
        QCOMPARE(w.page(), int(piMO));
        const QString students = w.students(), generalData = w.generalData();
        w.nextMO();
        w.nextMO(); // г. Каменск
        w.click("btnSave");
        QCOMPARE(w.page(), int(piList));
        QVERIFY(w.frm->windowTitle().contains(" - г. Каменск | "));
        const QString chosen = w.moId("г. Каменск");
        if (centre) {
            QCOMPARE(w.students(), students);
            QCOMPARE(w.generalData(), generalData);
        } else {
            QCOMPARE(w.value("SELECT group_concat(DISTINCT MO) FROM Patients"), chosen);
            QCOMPARE(w.value("SELECT count(*) FROM Patients"), QString("6"));
            QCOMPARE(w.value("SELECT group_concat(DISTINCT MO) FROM Statistic"), chosen);
        }
        // The chosen МО keeps its own general data, whether or not the page was ever opened.
        w.trigger("miGlobalData");
        QCOMPARE(w.find<QLineEdit>("edtPlanStudII")->text(), QString::number(chosen.toInt() * 10));
        QCOMPARE(w.find<QLineEdit>("edtComments")->text(), "МО " + chosen);
    }

    void beforeAChoiceNothingNamesOrTakesAnMO()
    {
        Window w(folder());
        QCOMPARE(w.page(), int(piMO));
        QVERIFY2(!w.captionNamesAnMO(), qPrintable(w.frm->windowTitle()));
        QVERIFY(w.frm->windowTitle().contains(" - МО не выбрано | "));
        QCOMPARE(w.find<QLabel>("lblMOFullName")->text(), QString());

        w.click("btnSave"); // nothing chosen: the page stays
        QCOMPARE(w.page(), int(piMO));
        QCOMPARE(w.lastToast(), QString("Выберите МО из списка"));

        w.click("btnCancel");
        QCOMPARE(w.page(), int(piList));
        QVERIFY(!w.captionNamesAnMO());
        w.trigger("miAdd"); // the choice comes first
        QCOMPARE(w.page(), int(piMO));
        QCOMPARE(w.value("SELECT count(*) FROM Patients"), QString("0"));

        w.nextMO();
        w.click("btnSave");
        QVERIFY(w.frm->windowTitle().contains(" - Борский район | "));
        w.addStudent();
        QCOMPARE(w.value("SELECT group_concat(MO) FROM Patients"), w.moId("Борский район"));
    }

    void choiceLeftUnsavedTiesNothing()
    {
        Window w(folder());
        w.nextMO();
        w.click("btnSave"); // Борский район
        const QString chosen = w.moId("Борский район");

        w.trigger("miSelectMO");
        w.nextMO(); // г. Каменск, not saved
        QCOMPARE(w.find<QLabel>("lblMOFullName")->text(), QString("ГБУЗ «Каменская городская больница»"));
        w.click("btnCancel");
        QVERIFY(w.frm->windowTitle().contains(" - Борский район | "));

        w.addStudent();
        QCOMPARE(w.value("SELECT group_concat(MO) FROM Patients"), chosen);
        QVERIFY(w.frm->windowTitle().contains(" - Борский район | "));

        w.trigger("miGlobalData");
        QTest::keyClicks(w.find<QLineEdit>("edtComments"), "note 1");
        w.click("btnSave");
        QCOMPARE(w.value("SELECT group_concat(DISTINCT MO) FROM Statistic"), chosen);

        w.trigger("miSelectMO"); // the page opens on the chosen МО again
        QCOMPARE(w.find<QComboBox>("cbbMO")->currentText(), QString("Борский район"));
        QCOMPARE(w.find<QLabel>("lblMOFullName")->text(), QString("ГБУЗ «Борская ЦРБ»"));
    }
};

QTEST_MAIN(TestMOChoice)
#include "test_mochoice.moc"
