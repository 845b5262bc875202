// The window as a user works it: menu items, keys typed into the fields, Enter, Space and the
// buttons, then what the database, the files and the messages hold.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "storage/localclient.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>

namespace {

// QTest::keyClicks sends Latin-1 only; the Russian layout types Cyrillic.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as the text of a key event whose code is Qt::Key_unknown, so the field
    // takes the letter from the text and nothing has to map Cyrillic to key codes.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A port on this computer where nothing listens.
quint16 deadPort()
{
    // listen() without a port lets the system pick a free one. The number is read before the probe
    // is destroyed, and its destruction closes the listener, so a connection to the returned port
    // is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The fields stand in the order of the first seven columns of the INSERT in folderWithStudents;
// moving one here means moving it in the table below too.
struct Student {
    const char *fam, *im, *ot, *gorod, *ulica, *spNum, *spComp;
};

// Two surnames sharing a start, towns and streets sharing one, one insurance company twice.
const Student Students[] = {
    {"ПЕТРОВ", "ИВАН", "СЕРГЕЕВИЧ", "ЗАРЕЧНЫЙ", "ЛЕСНАЯ", "1111", "СОГАЗ-МЕД"},
    {"ПЕТРОВА", "АННА", "ИВАНОВНА", "ЗАОЗЕРСК", "ЛЕНИНА", "2222", "СОГАЗ-МЕД"},
    {"СИДОРОВ", "ОЛЕГ", "ПАВЛОВИЧ", "КАМЕНСК", "САДОВАЯ", "3333", "РЕСО"},
};

// The plan of the second year's students stored in the general data of the МО.
constexpr int PlannedSecondYear = 4817;

// Drives the shown main window by simulated input and reads results back from the database file.
// The window is activated because focus, typed keys and completer popups depend on it.
struct Window : WindowFixture {
    explicit Window(const QString &folder) : WindowFixture(folder)
    {
        frm->show();
        frm->activateWindow();
        // A failed activation only warns here; a test that needs the focus then fails at its own
        // check.
        if (!QTest::qWaitForWindowActive(frm.get()))
            qWarning("the window did not become active");
    }

    // Read through a connection of its own, as another program would see the file.
    QString value(const QString &sql, const QVariantList &params = {}) const
    {
        // A fresh connection for each call sees only what the window has committed. Data rows
        // count from 1 and columns from 0, so Get(1, 0) is the first value of the first row.
        return LocalClient(installation.Paths().DatabaseFile()).ExecuteList(sql, params).Get(1, 0);
    }
    QString moId(const QString &name) const { return value("SELECT ID FROM MO WHERE Name = ?", {name}); }
    // The newest message the user sees; none is an empty one.
    Notification told(qsizetype back = 0) const
    {
        // New toasts stand at the end of the list, and back counts from there: with three toasts
        // told() reads index 2 and told(1) index 1. Asking further back than the list reaches
        // gives a default Notification, so a comparison fails instead of reading out of range.
        const auto &toasts = frm->Notifications()->toasts();
        return back < toasts.size() ? toasts[toasts.size() - 1 - back]->notification() : Notification();
    }
    QString lastToast() const { return told().text; }
    // Without a focused widget the name is empty, so a comparison fails with a readable value.
    QString focused() const { return frm->focusWidget() ? frm->focusWidget()->objectName() : QString(); }
    int page() const { return frm->Pages()->currentIndex(); }

    // Only what the user can reach: a hidden or disabled item is no choice.
    void trigger(const char *item)
    {
        // QVERIFY2 returns from this helper alone: an unreachable item marks the test failed and
        // is not triggered, yet the calling test runs on.
        auto *menuItem = find<QAction>(item);
        QVERIFY2(menuItem->isEnabled() && menuItem->isVisible(), item);
        menuItem->trigger();
    }
    void press(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    void showTab(int page)
    {
        // A page and its tab share one index in a QTabWidget, so the page constant also finds the
        // tab to click.
        QTabBar *tabs = frm->Pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QCOMPARE(frm->Pages()->currentIndex(), page);
    }
    // Clicks into the field, wipes it and types the keys.
    void retype(QWidget *field, const QString &keys)
    {
        // The old text goes by Ctrl+A and Delete, so the field's own key handling sees the wipe as
        // well. Empty keys leave the field focused and blank, ready for typeText, which Cyrillic
        // needs.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, keys);
    }
    void retype(const char *field, const QString &keys) { retype(find<QWidget>(field), keys); }
};

} // namespace

class TestWindowUser : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before use, so the folders are named 1, 2, 3 and so on; each case starts from a
    // folder of its own and no data row sees another's records.
    int m_case = 0;

    QString newFolder() { return testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case))); }

    // A program folder whose database holds Students and the plan; the first МО is chosen unless
    // the user is still to choose one.
    QString folderWithStudents(bool moChosen = true)
    {
        const QString folder = newFolder();
        QString database;
        {
            // The block ends the first window and its installation before the rows are written
            // directly; only the path of the database outlives it.
            WindowFixture first(folder);
            if (moChosen)
                first.chooseFirstMO();
            database = first.installation.Paths().DatabaseFile();
        }
        LocalClient db(database);
        // The students belong to this МО even when none is chosen yet, which lets moChosenAndSaved
        // see them move to another one.
        const QVariant mo = db.ExecuteList("SELECT ID FROM MO WHERE Name = 'Борский район'").Get(1, 0);
        for (const Student &s : Students)
            db.Execute("INSERT INTO Patients(Fam, Im, Ot, Gorod, Ulica, SPNum, SPComp, Sex, MO) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, 'М', ?)",
                       {s.fam, s.im, s.ot, s.gorod, s.ulica, s.spNum, s.spComp, mo});
        // Clearing the name first leaves one row for the plan, so a report cannot pick up the 0
        // instead of 4817.
        db.Execute("DELETE FROM Statistic WHERE Name = 'PlanStudII'"); // the МО page's save wrote a 0
        db.Execute("INSERT INTO Statistic(MO, Name, Value) VALUES(?, 'PlanStudII', ?)", {mo, PlannedSecondYear});
        return folder;
    }

private slots:
    void initTestCase()
    {
        // Set before the first window is built, because widgets take the default locale when they
        // are constructed.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QDir::setCurrent(testsupport::fixturesFolder());
        // The unloads go to the desktop of this home.
        const QString home = m_dir.filePath("home");
        QDir().mkpath(home + "/Desktop");
        // On Unix QDir::homePath() follows HOME, so unloadedFromTheMenu finds its file here and
        // the tester's own desktop stays untouched. XDG_CONFIG_HOME is set as well because a value
        // already in the environment would win over HOME/.config.
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    }

    void keysTypedIntoTheFields_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        // The keys are those of the Russian layout pressed on a Latin one: b, d, f, y, j, d give
        // И, В, А, Н, О, В, and the field shows capitals.
        QTest::newRow("surname on a Latin layout") << int(piVrach1) << "cbbFam"
                                                   << "bdfyjd"
                                                   << "ИВАНОВ";
        QTest::newRow("name without digits or signs") << int(piVrach1) << "cbbIm"
                                                      << "gtnh1!"
                                                      << "ПЕТР";
        QTest::newRow("double name with a hyphen") << int(piVrach1) << "cbbOt"
                                                   << "fyyf-vfhbz"
                                                   << "АННА-МАРИЯ";
        // The letter is dropped, the first point becomes the comma and the second point is
        // dropped, so 6a2.5.1 leaves 62,51.
        QTest::newRow("mass with one decimal comma") << int(piVrach2) << "edtMass"
                                                     << "6a2.5.1"
                                                     << "62,51";
        QTest::newRow("height without letters") << int(piVrach2) << "edtRost"
                                                << "17b5"
                                                << "175";
        QTest::newRow("pressure of digits and slashes") << int(piVrach2) << "edtArtDavl"
                                                        << "120x/80"
                                                        << "120/80";
    }
    void keysTypedIntoTheFields()
    {
        QFETCH(int, page);
        QFETCH(QString, field);
        QFETCH(QString, keys);
        Window w(newFolder());
        w.chooseFirstMO();
        w.trigger("miAdd");
        // A new record opens on the personal data, so only the examination's fields need a click
        // on another tab.
        if (w.page() != page)
            w.showTab(page);
        QWidget *edit = w.find<QWidget>(field.toLatin1().constData());
        w.retype(edit, keys);
        // The fields are either combo boxes or line edits, and each kind gives its text by another
        // call. QTEST compares it with the row's "shown" column.
        const auto *combo = qobject_cast<QComboBox *>(edit);
        QTEST(combo ? combo->currentText() : qobject_cast<QLineEdit *>(edit)->text(), "shown");
    }

    // Surname, Enter, name, Enter, patronymic, Enter: the record is typed through without the mouse.
    void recordTypedThroughWithEnter()
    {
        Window w(newFolder());
        w.chooseFirstMO();
        w.trigger("miAdd");
        QCOMPARE(w.focused(), QString("cbbFam"));
        const struct {
            const char *keys, *next;
        } fields[] = {{"bdfyjd", "cbbIm"}, {"gtnh", "cbbOt"}, {"gtnhjdbx", "dedtDr"}};
        // Keys go to whichever widget has the focus, not to a named one, so the check after each
        // Enter also guards the next round: a focus that stayed put fails before the next word
        // lands in the wrong field.
        for (const auto &field : fields) {
            QTest::keyClicks(w.frm->focusWidget(), field.keys);
            QTest::keyClick(w.frm->focusWidget(), Qt::Key_Return);
            QCOMPARE(w.focused(), QString(field.next));
        }
        auto *dontPass = w.find<QCheckBox>("cbDontPass");
        dontPass->setFocus();
        QTest::keyClick(dontPass, Qt::Key_Space);
        QVERIFY(dontPass->isChecked());
        w.press("btnSave");
        QCOMPARE(w.lastToast(), QString("Запись успешно добавлена"));
        QCOMPARE(w.page(), int(piList));
        // With one record group_concat gives just that record; a second one would follow after a
        // comma and break the comparison. The closing 1 is the ticked cbDontPass.
        QCOMPARE(w.value("SELECT group_concat(Fam || ' ' || Im || ' ' || Ot || ' ' || DontPass) FROM Patients"),
                 QString("ИВАНОВ ПЕТР ПЕТРОВИЧ 1"));
    }

    // The form's boxes offer what earlier students have, whether the form opens for a new student
    // or for one of the list; the institutions are the installation's.
    void inputAssistListsOfferStoredValues_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("Добавить") << QByteArray("miAdd");
        QTest::newRow("Изменить") << QByteArray("miEdit");
    }
    void inputAssistListsOfferStoredValues()
    {
        QFETCH(QByteArray, item);
        Window w(folderWithStudents());
        w.trigger(item.constData());
        QCOMPARE(w.page(), int(piVrach1));
        const struct {
            const char *box, *prefix;
            QStringList offered;
        } cases[] = {
            {"cbbFam", "ПЕТ", {"ПЕТРОВ", "ПЕТРОВА"}},
            {"cbbGorod", "ЗА", {"ЗАОЗЕРСК", "ЗАРЕЧНЫЙ"}},
            {"cbbUlica", "Л", {"ЛЕНИНА", "ЛЕСНАЯ"}},
            {"cbbSPComp", "С", {"СОГАЗ-МЕД"}},
        };
        // The field is wiped first because after miEdit it already holds the open student's value,
        // which would spoil the prefix.
        for (const auto &c : cases) {
            auto *box = w.find<QComboBox>(c.box);
            w.retype(box, {});
            typeText(box, c.prefix);
            QCompleter *completer = box->completer();
            // The popup may open only after the event loop has run, so its visibility is awaited
            // before the rows are read.
            QTRY_VERIFY2(completer->popup()->isVisible(), c.box);
            QStringList offered;
            // completionModel() holds only the matches for the typed prefix. They are expected
            // sorted and without repeats: ЗАОЗЕРСК comes before ЗАРЕЧНЫЙ though stored after it,
            // and СОГАЗ-МЕД appears once though two students have it.
            for (int row = 0; row < completer->completionCount(); ++row)
                offered << completer->completionModel()->index(row, 0).data().toString();
            QCOMPARE(offered, c.offered);
            // Closes the popup so that it is not still open when the next box is clicked.
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
        }
        QStringList institutions;
        auto *uz = w.find<QComboBox>("cbbUZ");
        for (int i = 0; i < uz->count(); ++i)
            institutions << uz->itemText(i);
        QCOMPARE(institutions, QStringList({"ЗАРЕЧНЫЙ МЕДИЦИНСКИЙ КОЛЛЕДЖ", "ЯСНЕНСКИЙ АГРАРНЫЙ ТЕХНИКУМ"}));
    }

    void moChosenAndSaved()
    {
        Window w(folderWithStudents(false));
        QCOMPARE(w.page(), int(piMO));
        auto *box = w.find<QComboBox>("cbbMO");
        // The choice is made in the opened list, as a user would, and not by setting the index, so
        // the page's reaction to a real choice is tested too.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCOMPARE(box->currentText(), QString("г. Каменск"));
        w.press("btnSave");
        // One press of the button saves both the МО and the general data; the МО's message comes
        // first and is therefore one back from the newest.
        QCOMPARE(w.told(1).text, QString("МО успешно обновлено"));
        QCOMPARE(w.lastToast(), QString("Общие данные успешно обновлены"));
        QCOMPARE(w.page(), int(piList));
        // DISTINCT folds the three students into one ID if all of them moved to the chosen МО; a
        // student left behind would add a second ID.
        QCOMPARE(w.value("SELECT group_concat(DISTINCT MO) FROM Patients"), w.moId("г. Каменск"));
        QVERIFY(w.frm->windowTitle().endsWith(" - г. Каменск | Всего показано записей: 3"));
    }

    // A network computer whose server does not answer: the user is told and keeps working alone.
    void deadServerLeavesTheSingleComputer()
    {
        const QString folder = folderWithStudents();
        Window w(folder);
        w.trigger("miConnectionSetting");
        QCOMPARE(w.page(), int(piConnection));
        // The port is known to refuse connections, so the attempt fails without depending on any
        // outside network.
        w.retype("edtServerName", QString("127.0.0.1:%1").arg(deadPort()));
        w.retype("edtAccessKey", QString(64, QChar('7')));
        w.press("btnLanPC");
        QCOMPARE(w.lastToast(), QString("Ошибка подключения"));
        QCOMPARE(w.told().kind, NotificationKind::Error);
        QVERIFY(w.find<QPushButton>("btnSinglePC")->isChecked());
        QVERIFY(!w.find<QPushButton>("btnLanPC")->isChecked());

        // Saving after the failed attempt must store the single computer, not the choice that was
        // tried, and the list must still show its three students.
        w.press("btnSave");
        QVERIFY(testsupport::readFile(folder + "/config.xml").contains("<ConnectionType>0</ConnectionType>"));
        QCOMPARE(w.page(), int(piList));
        QCOMPARE(w.find<QAbstractItemView>("dgPatients")->model()->rowCount(), 3);
        // Adding a record shows that the local database still takes writes: three students become
        // four.
        w.trigger("miAdd");
        w.find<QCheckBox>("cbDontPass")->click();
        w.press("btnSave");
        QCOMPARE(w.lastToast(), QString("Запись успешно добавлена"));
        QCOMPARE(w.value("SELECT count(*) FROM Patients"), QString("4"));
    }

    // The student found by his policy number is the one whose papers print.
    void printedFromTheMenu_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Карта диспансеризации")
            << QByteArray("miCard") << 1 << QStringList{"Фамилия, имя, отчество: ПЕТРОВА АННА ИВАНОВНА"};
        QTest::newRow("Анамнестическая анкета")
            << QByteArray("N13") << 1 << QStringList{"Фамилия, имя, отчество: ПЕТРОВА АННА ИВАНОВНА"};
        // The plan is looked for as the plain digits 4817, so a report that printed it with a
        // thousands separator would fail.
        QTest::newRow("Отчет о результатах")
            << QByteArray("N12") << 4
            << QStringList{"Сведения о результатах проведения ежегодной диспансеризации студентов",
                           QString::number(PlannedSecondYear)};
    }
    void printedFromTheMenu()
    {
        QFETCH(QByteArray, item);
        QFETCH(QStringList, lines);
        Window w(folderWithStudents());
        auto *search = w.find<QLineEdit>("edtSearch");
        // 2222 is the policy of ПЕТРОВА, the second student, so printing the first row of the full
        // list would be noticed.
        QTest::keyClicks(search, "2222");
        QTest::keyClick(search, Qt::Key_Return);
        w.trigger(item.constData());
        // Errors are checked before the reports are counted, so a failed print shows its own
        // message and not just a wrong count.
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
        QCOMPARE(w.dialogs.reports.size(), 1);
        const PreparedReport &report = w.dialogs.reports.first();
        QTEST(int(report.PageCount()), "pages");
        const QString text = report.PlainText();
        for (const QString &line : lines)
            QVERIFY2(text.contains(line), qPrintable(text));
        // The space matters: ПЕТРОВ alone is also found inside ПЕТРОВА, while "ПЕТРОВ " matches
        // only the other student's surname followed by his name.
        QVERIFY2(!text.contains("ПЕТРОВ "), qPrintable(text)); // nobody else's papers
    }

    void unloadedFromTheMenu()
    {
        Window w(folderWithStudents());
        w.trigger("N4");
        const QString file = QDir::homePath() + "/Desktop/zoriva_Борский район.db3";
        QCOMPARE(w.lastToast(), QString("База успешно выгружена на рабочий стол в файл zoriva_Борский район.db3"));
        // The unloaded file is opened as a database of its own, which shows that it is complete
        // and readable apart from the program's.
        QCOMPARE(LocalClient(file).ExecuteList("SELECT group_concat(Fam, ',') FROM Patients").Get(1, 0),
                 QString("ПЕТРОВ,ПЕТРОВА,СИДОРОВ"));
    }
};

// The class is declared in this source file, so its moc output is included after it; QTEST_MAIN
// supplies the QApplication that the widgets need.
QTEST_MAIN(TestWindowUser)
#include "test_windowuser.moc"
