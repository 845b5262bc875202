// What a user types on the examination form stays there until he saves or cancels it: Esc on an open
// list closes the list only, the diagnosis page follows the student the window edits, and digits
// typed into a filled date change the date. Drives the real, shown window.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "records/widgets/dateedit.h"
#include "records/widgets/studentgrid.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

namespace {

// QTest::keyClicks sends Latin-1 only; the Russian layout types Cyrillic.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

class TestFormEntry : public QObject {
    Q_OBJECT

    struct Window : WindowFixture {
        explicit Window(const QString &folder) : WindowFixture(folder)
        {
            chooseFirstMO();
            frm->show();
            frm->activateWindow();
        }
        StorageClient &db() { return installation.Client(); }
        int count(const QString &sql, const QVariantList &params = {})
        {
            return db().ExecuteList(sql, params).Get(1, 0).toInt();
        }
        QString cell(const QString &column, qint64 id)
        {
            return db().ExecuteList("SELECT " + column + " FROM Patients WHERE ID = ?", {id}).Get(1, 0);
        }
        int page() const { return frm->Pages()->currentIndex(); }
        // Brings a page forward as the user does, by its tab.
        void showTab(int page)
        {
            QTabBar *tabs = frm->Pages()->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
            QCOMPARE(frm->Pages()->currentIndex(), page);
        }
        // Saving the connection page reloads the list, showing rows added behind the window's back.
        void reload()
        {
            frm->ShowPage(7, false);
            click("btnSave");
        }
        void open(qint64 id)
        {
            find<StudentGrid>("dgPatients")->SelectId(id);
            click("btnEditPatient");
        }
        QString lastToast() const { return frm->Notifications()->toasts().last()->notification().text; }
    };

    QTemporaryDir m_dir;
    int m_case = 0;

    std::unique_ptr<Window> window()
    {
        auto w =
            std::make_unique<Window>(testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case))));
        if (!QTest::qWaitForWindowActive(w->frm.get()))
            qWarning("the window did not become active");
        return w;
    }

    // A student who did not take the examination is saved without its checks, but shows no
    // examination pages.
    static qint64 addStudent(Window &w, const QString &fam, int diagnoses, bool dontPass = true)
    {
        TSQLPatients student;
        student.Fam = fam;
        student.DontPass = dontPass;
        student.RtF = dontPass ? QStringLiteral("НЕ ЯВКА") : QString();
        student.Dr = QDateTime(QDate(2005, 2, 1), QTime());
        w.db().Add(student);
        for (int dest = 1; dest <= diagnoses; ++dest) {
            TSQLPersonDiagnoses diagnosis;
            w.db().ManyAdd(diagnosis, student.ID, dest, true);
        }
        return student.ID;
    }

    // Opens one of the form's lists as a user does and answers it.
    static void openPopup(Window &w, const QString &which)
    {
        if (which == "institutions") {
            QTest::mouseClick(w.find<QComboBox>("cbbUZ"), Qt::LeftButton);
        } else if (which == "suggestions") {
            auto *fam = w.find<QComboBox>("cbbFam");
            fam->setFocus();
            typeText(fam, "ПЕ");
        } else if (which == "calendar") {
            auto *date = w.find<DateEdit>("dedtDr");
            date->setFocus();
            QTest::keyClick(date, Qt::Key_F4);
        } else if (which == "diagnosis search") {
            w.showTab(5);
            w.find<QCheckBox>("cbDiagnose")->setChecked(false);
            auto *search = w.find<QLineEdit>("edtDiagnoseSearch");
            search->setFocus();
            typeText(search, "БРЮШН");
        }
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QDir::setCurrent(testsupport::fixturesFolder());
    }

    void escapeClosesOnlyTheOpenList_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *which : {"institutions", "suggestions", "calendar", "diagnosis search"})
            QTest::newRow(which) << QString(which);
    }
    void escapeClosesOnlyTheOpenList()
    {
        QFETCH(QString, which);
        auto w = window();
        addStudent(*w, "ПЕТРОВ", 0); // a surname for the suggestions
        const int before = w->count("SELECT count(*) FROM Patients");
        w->click("btnAddPatient");
        openPopup(*w, which);
        const int formPage = w->page();
        QTRY_VERIFY(QApplication::activePopupWidget());
        const QPointer<QWidget> popup = QApplication::activePopupWidget(); // the calendar goes when closed

        // Through the window system, as a pressed key comes: Qt first asks who takes the key.
        QVERIFY(popup->windowHandle());
        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!popup || !popup->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(w->page(), formPage);
        QCOMPARE(w->frm->EditState(), esAdding);
        QCOMPARE(w->count("SELECT count(*) FROM Patients"), before); // the save adds him, nothing before

        // With no list open, Esc is "Отменить" again.
        // The offscreen platform, unlike a desktop, leaves the closed popup the active window.
        w->frm->windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), w->frm.get());
        QTest::keyClick(w->frm->windowHandle(), Qt::Key_Escape);
        QCOMPARE(w->page(), 1);
        QCOMPARE(w->count("SELECT count(*) FROM Patients"), before);
    }

    // "Практически здоров" ticked on a student who is then cancelled belongs to him alone.
    void healthyTickStaysWithItsStudent_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("next student opened") << false;
        QTest::newRow("next student added") << true;
    }
    void healthyTickStaysWithItsStudent()
    {
        QFETCH(bool, adding);
        auto w = window();
        const qint64 a = addStudent(*w, "АНДРЕЕВ", 2, false);
        const qint64 b = addStudent(*w, "БОРИСОВ", 1);
        w->reload();

        w->open(a);
        w->showTab(5);
        auto *healthy = w->find<QCheckBox>("cbDiagnose");
        QVERIFY(!healthy->isChecked());
        healthy->setChecked(true);
        w->click("btnCancel");

        if (adding) {
            w->click("btnAddPatient");
            w->find<QCheckBox>("cbDontPass")->setChecked(true);
            typeText(w->find<QComboBox>("cbbFam"), "ВАСИЛЬЕВ");
        } else {
            w->open(b);
        }
        w->click("btnSave");
        QCOMPARE(w->page(), 1);
        QCOMPARE(w->count("SELECT count(*) FROM PersonDiagnoses WHERE Source = ?", {a}), 2);
        QCOMPARE(w->count("SELECT count(*) FROM PersonDiagnoses WHERE Source = ?", {b}), 1);
    }

    // Each add, open and cancel sets the page afresh for the student the window edits.
    void diagnosisPageStartsAfreshForEachStudent()
    {
        auto w = window();
        const qint64 a = addStudent(*w, "АНДРЕЕВ", 2, false);
        w->reload();
        w->open(a);
        w->showTab(5);
        auto *search = w->find<QLineEdit>("edtDiagnoseSearch");
        search->setFocus();
        typeText(search, "БРЮШН");
        QTRY_VERIFY(search->completer()->popup()->isVisible());
        QTest::keyClick(search->completer()->popup(), Qt::Key_Down);
        QTest::keyClick(search->completer()->popup(), Qt::Key_Return);
        QVERIFY(!w->find<QLabel>("lblDiagnose")->text().isEmpty());
        w->click("btnCancel");

        w->click("btnAddPatient");
        w->showTab(5);
        QCOMPARE(search->text(), QString());
        QCOMPARE(w->find<QLabel>("lblDiagnose")->text(), QString());
        QCOMPARE(w->find<QLineEdit>("edtDiagnose")->text(), QString());
        QVERIFY(w->find<QCheckBox>("cbDiagnose")->isChecked());
        QCOMPARE(w->find<QAbstractItemView>("dgDiagnoses")->model()->rowCount(), 0);
    }

    // Keys typed into a date field that holds a date edit it at the caret.
    void digitsTypedIntoFilledDateChangeIt_data()
    {
        QTest::addColumn<QList<int>>("moves"); // keys, with their modifiers, pressed before the digits
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("stored");
        QTest::newRow("day and month from the start") << QList<int>{Qt::Key_Home} << "1503"
                                                      << "2005-03-15";
        QTest::newRow("month, past the dot") << QList<int>{Qt::Key_Home, Qt::Key_Right, Qt::Key_Right} << "11"
                                             << "2005-11-01";
        QTest::newRow("year") << QList<int>{Qt::Key_Home,  Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                                            Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}
                              << "2004"
                              << "2004-02-01";
        QTest::newRow("a whole new date") << QList<int>{Qt::Key_Home} << "07092006"
                                          << "2006-09-07";
        QTest::newRow("no such day left keeps the old date") << QList<int>{Qt::Key_Home} << "31"
                                                             << "2005-02-01";
        QTest::newRow("a whole date on the way does not count") << QList<int>{Qt::Key_Home} << "3002"
                                                                << "2005-02-01";
        QTest::newRow("no such date typed over it keeps the old one")
            << QList<int>{(Qt::ControlModifier | Qt::Key_A).toCombined()} << "31022005"
            << "2005-02-01";
    }
    void digitsTypedIntoFilledDateChangeIt()
    {
        QFETCH(QList<int>, moves);
        QFETCH(QString, digits);
        QFETCH(QString, stored);
        auto w = window();
        const qint64 id = addStudent(*w, "ГРИГОРЬЕВ", 0);
        w->reload();
        w->open(id);
        auto *date = w->find<DateEdit>("dedtDr");
        QCOMPARE(date->text(), QString("01.02.2005"));
        date->setFocus();
        for (int move : moves) {
            const QKeyCombination key = QKeyCombination::fromCombined(move);
            QTest::keyClick(date, key.key(), key.keyboardModifiers());
        }
        QTest::keyClicks(date, digits);
        QTest::keyClick(date, Qt::Key_Tab); // the user leaves the field
        QCOMPARE(date->text(), QDate::fromString(stored, Qt::ISODate).toString("dd.MM.yyyy"));
        w->click("btnSave");
        QCOMPARE(w->lastToast(), QString("Запись успешно обновлена"));
        QCOMPARE(w->cell("Dr", id), stored);
    }
};

QTEST_MAIN(TestFormEntry)
#include "test_formentry.moc"
