// Names in the Russian order, as a user meets them in the examination form: the suggestion lists
// and the institutions ignore letter case and keep Ё beside Е, and the institutions read in upper
// case whatever case the installation's list has them in.
#include "app/frmmain.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QCompleter>

namespace {

// QTest::keyClicks sends Latin-1 only; the Russian layout types Cyrillic.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

struct FormWindow : WindowFixture {
    explicit FormWindow(const QString &folder) : WindowFixture(folder)
    {
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
    }
};

} // namespace

class TestRussianOrder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

    void suggestionsInRussianOrder()
    {
        const QString folder = testsupport::programFolderWithLists(m_dir.filePath("suggestions"));
        {
            WindowFixture first(folder);
            first.chooseFirstMO();
            // Surnames of older databases, not all of them in upper case.
            for (const char *surname : {"ЯКОВЛЕВ", "ЁЛКИН", "ежов", "АБРАМОВ", "Елисеев", "ЕМЕЛЬЯНОВ"}) {
                TSQLPatients student;
                student.Fam = QString::fromUtf8(surname);
                first.installation.Client().Add(student);
            }
        }
        FormWindow w(folder);
        w.click("btnAddPatient");
        auto *fam = w.find<QComboBox>("cbbFam");
        QCOMPARE(itemsOf(fam), QStringList({"АБРАМОВ", "ежов", "Елисеев", "ЕМЕЛЬЯНОВ", "ЁЛКИН", "ЯКОВЛЕВ"}));

        fam->setFocus();
        typeText(fam, "Е");
        QAbstractItemModel *offered = fam->completer()->completionModel();
        QStringList shown;
        for (int row = 0; row < offered->rowCount(); ++row)
            shown << offered->index(row, 0).data().toString();
        QCOMPARE(shown, QStringList({"ежов", "Елисеев", "ЕМЕЛЬЯНОВ"}));
    }

    void institutionsInUpperCaseAndRussianOrder()
    {
        const QString folder = m_dir.filePath("institutions");
        QDir().mkpath(folder);
        testsupport::writeFile(
            folder + "/institutions.txt",
            QString("Ёлкинский техникум\nакадемия связи\nЕланский колледж\nЯрский институт\n").toUtf8());
        FormWindow w(folder);
        w.chooseFirstMO();
        w.click("btnAddPatient");
        QCOMPARE(itemsOf(w.find<QComboBox>("cbbUZ")),
                 QStringList({"АКАДЕМИЯ СВЯЗИ", "ЕЛАНСКИЙ КОЛЛЕДЖ", "ЁЛКИНСКИЙ ТЕХНИКУМ", "ЯРСКИЙ ИНСТИТУТ"}));
    }
};

QTEST_MAIN(TestRussianOrder)
#include "test_russianorder.moc"
