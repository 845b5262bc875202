// The server name stored in config.xml as the user meets it: shown in its box on the connection
// page, and kept by every save and across a restart.
#include "app/frmmain.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Used both to write the file and to search it after a save, so a save must keep the element on
// one line with no blanks around the name.
const QByteArray kServerEntry = "<ConnectionString>srv-7.local</ConnectionString>";

// The steps a user takes on the two settings pages. Both save helpers open their page first, so
// they work whichever page is showing.
struct Window : WindowFixture {
    using WindowFixture::WindowFixture;

    QLineEdit *serverBox() { return find<QLineEdit>("edtServerName"); }
    void openConnectionPage() { find<QAction>("miConnectionSetting")->trigger(); }
    // Changes the MO by keyboard and saves. The server box is not touched on this page, yet the
    // save must keep its name.
    void saveMOPage()
    {
        find<QAction>("miSelectMO")->trigger();
        QTest::keyClick(find<QComboBox>("cbbMO"), Qt::Key_Down);
        click("btnSave");
    }
    // Saves the page just as it opened, so the name written is the one the box was filled with.
    void saveConnectionPage()
    {
        openConnectionPage();
        click("btnSave");
    }
};

} // namespace

class TestServerName : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    // A program folder whose config.xml names a server.
    QString folderWithServer()
    {
        // The folder is made first and config.xml is put into it before a Window is built on it,
        // since the settings are to be found there at start.
        const QString folder = testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case)));
        testsupport::writeFile(folder + "/config.xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n\t<connection>\r\n"
                               "\t\t<ConnectionType>0</ConnectionType>\r\n\t\t<ConnectionMode>1</ConnectionMode>\r\n"
                               "\t\t"
                                   + kServerEntry
                                   + "\r\n\t\t<SelectedMO>-1</SelectedMO>\r\n"
                                     "\t</connection>\r\n</config>\r\n");
        return folder;
    }

    // Reads the file from disk at each call, so a check sees what the last save left there and not
    // the settings in memory.
    static QByteArray config(const QString &folder) { return testsupport::readFile(folder + "/config.xml"); }

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

    void storedNameSurvivesEverySave_data()
    {
        QTest::addColumn<bool>("connectionPage"); // else the МО page
        QTest::newRow("МО page") << false;
        QTest::newRow("connection page") << true;
    }
    void storedNameSurvivesEverySave()
    {
        QFETCH(bool, connectionPage);
        const QString folder = folderWithServer();
        {
            // The inner block destroys this window before the next one opens the same folder,
            // which stands for a restart.
            Window w(folder);
            if (connectionPage)
                w.saveConnectionPage();
            else
                w.saveMOPage();
            // On a failure the whole file is printed, to show what the save made of it.
            QVERIFY2(config(folder).contains(kServerEntry), config(folder).constData());
        }
        Window again(folder);
        QCOMPARE(again.installation.Settings().server, QString("srv-7.local"));
        again.openConnectionPage();
        QCOMPARE(again.serverBox()->text(), QString("srv-7.local"));
    }

    // The danger is text left in the box: after the cancel another page is saved, and that save
    // must write the stored name, not other-host.
    void nameTypedThenCancelledIsNotWritten()
    {
        const QString folder = folderWithServer();
        Window w(folder);
        w.openConnectionPage();
        QCOMPARE(w.serverBox()->text(), QString("srv-7.local"));
        // Typing replaces a selection; without it other-host would be added to the stored name.
        w.serverBox()->selectAll();
        QTest::keyClicks(w.serverBox(), "other-host");
        w.click("btnCancel");
        w.saveMOPage();
        QVERIFY2(config(folder).contains(kServerEntry), config(folder).constData());
        // Opening the page again fills the box from the settings, so the cancelled text is gone
        // from the screen as well.
        w.openConnectionPage();
        QCOMPARE(w.serverBox()->text(), QString("srv-7.local"));

        // Ctrl+A selects the old name so that srv-8 replaces it whole.
        QTest::keyClick(w.serverBox(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.serverBox(), "srv-8");
        w.click("btnSave"); // a name saved on its own page is the new one
        QVERIFY(config(folder).contains("<ConnectionString>srv-8</ConnectionString>"));
    }
};

QTEST_MAIN(TestServerName)
#include "test_servername.moc"
