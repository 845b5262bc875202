// Page "Диагноз" over a real database: its states, the buttons and the Delete key, the save's
// deletion of the listed rows, the code field's keys and the name search.
#include "records/widgets/diagnosispage.h"
#include "records/widgets/radiogroup.h"
#include "storage/localclient.h"
#include "storage/seeding.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {

// QTest::keyClicks sends Latin-1 only; the Russian layout types Cyrillic.
void typeText(QWidget *widget, const QString &text)
{
    // The key code is unknown on purpose and the character travels as the event's text, so the
    // receiving field has to work from the text.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

// Drives the page by mouse and key events and compares what its controls show with what the
// database holds. Controls are found by object name, so renaming one in the page breaks these
// cases at run time and not at compile time.
class TestDiagnosisPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LocalClient> m_client;
    // Declared after m_client and so destroyed first, because the page reaches the client through
    // a function that dereferences m_client.
    std::unique_ptr<DiagnosisPage> m_page;
    // Collects every notification of the page; cleanup demands that there were none.
    QStringList m_messages;
    int m_databases = 0;
    // The ID of the first student that init adds to the new database.
    static constexpr qint64 Student = 1;

    // Looks the child up by type and object name. A missing one ends the whole run with its name,
    // which tells more than a crash on a null pointer in some later line.
    template <typename T = QWidget>
    T *control(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit *code() const { return control<QLineEdit>("edtDiagnose"); }
    QCheckBox *healthy() const { return control<QCheckBox>("cbDiagnose"); }
    QTableView *grid() const { return control<QTableView>("dgDiagnoses"); }
    void click(const char *button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }

    // Selects the old text first, so the first accepted character replaces it; otherwise the new
    // code would be appended to a field that takes five characters at most. Sending keys instead
    // of setting the text lets the field's own key handling take part.
    void typeCode(const QString &text)
    {
        code()->selectAll();
        typeText(code(), text);
    }
    void addCode(const QString &text)
    {
        typeCode(text);
        click("btnAddDiagnose");
    }
    // Source|Code|Harakter of the student's rows, by ID.
    QStringList storedRows(qint64 student)
    {
        // Reads the tables past the page. Each text starts with the row's ID, for example
        // "1|1|A00|" followed by Harakter, which lets changeKeepsRowAndStudent tell a changed row
        // from a deleted and re-added one. The join leaves out rows whose Dest is not in the
        // dictionary.
        const ResultTable rows = m_client->ExecuteList(
            QStringLiteral("SELECT pds.ID, pds.Source, pd.Code, pds.Harakter FROM PersonDiagnoses pds "
                           "JOIN PersonDiagnose pd ON pd.ID = pds.Dest WHERE pds.Source = ? ORDER BY pds.ID"),
            {student});
        QStringList texts;
        for (int row = 1; row <= rows.RowCount(); ++row)
            texts << QStringList{rows.Get(row, 0), rows.Get(row, 1), rows.Get(row, 2), rows.Get(row, 3)}.join(u'|');
        return texts;
    }

private slots:
    // A student without diagnoses on a page just shown.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_client = std::make_unique<LocalClient>(m_dir.filePath(QStringLiteral("p%1.db3").arg(++m_databases)));
        CreateDiagnoses(*m_client, testsupport::fixturesFolder());
        for (int i = 0; i < 2; ++i) {
            TSQLPatients student;
            m_client->Add(student);
        }
        // The page gets a function that answers the client and another that receives its messages;
        // both capture this test object, which outlives the page.
        m_page = std::make_unique<DiagnosisPage>([this]() -> StorageClient & { return *m_client; },
                                                 [this](const QString &text, NotificationKind) { m_messages << text; });
        m_page->resize(890, 500);
        m_page->show();
        // The search case needs keyboard focus and a popup, which a window not yet on screen may
        // not get.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // FillDiagnoses takes no student, so the student has to be set before it.
        m_page->SetStudent(Student);
        m_page->FillDiagnoses();
    }

    void cleanup()
    {
        // The page goes before the client it uses. The comparison comes last because a failed
        // QCOMPARE returns at once and would skip the resets, and so it also covers messages sent
        // while the page is destroyed.
        m_page.reset();
        m_client.reset();
        QCOMPARE(m_messages, QStringList());
    }

    // The rows follow one scenario, each going about one step further: uncheck the box, type a
    // code, add it, delete it. Unchecking alone already enables adding, an unknown code disables
    // it again, and changing and deleting need a row in the list. Deleting the last row checks the
    // box again and disables the panel and the grid.
    void statesFollowTheListAndTheCheckBox_data()
    {
        QTest::addColumn<bool>("uncheck");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("deleteKey");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("entry"); // panel and grid
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<bool>("canEdit"); // and delete
        QTest::addColumn<int>("rows");
        QTest::newRow("healthy") << false << "" << false << false << true << false << false << false << 0;
        QTest::newRow("unchecked, empty list") << true << "" << false << false << false << true << true << false << 0;
        QTest::newRow("unknown code") << true << "A99" << false << false << false << true << false << false << 0;
        QTest::newRow("known code") << true << "A01.1" << false << false << false << true << true << false << 0;
        QTest::newRow("one added") << true << "A01.1" << true << false << false << true << true << true << 1;
        QTest::newRow("the only one deleted")
            << true << "A01.1" << true << true << true << false << false << false << 0;
    }
    void statesFollowTheListAndTheCheckBox()
    {
        QFETCH(bool, uncheck);
        QFETCH(QString, typed);
        QFETCH(bool, add);
        QFETCH(bool, deleteKey);
        QFETCH(bool, checked);
        QFETCH(bool, entry);
        QFETCH(bool, canAdd);
        QFETCH(bool, canEdit);
        QFETCH(int, rows);

        if (uncheck)
            QTest::mouseClick(healthy(), Qt::LeftButton);
        typeText(code(), typed);
        if (add)
            click("btnAddDiagnose");
        // The key goes to the grid and not to the delete button, so this covers the keyboard way
        // of deleting.
        if (deleteKey)
            QTest::keyClick(grid(), Qt::Key_Delete);

        QCOMPARE(healthy()->isChecked(), checked);
        QCOMPARE(m_page->PracticallyHealthy(), checked);
        QCOMPARE(control("pnlDiagnose")->isEnabled(), entry);
        QCOMPARE(grid()->isEnabled(), entry);
        QCOMPARE(control("btnAddDiagnose")->isEnabled(), canAdd);
        QCOMPARE(control("btnEditDiagnose")->isEnabled(), canEdit);
        QCOMPARE(control("btnDeleteDiagnose")->isEnabled(), canEdit);
        // The grid and the table must agree on the same number, so a row shown but not stored, or
        // stored but not shown, fails.
        QCOMPARE(grid()->model()->rowCount(), rows);
        QCOMPARE(storedRows(Student).size(), rows);
    }

    // The repeat is dropped silently: one row remains, and cleanup would fail on any message about
    // it.
    void sameCodeTwiceLeavesOneRow()
    {
        healthy()->setChecked(false);
        addCode("A00");
        addCode("A00");
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(storedRows(Student).size(), 1);
    }

    // After the second add the selection is still on the first row, so the code field goes back
    // from the typed A01 to A00 and the label to that entry's name.
    void addingReloadsTheRowSelectedBefore()
    {
        healthy()->setChecked(false);
        addCode("A00");
        addCode("A01");
        QCOMPARE(grid()->currentIndex().row(), 0);
        QCOMPARE(code()->text(), "A00");
        QCOMPARE(control<QLabel>("lblDiagnose")->text(), "Холера");
    }

    void changeKeepsRowAndStudent()
    {
        healthy()->setChecked(false);
        addCode("A00");
        // Taken before the change for the sake of the ID, the part before the first bar.
        const QStringList added = storedRows(Student);
        control<RadioGroup>("rgHarakter")->setItemIndex(1);
        typeCode("A05.1");
        click("btnEditDiagnose");
        const QString id = added.first().section(u'|', 0, 0);
        // Comparing the whole list also proves that the change did not add a second row.
        QCOMPARE(storedRows(Student), QStringList{id + "|1|A05.1|хроническое заболевание"});
        QCOMPARE(grid()->model()->index(0, 1).data().toString(), "A05.1");
    }

    void clickShowsStoredAttributes()
    {
        healthy()->setChecked(false);
        addCode("A00");
        // Writes past the page a DispUch that is none of the group's items. After the reload the
        // group must show no choice, index -1, instead of keeping the earlier one.
        m_client->Execute(QStringLiteral("UPDATE PersonDiagnoses SET DispUch = 'неизвестно', DisNew = 1"));
        m_page->FillDiagnoses();
        QCOMPARE(control<RadioGroup>("rgDispUch")->itemIndex(), -1);
        QCOMPARE(control<QCheckBox>("cbDisNew")->isChecked(), true);
    }

    void listedDiagnosesDeletionRemovesTheStudentsRows()
    {
        healthy()->setChecked(false);
        addCode("A00");
        addCode("A01");
        // Gives the second student a row through the same page, then returns to the first, so the
        // page has shown both students before the deletion is asked for.
        m_page->SetStudent(2);
        healthy()->setChecked(false);
        addCode("A02");
        m_page->SetStudent(Student);
        healthy()->setChecked(true);

        QVERIFY(m_page->ListedDiagnosesDeletion(2).isEmpty()); // another student's save leaves them alone
        // The page only hands over the statements; they take effect when the caller executes them,
        // here as one batch.
        m_client->ExecuteBatch(m_page->ListedDiagnosesDeletion(Student));
        QCOMPARE(storedRows(Student), QStringList());
        QCOMPARE(storedRows(2).size(), 1);
    }

    void finderPicksCodeIntoCodeField()
    {
        healthy()->setChecked(false);
        auto *search = control<QLineEdit>("edtDiagnoseSearch");
        search->setFocus();
        typeText(search, "БРЮШН");
        QAbstractItemView *popup = search->completer()->popup();
        // The popup may open some time after the last key, so this waits for it instead of
        // checking once.
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->model()->index(0, 0).data().toString(), "A01.0 — Брюшной тиф");
        // Down selects the first suggestion and Return accepts it. The keys go to the popup, which
        // takes the keyboard while it is open.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);

        // The suggestion reads "A01.0 — Брюшной тиф", but only the code may reach the field. The
        // label and the button must follow as they do after typing.
        QCOMPARE(code()->text(), "A01.0");
        QCOMPARE(control<QLabel>("lblDiagnose")->text(), "Брюшной тиф");
        QVERIFY(control("btnAddDiagnose")->isEnabled());
    }

    // The field accepts by position: a letter, two digits, a point, a digit. With "a0111" the
    // first three give A01, the fourth key becomes the point and the fifth stays 1, which makes
    // A01.1. A refused key leaves the text as it is, so "A0Z1" goes from A0 straight to A01.
    void codeFieldKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::newRow("code") << "A01.1"
                              << "A01.1" << true;
        QTest::newRow("lower case") << "a01.1"
                                    << "A01.1" << true;
        QTest::newRow("Russian layout") << "В55.5"
                                        << "D55.5" << false;
        QTest::newRow("Russian layout, lower case") << "ф01ю1"
                                                    << "A01.1" << true;
        QTest::newRow("digit as fourth becomes point") << "a0111"
                                                       << "A01.1" << true;
        QTest::newRow("comma key as fourth becomes point") << "a01б1"
                                                           << "A01.1" << true;
        QTest::newRow("digit first refused") << "5A00"
                                             << "A00" << true;
        QTest::newRow("second letter refused") << "AA00"
                                               << "A00" << true;
        QTest::newRow("letter after digits refused") << "A0Z1"
                                                     << "A01" << true;
        QTest::newRow("five at most") << "A01.12"
                                      << "A01.1" << true;
        QTest::newRow("not in the dictionary") << "A99"
                                               << "A99" << false;
    }
    void codeFieldKeys()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, known);
        // The field belongs to the panel that is disabled while the box is checked.
        healthy()->setChecked(false);
        typeText(code(), typed);
        QCOMPARE(code()->text(), text);
        // The colour and the add button must give the same answer on whether the code is in the
        // dictionary: D55.5 is well formed but unknown, so it is red and cannot be added.
        QCOMPARE(code()->palette().color(QPalette::Base), known ? QColor(0, 255, 0) : QColor(Qt::red));
        QCOMPARE(control("btnAddDiagnose")->isEnabled(), known);
    }

    void clearCodeEmptiesTheField()
    {
        healthy()->setChecked(false);
        // A known code first, so that the button is enabled and its disabling below can be put
        // down to ClearCode.
        typeCode("A00");
        m_page->ClearCode();
        QCOMPARE(code()->text(), "");
        QVERIFY(!control("btnAddDiagnose")->isEnabled());
    }

    // Leaves the page as the window shows it next to the test, for a look at its layout.
    void rendersOffscreen()
    {
        healthy()->setChecked(false);
        addCode("A01.1");
        control<RadioGroup>("rgHarakter")->setItemIndex(1);
        addCode("A04.7");
        const QImage image = m_page->grab().toImage();
        // A relative name, so the picture lands in the working directory and replaces that of the
        // previous run.
        QVERIFY(image.save(QStringLiteral("tsDS.png")));
        // The image is measured in device pixels, so this equals the size set in init only at a
        // scale factor of 1.
        QCOMPARE(image.size(), QSize(890, 500));
    }
};

QTEST_MAIN(TestDiagnosisPage)
#include "test_diagnosispage.moc"
