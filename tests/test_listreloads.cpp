// The student list through its reloads, driven as a user drives it: the order chosen by a click on
// a title and the selected student stay through the invoice switch, a save and a delete.
#include "app/frmmain.h"
#include "records/widgets/studentgrid.h"
#include "records/widgets/studentlistmodel.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>

namespace {

// Stored in this order, so that the query order is not the order of the surnames.
const QStringList kSurnames{"ЖУКОВ", "АБРАМОВ", "ЯКОВЛЕВ", "ЕЛИСЕЕВ", "БЕЛОВ"};
// ЕЛИСЕЕВ is the fourth name in kSurnames, and a new database numbers students from 1 in the order
// they are added, so his ID is 4. Reordering the names breaks this and the ID lists in the tests.
constexpr qint64 Eliseev = 4;
constexpr int SurnameColumn = 2;

// Shows the window and plays the user's mouse on it. The helpers take their click points from the
// laid-out grid, so the constructor first waits until the window is exposed.
struct ListWindow : WindowFixture {
    StudentGrid *grid;

    explicit ListWindow(const QString &folder) : WindowFixture(folder), grid(find<StudentGrid>("dgPatients"))
    {
        frm->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm.get()));
    }

    StudentListModel *model() const { return static_cast<StudentListModel *>(grid->model()); }
    StorageClient &db() { return installation.Client(); }

    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (int row = 0; row < model()->rowCount(); ++row)
            ids << model()->IdAt(row);
        return ids;
    }

    void clickTitle(int column)
    {
        QHeaderView *header = grid->horizontalHeader();
        // The section position already allows for horizontal scrolling. Half the width is added to
        // hit the middle of the title, away from the edges where a press would start a resize.
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }

    QPoint cellOf(qint64 id) const
    {
        // The row is looked up at each call, because a sort or a reload moves the student and a
        // point kept from before could hit another one.
        return grid->visualRect(model()->index(model()->RowOfId(id), SurnameColumn)).center();
    }

    void clickStudent(qint64 id) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellOf(id)); }

    QString cell(const char *column, qint64 id)
    {
        // Reads the stored value, not what the grid shows. A column name cannot be a bound
        // parameter, so it is pasted into the text, while the ID is bound.
        return db().ExecuteList(QStringLiteral("SELECT %1 FROM Patients WHERE ID = ?").arg(column), {id}).Get(1, 0);
    }
};

} // namespace

class TestListReloads : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

    // A program folder whose МО is chosen and whose five students are stored.
    QString folderWithStudents()
    {
        const QString folder = testsupport::programFolderWithLists(m_dir.filePath(QString::number(++m_case)));
        // This window lives until the method returns. It is gone before the caller opens a
        // ListWindow on the same folder, which then starts with the МО and the students in place.
        WindowFixture first(folder);
        QTest::keyClick(first.find<QComboBox>("cbbMO"), Qt::Key_Down);
        first.click("btnSave");
        for (const QString &surname : kSurnames) {
            TSQLPatients student;
            student.Fam = surname;
            first.installation.Client().Add(student);
        }
        return folder;
    }

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

    void spaceTwiceSwitchesTheSameStudentTwice()
    {
        ListWindow w(folderWithStudents());
        w.clickTitle(SurnameColumn);
        // Alphabetical order by ID: АБРАМОВ 2, БЕЛОВ 5, ЕЛИСЕЕВ 4, ЖУКОВ 1, ЯКОВЛЕВ 3.
        const QList<qint64> bySurname{2, 5, 4, 1, 3};
        QCOMPARE(w.shownIds(), bySurname);
        w.clickStudent(Eliseev);

        QTest::keyClick(w.grid, Qt::Key_Space);
        QCOMPARE(w.cell("SchetCMO", Eliseev), QString("ДА"));
        QCOMPARE(w.shownIds(), bySurname);
        QCOMPARE(w.grid->SelectedId(), Eliseev);

        // There is no click between the two presses, so this one finds its student only if the
        // selection outlived the reload after the first.
        QTest::keyClick(w.grid, Qt::Key_Space);
        QCOMPARE(w.cell("SchetCMO", Eliseev), QString("НЕТ"));
        // НЕТ is not empty, so the row of ЕЛИСЕЕВ still counts. A second press that landed on
        // another student would make the count 2.
        QCOMPARE(w.db().ExecuteList("SELECT count(*) FROM Patients WHERE SchetCMO <> ''").Get(1, 0), QString("1"));
        QCOMPARE(w.grid->horizontalHeader()->sortIndicatorSection(), SurnameColumn);
    }

    void saveKeepsOrderAndStudent()
    {
        ListWindow w(folderWithStudents());
        w.clickTitle(SurnameColumn);
        w.clickTitle(SurnameColumn);
        const QList<qint64> bySurnameDown{3, 1, 4, 5, 2};
        QCOMPARE(w.shownIds(), bySurnameDown);
        w.clickStudent(Eliseev);
        QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, w.cellOf(Eliseev));
        QCOMPARE(w.frm->Pages()->currentIndex(), int(piVrach1));
        w.find<QCheckBox>("cbDontPass")->click();
        w.click("btnSave");

        QCOMPARE(w.cell("DontPass", Eliseev), QString("1"));
        QCOMPARE(w.frm->Pages()->currentIndex(), int(piList));
        QCOMPARE(w.shownIds(), bySurnameDown);
        QCOMPARE(w.grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(w.grid->SelectedId(), Eliseev);
    }

    void deleteKeepsOrderAndSelectsTheNextStudent()
    {
        ListWindow w(folderWithStudents());
        w.clickTitle(SurnameColumn);
        w.clickStudent(Eliseev);
        w.click("btnDeletePatient");

        QCOMPARE(w.db().ExecuteList("SELECT count(*) FROM Patients WHERE ID = 4").Get(1, 0), QString("0"));
        QCOMPARE(w.shownIds(), (QList<qint64>{2, 5, 1, 3}));
        QCOMPARE(w.grid->SelectedId(), qint64(1)); // ЖУКОВ took ЕЛИСЕЕВ's row
    }
};

QTEST_MAIN(TestListReloads)
#include "test_listreloads.moc"
