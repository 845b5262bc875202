// Qt's own dialogs speak Russian on a computer set to English: their texts, the dates and sizes of
// the file dialog and the buttons of a message box.
#include "app/commandline.h"
#include "app/qtrussian.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using DialogFactory = std::function<std::unique_ptr<QDialog>(const QString &folder, QPrinter &printer)>;

// Texts a user reads in a dialog: captions, buttons and their tips, list entries, menu commands,
// column titles and the cells of its lists.
QStringList visibleTexts(const QWidget *dialog)
{
    // A printer's name, type and place are the system's words, not Qt's texts.
    static const QStringList printerFields{QStringLiteral("printers"), QStringLiteral("type"),
                                           QStringLiteral("location")};
    // Texts may be empty here; that does no harm, since the search for English words needs a whole
    // word to match.
    QStringList texts{dialog->windowTitle()};
    for (const QWidget *widget : dialog->findChildren<QWidget *>()) {
        if (printerFields.contains(widget->objectName()))
            continue;
        texts << widget->toolTip();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        if (const auto *group = qobject_cast<const QGroupBox *>(widget))
            texts << group->title();
        if (const auto *combo = qobject_cast<const QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    for (const QAction *action : dialog->findChildren<QAction *>())
        texts << action->text();
    // Only column titles are taken from the models; the cell with a folder's type is read
    // separately in dialogHasNoEnglish().
    for (const QAbstractItemModel *model : dialog->findChildren<QAbstractItemModel *>())
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->headerData(column, Qt::Horizontal).toString();
    // The ampersand marks a shortcut letter and can stand inside a word: "Ca&ncel" would slip past
    // the search for "Cancel" if it stayed.
    texts.replaceInStrings(QStringLiteral("&"), QString());
    return texts;
}

// The English a dialog shows when Qt's Russian texts or the Russian locale are missing.
const QRegularExpression &englishWords()
{
    // Matching is case-sensitive and by whole words, so "No" is found in "No" but not in "Normal".
    // A new English text in a dialog is noticed only if one of its words is listed here.
    static const QRegularExpression words(QStringLiteral(
        "\\b(Folder|File Folder|Drive|Size|Date Modified|Cancel|Open|Look in|File name|Files of type|All Files|"
        "Name|Type|Computer|Back|Forward|Parent Directory|Create New Folder|Detail View|List View|"
        "Print|Printer|Properties|Options|Copies|Paper|Page size|Orientation|Portrait|Landscape|Margins|"
        "Basic colors|Custom colors|Hue|Red|Green|Blue|Yes|No)\\b"));
    return words;
}

// The dialog has no parent, so the caller owns it; both callers put it into a unique_ptr at once.
QFileDialog *openFileDialog(const QString &folder)
{
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Открыть базу"), folder);
    // The tests look inside the dialog for Qt's own widgets and its QFileSystemModel, which a
    // native dialog would not offer.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    return dialog;
}

// A folder with one subfolder and one file of 1536 bytes last changed on 15 December 2025, 12:30.
void fillFolder(const QString &folder)
{
    // A failed check in this helper returns only from the helper: the test is marked as failed,
    // but its caller goes on.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("архив")));
    QFile file(QDir(folder).filePath(QStringLiteral("список.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1536 bytes are exactly 1.5 × 1024, so the size column has a fraction and shows which decimal
    // separator is used.
    QCOMPARE(file.write(QByteArray(1536, 'x')), 1536);
    // Closing writes out the buffered bytes first; a write after setFileTime() would replace the
    // chosen time with the current one.
    file.close();
    // setFileTime() needs an open file, and Append keeps the 1536 bytes where a plain WriteOnly
    // would cut the file to nothing.
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(QDateTime(QDate(2025, 12, 15), QTime(12, 30)), QFileDevice::FileModificationTime));
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name. The tests rely on the
// language set up in main() before the first of them runs, so they do not install translations
// themselves.
class TestQtRussian : public QObject {
    Q_OBJECT

private slots:
    void dialogHasNoEnglish_data();
    void dialogHasNoEnglish();
    void fileDialogDatesAndSizes_data();
    void fileDialogDatesAndSizes();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void environmentKeptForOtherPrograms();
};

void TestQtRussian::dialogHasNoEnglish_data()
{
    // The column holds factories, not dialogs, so that each dialog is built inside the test, after
    // its folder has been filled and its printer exists.
    QTest::addColumn<DialogFactory>("create");
    // The lambda is wrapped explicitly because a test row stores a value under its exact type,
    // which must be that of the column.
    QTest::newRow("file") << DialogFactory(
        [](const QString &folder, QPrinter &) { return std::unique_ptr<QDialog>(openFileDialog(folder)); });
    QTest::newRow("print") << DialogFactory(
        [](const QString &, QPrinter &printer) { return std::unique_ptr<QDialog>(new QPrintDialog(&printer)); });
    QTest::newRow("page setup") << DialogFactory(
        [](const QString &, QPrinter &printer) { return std::unique_ptr<QDialog>(new QPageSetupDialog(&printer)); });
    QTest::newRow("colour") << DialogFactory([](const QString &, QPrinter &) {
        auto dialog = std::make_unique<QColorDialog>();
        // As with the file dialog, Qt's own widgets are needed here, or visibleTexts() would find
        // nothing to read.
        dialog->setOption(QColorDialog::DontUseNativeDialog);
        return std::unique_ptr<QDialog>(std::move(dialog));
    });
}

void TestQtRussian::dialogHasNoEnglish()
{
    QFETCH(DialogFactory, create);
    QTemporaryDir folder;
    fillFolder(folder.path());
    // Declared before the dialog and so destroyed after it: the print and page setup dialogs keep
    // a pointer to this printer.
    QPrinter printer;
    const std::unique_ptr<QDialog> dialog = create(folder.path(), printer);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(200); // the file dialog fills its list from another thread
    QStringList english;
    for (const QString &text : visibleTexts(dialog.get()))
        if (text.contains(englishWords()))
            english << text;
    // Dialogs without a file system model skip this block; for the file dialog it adds the type
    // shown for the subfolder, which visibleTexts() does not collect.
    if (auto *model = dialog->findChild<QFileSystemModel *>()) {
        // Column 2 is the type, where English would show a word such as "Folder".
        const QModelIndex folderRow = model->index(QDir(folder.path()).filePath(QStringLiteral("архив")), 2);
        // The macro keeps the event loop turning until the model's other thread has delivered the
        // type; reading at once could find an empty cell and pass without checking anything.
        QTRY_VERIFY(!folderRow.data().toString().isEmpty());
        if (folderRow.data().toString().contains(englishWords()))
            english << folderRow.data().toString();
    }
    // Matches are gathered first and checked once, so a failure names every English text found in
    // the dialog, separated by bars.
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
}

void TestQtRussian::fileDialogDatesAndSizes_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    // Columns count from 0: size is 1, type is 2 and date is 3. The 1536 bytes from fillFolder()
    // give 1536 / 1024 = 1.5, written with two decimals and the Russian comma.
    QTest::newRow("size") << QStringLiteral("список.csv") << 1 << QStringLiteral("1,50 KiB");
    QTest::newRow("date") << QStringLiteral("список.csv") << 3 << QStringLiteral("15.12.2025 12:30");
    QTest::newRow("folder") << QStringLiteral("архив") << 2 << QStringLiteral("Папка");
}

void TestQtRussian::fileDialogDatesAndSizes()
{
    QFETCH(QString, entry);
    QFETCH(int, column);
    QFETCH(QString, shown);
    QTemporaryDir folder;
    fillFolder(folder.path());
    const std::unique_ptr<QFileDialog> dialog(openFileDialog(folder.path()));
    dialog->show();
    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    // The index is asked for by full path, so the test does not depend on how the dialog sorts its
    // rows.
    const QModelIndex cell = model->index(QDir(folder.path()).filePath(entry), column);
    // The cell may still be empty while the model reads the folder, so its final text is compared
    // only after something has arrived.
    QTRY_VERIFY(!cell.data().toString().isEmpty());
    QCOMPARE(cell.data().toString(), shown);
}

void TestQtRussian::messageBoxButtons_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << QMessageBox::Yes << QStringLiteral("Да");
    QTest::newRow("no") << QMessageBox::No << QStringLiteral("Нет");
    QTest::newRow("cancel") << QMessageBox::Cancel << QStringLiteral("Отмена");
}

void TestQtRussian::messageBoxButtons()
{
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, text);
    // The box is never shown, since its buttons get their texts when they are created. All three
    // buttons are added for each row because button() returns null for one the box does not have.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Зорива"), QStringLiteral("Сохранить изменения?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The shortcut mark is dropped before comparing, so "&Да" counts as "Да".
    QCOMPARE(box.button(button)->text().remove(QLatin1Char('&')), text);
}

// A document viewer started from the program keeps the user's own language settings.
void TestQtRussian::environmentKeptForOtherPrograms()
{
    // These are the values main() set before calling UseRussianSystemLocale(). Child processes
    // inherit the environment, so finding them unchanged here means that neither that call nor
    // SetupApplication() leaves Russian settings behind in these three variables.
    QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
    QCOMPARE(qgetenv("LANGUAGE"), QByteArray("en_US"));
    QCOMPARE(qgetenv("LANG"), QByteArray("en_US.UTF-8"));
}

// Started as the program starts, on a computer set to American English.
int main(int argc, char *argv[])
{
    // These variables outrank LANG, so a Russian value left over from the computer running the
    // test would hide a missing setup.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC"})
        qunsetenv(name);
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    // Comes after the English environment is in place and before QApplication exists, while
    // SetupApplication() needs the finished application object. This order is why the file has its
    // own main: QTEST_MAIN would create the application itself.
    UseRussianSystemLocale();
    QApplication app(argc, argv);
    SetupApplication(app);
    TestQtRussian test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_qtrussian.moc"
