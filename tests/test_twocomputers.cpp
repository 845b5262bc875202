// Two computers on one database: a server computer's window and a network computer's window, each
// in its own program folder, on the real server the first one runs. No save overwrites what the
// other computer wrote unseen, no half-made student is seen by the other, and a save that failed
// can be made again.
#include "app/notifications.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "storage/config.h"
#include "storage/localclient.h"
#include "storage/remote/accesskey.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>

namespace {

struct Computer : WindowFixture {
    explicit Computer(const QString &folder) : WindowFixture(folder)
    {
        frm->show();
        if (frm->Pages()->currentIndex() == piMO)
            chooseFirstMO();
    }
    StudentGrid *grid() const { return find<StudentGrid>("dgPatients"); }
    int listed() const { return grid()->model()->rowCount() - (listedIds().isEmpty() ? 1 : 0); }
    QList<qint64> listedIds() const
    {
        QList<qint64> ids;
        const auto *model = static_cast<StudentListModel *>(grid()->model());
        for (int row = 0; row < model->rowCount(); ++row)
            if (const qint64 id = model->IdAt(row))
                ids << id;
        return ids;
    }
    void open(qint64 id)
    {
        grid()->SelectId(id);
        click("btnEditPatient");
        QCOMPARE(frm->Pages()->currentIndex(), int(piVrach1));
    }
    void showTab(int page)
    {
        QTabBar *tabs = frm->Pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    }
    QComboBox *surname() const { return find<QComboBox>("cbbFam"); }
    QComboBox *name() const { return find<QComboBox>("cbbIm"); }
    // Saved without the examination's checks, which the students of these tests do not fill.
    void save()
    {
        find<QCheckBox>("cbDontPass")->setChecked(true);
        click("btnSave");
    }
    QStringList toasts() const
    {
        QStringList texts;
        for (const auto *toast : frm->Notifications()->toasts())
            texts << toast->notification().text;
        return texts;
    }
    QString told() const { return toasts().value(toasts().size() - 1); }
};

} // namespace

class TestTwoComputers : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_port;
    QString m_serverFolder, m_networkFolder;
    std::unique_ptr<Computer> m_server, m_network;
    int m_case = 0;

    QString m_database;

    const QString &database() const { return m_database; }
    // Read through a connection of its own, as another program would see the file.
    qint64 count(const QString &sql, const QVariantList &params = {}) const
    {
        return LocalClient(database()).ExecuteList(sql, params).GetInt(1, 0);
    }
    QString text(const QString &sql, const QVariantList &params = {}) const
    {
        return LocalClient(database()).ExecuteList(sql, params).Get(1, 0);
    }
    qint64 addStudent(const QString &fam, const QString &im = QStringLiteral("ИВАН"))
    {
        TSQLPatients student;
        student.Fam = fam;
        student.Im = im;
        student.Sex = QStringLiteral("М");
        student.Kurs = 1;
        LocalClient(database()).Add(student);
        return student.ID;
    }
    void startServer() { m_server = std::make_unique<Computer>(m_serverFolder); }
    // Both lists read the database again, as they do by themselves within seconds.
    void reloadBoth()
    {
        for (Computer *c : {m_server.get(), m_network.get()}) {
            c->frm->ShowPage(piConnection, false);
            c->click("btnSave");
        }
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QDir::setCurrent(testsupport::fixturesFolder());
        const QString run = m_dir.filePath("run");
        QDir().mkpath(run);
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run)); // the server's local socket, ours alone
    }

    // Each case on a database of its own, with the server computer's window and the network one's.
    void init()
    {
        ++m_case;
        m_port = QString::number(testsupport::freePort());
        m_serverFolder = testsupport::programFolderWithLists(m_dir.filePath(QString("server%1").arg(m_case)));
        m_networkFolder = testsupport::programFolderWithLists(m_dir.filePath(QString("network%1").arg(m_case)));
        SaveConfig(m_serverFolder + "/config.xml",
                   {ConnectionType::ServerComputer, ConnectionMode::LocalNetwork, "127.0.0.1:" + m_port}, 0);
        startServer();
        QVERIFY(m_server->frm->StartedUp());
        m_database = m_server->installation.Paths().DatabaseFile();
        SaveConfig(m_networkFolder + "/config.xml",
                   {ConnectionType::NetworkComputer, ConnectionMode::LocalNetwork, "127.0.0.1:" + m_port}, 0);
        StoreAccessKey(m_networkFolder, QString::fromLatin1(testsupport::readFile(m_serverFolder + "/server.key")));
        m_network = std::make_unique<Computer>(m_networkFolder);
        QVERIFY(m_network->frm->StartedUp());
    }
    void cleanup()
    {
        m_network.reset();
        m_server.reset();
    }

    // A and B open the same student; A saves, then B. B is told, sees A's values, and chooses:
    // his changes together with A's, his values over A's, A's values into his form, or nothing.
    void saveOverAnotherComputersChange_data()
    {
        QTest::addColumn<QString>("bName"); // what B types as the first name; A changes the surname
        QTest::addColumn<QString>("bSurname");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("storedSurname");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("bSaved");
        QTest::addColumn<QString>("bFormSurname");
        QTest::newRow("other field: both kept") << "ПАВЕЛ"
                                                << "ИВАНОВ" << QList<bool>{true} << "ПЕТРОВ"
                                                << "ПАВЕЛ" << true << "";
        QTest::newRow("same field: B's over A's") << "ИВАН"
                                                  << "СИДОРОВ" << QList<bool>{true} << "СИДОРОВ"
                                                  << "ИВАН" << true << "";
        QTest::newRow("same field: A's into B's form") << "ИВАН"
                                                       << "СИДОРОВ" << QList<bool>{false, true} << "ПЕТРОВ"
                                                       << "ИВАН" << false << "ПЕТРОВ";
        QTest::newRow("same field: nothing") << "ПАВЕЛ"
                                             << "СИДОРОВ" << QList<bool>{false, false} << "ПЕТРОВ"
                                             << "ИВАН" << false << "СИДОРОВ";
    }
    void saveOverAnotherComputersChange()
    {
        QFETCH(QString, bName);
        QFETCH(QString, bSurname);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, storedSurname);
        QFETCH(QString, storedName);
        QFETCH(bool, bSaved);
        QFETCH(QString, bFormSurname);
        const qint64 id = addStudent("ИВАНОВ");
        reloadBoth();
        m_server->open(id);
        m_network->open(id);

        m_server->surname()->setCurrentText("ПЕТРОВ");
        m_server->save();
        QCOMPARE(m_server->told(), QString("Запись успешно обновлена"));

        m_network->surname()->setCurrentText(bSurname);
        m_network->name()->setCurrentText(bName);
        m_network->dialogs.answers = answers;
        const int toastsBefore = m_network->toasts().size();
        m_network->save();
        QVERIFY(!m_network->dialogs.questions.isEmpty());
        QVERIFY2(m_network->dialogs.questions.first().contains("изменили на другом компьютере")
                     && m_network->dialogs.questions.first().contains("Фамилия: на другом компьютере «ПЕТРОВ»"),
                 qPrintable(m_network->dialogs.questions.first()));
        QVERIFY(m_network->toasts().contains("Запись не сохранена: её изменили на другом компьютере"));
        QCOMPARE(text("SELECT Fam FROM Patients WHERE ID = ?", {id}), storedSurname);
        QCOMPARE(text("SELECT Im FROM Patients WHERE ID = ?", {id}), storedName);
        QCOMPARE(count("SELECT count(*) FROM Patients"), 1);
        if (bSaved) {
            QCOMPARE(m_network->told(), QString("Запись успешно обновлена"));
            QCOMPARE(m_network->frm->Pages()->currentIndex(), int(piList));
            return;
        }
        QCOMPARE(m_network->frm->Pages()->currentIndex(), int(piVrach1));
        QCOMPARE(m_network->surname()->currentText(), bFormSurname);
        QCOMPARE(m_network->name()->currentText(), bName); // what A did not change stays as B typed it
        for (const QString &toast : m_network->toasts().mid(toastsBefore))
            QVERIFY2(!toast.contains("успешно"), qPrintable(toast));
        // Having taken A's values, B saves on top of A's row without a further question.
        if (bFormSurname == storedSurname) {
            m_network->dialogs.questions.clear();
            m_network->click("btnSave");
            QCOMPARE(m_network->told(), QString("Запись успешно обновлена"));
            QVERIFY(m_network->dialogs.questions.isEmpty());
            QCOMPARE(text("SELECT Im FROM Patients WHERE ID = ?", {id}), bName);
        }
    }

    // A edits, B deletes, A saves: A is told; "Нет" keeps the form, "Да" saves him anew.
    void studentDeletedOnTheOtherComputer()
    {
        const qint64 id = addStudent("УДАЛЕННЫЙ");
        reloadBoth();
        m_server->open(id);
        m_server->surname()->setCurrentText("ОСТАВЛЕННЫЙ");
        m_network->grid()->SelectId(id);
        m_network->click("btnDeletePatient");
        QCOMPARE(count("SELECT count(*) FROM Patients"), 0);

        m_server->dialogs.answers = {false};
        m_server->save();
        QCOMPARE(m_server->told(), QString("Запись не сохранена: студент удалён на другом компьютере"));
        QVERIFY(m_server->dialogs.questions.last().contains("Сохранить их как нового студента?"));
        QCOMPARE(m_server->frm->Pages()->currentIndex(), int(piVrach1));
        QCOMPARE(m_server->surname()->currentText(), QString("ОСТАВЛЕННЫЙ"));
        QCOMPARE(count("SELECT count(*) FROM Patients"), 0);

        m_server->dialogs.answers = {true};
        m_server->click("btnSave");
        QCOMPARE(m_server->told(), QString("Запись успешно добавлена"));
        QCOMPARE(count("SELECT count(*) FROM Patients WHERE Fam = 'ОСТАВЛЕННЫЙ' AND Im = 'ИВАН'"), 1);
        QCOMPARE(count("SELECT count(*) FROM Patients"), 1);
    }

    // A student being added, with a diagnosis, is nowhere in the database until his save; then he
    // and his diagnosis are there at once, and the other computer's list shows him by itself.
    void studentBeingAddedIsNobodyElses()
    {
        addStudent("ПЕРВЫЙ");
        reloadBoth();
        QCOMPARE(m_network->listed(), 1);
        m_server->click("btnAddPatient");
        m_server->surname()->setCurrentText("НОВИКОВ");
        m_server->showTab(piDS);
        m_server->find<QCheckBox>("cbDiagnose")->setChecked(false);
        m_server->find<QLineEdit>("edtDiagnose")->setText("A01.0");
        m_server->click("btnAddDiagnose");
        QCOMPARE(count("SELECT count(*) FROM Patients"), 1);
        QCOMPARE(count("SELECT count(*) FROM PersonDiagnoses"), 0);
        QTest::qWait(2500); // longer than the other list takes to follow a write
        QCOMPARE(m_network->listed(), 1);

        m_server->showTab(piVrach1);
        m_server->save();
        QCOMPARE(m_server->told(), QString("Запись успешно добавлена"));
        const qint64 id = count("SELECT ID FROM Patients WHERE Fam = 'НОВИКОВ'");
        QCOMPARE(count("SELECT count(*) FROM PersonDiagnoses pds JOIN PersonDiagnose pd ON pd.ID = pds.Dest "
                       "WHERE pds.Source = ? AND pd.Code = 'A01.0'",
                       {id}),
                 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_network->listed(), 2, 5000);
    }

    // "Практически здоров" deletes only the diagnoses A saw: one B added meanwhile is asked about.
    void healthyDeletesOnlyTheDiagnosesSeen()
    {
        const qint64 id = addStudent("БОЛЬНОВ");
        TSQLPersonDiagnoses diagnosis;
        LocalClient(database()).ManyAdd(diagnosis, id, 1, true);
        reloadBoth();
        m_server->open(id);
        m_server->showTab(piDS);
        m_server->find<QCheckBox>("cbDiagnose")->setChecked(true);
        m_server->showTab(piVrach1);
        LocalClient(database()).ManyAdd(diagnosis, id, 2, true); // B's, added meanwhile

        m_server->dialogs.answers = {false};
        m_server->save();
        QVERIFY2(m_server->dialogs.questions.last().contains("добавили диагноз"),
                 qPrintable(m_server->dialogs.questions.last()));
        QCOMPARE(count("SELECT count(*) FROM PersonDiagnoses WHERE Source = ?", {id}), 2);
        QCOMPARE(m_server->frm->Pages()->currentIndex(), int(piVrach1));

        m_server->dialogs.answers = {true};
        m_server->click("btnSave");
        QCOMPARE(m_server->told(), QString("Запись успешно обновлена"));
        QCOMPARE(count("SELECT count(*) FROM PersonDiagnoses WHERE Source = ?", {id}), 0);
    }

    // A diagnosis changed on the other computer after the page showed it is not written over
    // unseen: the user is told, and a second "Изменить диагноз" writes his choice over it.
    void diagnosisChangedElsewhereIsNotOverwrittenUnseen()
    {
        const qint64 id = addStudent("ДИАГНОЗОВ");
        TSQLPersonDiagnoses diagnosis;
        LocalClient(database()).ManyAdd(diagnosis, id, 1, true);
        reloadBoth();
        m_server->open(id);
        m_server->showTab(piDS);
        m_server->find<QCheckBox>("cbDisNew")->setChecked(true);
        LocalClient(database()).Execute("UPDATE PersonDiagnoses SET Rekomend = 'САНАТОРИЙ'");

        m_server->click("btnEditDiagnose");
        QVERIFY2(m_server->told().startsWith("Диагноз не изменён: его изменили на другом компьютере"),
                 qPrintable(m_server->told()));
        QCOMPARE(text("SELECT Rekomend || DisNew FROM PersonDiagnoses"), QString("САНАТОРИЙ0"));
        QVERIFY(m_server->find<QCheckBox>("cbDisNew")->isChecked());

        m_server->click("btnEditDiagnose");
        QCOMPARE(count("SELECT DisNew FROM PersonDiagnoses"), 1);
    }

    // The list follows the other computer's adds, saves and deletes with nothing pressed, keeping
    // the user's sort, selection and scroll position.
    void listFollowsTheOtherComputer()
    {
        for (int i = 0; i < 120; ++i)
            addStudent(QString("СТУДЕНТ%1").arg(i, 3, 10, QChar('0')));
        reloadBoth();
        StudentGrid *grid = m_network->grid();
        grid->resize(600, 300);
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid->horizontalHeader()->sectionViewportPosition(2) + 5, 5)); // by surname
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid->horizontalHeader()->sectionViewportPosition(2) + 5, 5)); // descending
        const int sortColumn = grid->horizontalHeader()->sortIndicatorSection();
        const Qt::SortOrder order = grid->horizontalHeader()->sortIndicatorOrder();
        const qint64 selected = m_network->listedIds().at(60);
        grid->SelectId(selected);
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
        const int scroll = grid->verticalScrollBar()->value();

        m_server->click("btnAddPatient");
        m_server->surname()->setCurrentText("ААА ДОБАВЛЕННЫЙ");
        m_server->save();
        QTRY_COMPARE_WITH_TIMEOUT(m_network->listed(), 121, 5000);
        QCOMPARE(grid->SelectedId(), selected);
        QCOMPARE(grid->verticalScrollBar()->value(), scroll);
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), sortColumn);
        QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), order);
        QCOMPARE(m_network->listedIds().last(), count("SELECT ID FROM Patients WHERE Fam = 'ААА ДОБАВЛЕННЫЙ'"));

        const qint64 deleted = m_network->listedIds().first();
        m_server->grid()->SelectId(deleted);
        m_server->click("btnDeletePatient");
        QTRY_COMPARE_WITH_TIMEOUT(m_network->listed(), 120, 5000);
        QVERIFY(!m_network->listedIds().contains(deleted));
        QCOMPARE(grid->SelectedId(), selected);
    }

    // General data loaded before the other computer saved them are not saved over them unseen.
    void generalDataSavedElsewhereAreNotOverwritten_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("stored");
        QTest::newRow("B's over A's") << QList<bool>{true} << "от Б";
        QTest::newRow("nothing") << QList<bool>{false, false} << "от А";
    }
    void generalDataSavedElsewhereAreNotOverwritten()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(QString, stored);
        for (Computer *c : {m_server.get(), m_network.get()})
            c->find<QAction>("miGlobalData")->trigger();
        m_server->find<QLineEdit>("edtComments")->setText("от А");
        m_server->click("btnSave");
        QCOMPARE(m_server->told(), QString("Общие данные успешно обновлены"));

        m_network->find<QLineEdit>("edtComments")->setText("от Б");
        m_network->dialogs.answers = answers;
        m_network->click("btnSave");
        QVERIFY2(m_network->dialogs.questions.first().contains("Примечание: на другом компьютере «от А», у вас «от Б»"),
                 qPrintable(m_network->dialogs.questions.first()));
        QCOMPARE(text("SELECT Comments FROM Statistic WHERE Name = 'Comment'"), stored);
        QCOMPARE(m_network->frm->Pages()->currentIndex(), stored == "от Б" ? int(piList) : int(piOptions));
        if (stored == "от А")
            QCOMPARE(m_network->find<QLineEdit>("edtComments")->text(), QString("от Б"));
    }

    // While the server is down the network computer keeps the form and a draft; once the server
    // is back, the next "Сохранить" saves the student exactly once.
    void saveFailedWhileTheServerIsDownIsMadeAgain()
    {
        m_network->click("btnAddPatient");
        m_network->surname()->setCurrentText("ТЕРПЕЛИВЫЙ");
        m_server.reset(); // the server computer's program ends, and its server with it

        m_network->save();
        QVERIFY2(m_network->told().startsWith("Запись не сохранена: Ошибка подключения"),
                 qPrintable(m_network->told()));
        QVERIFY(m_network->told().contains("черновик"));
        QCOMPARE(m_network->frm->Pages()->currentIndex(), int(piVrach1));
        QCOMPARE(m_network->surname()->currentText(), QString("ТЕРПЕЛИВЫЙ"));
        QVERIFY(QFile::exists(m_networkFolder + "/draft.cbor"));

        startServer();
        // Had the window been closed meanwhile, its next start would offer the draft again.
        {
            Computer again(m_networkFolder);
            QVERIFY2(again.dialogs.questions.value(0).contains("Найден несохранённый студент ТЕРПЕЛИВЫЙ"),
                     qPrintable(again.dialogs.questions.join('|')));
            QCOMPARE(again.frm->Pages()->currentIndex(), int(piVrach1));
            QCOMPARE(again.surname()->currentText(), QString("ТЕРПЕЛИВЫЙ"));
        }
        m_network->click("btnSave");
        QCOMPARE(m_network->told(), QString("Запись успешно добавлена"));
        QCOMPARE(count("SELECT count(*) FROM Patients WHERE Fam = 'ТЕРПЕЛИВЫЙ'"), 1);
        QVERIFY(!QFile::exists(m_networkFolder + "/draft.cbor"));
    }
};

QTEST_MAIN(TestTwoComputers)
#include "test_twocomputers.moc"
