// The МО of the installation as the user chooses it: nothing is tied to an МО before a choice, and a
// choice left unsaved on the МО page is no choice.
#include "app/frmmain.h"
#include "app/notifications.h"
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

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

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
