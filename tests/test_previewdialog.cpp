// The preview window's tools: the toolbar a user sees, the quick export to the export folder and
// printing on a computer without a printer.
#include "fullwrites.h"
#include "reports/engine/reportengine.h"
#include "reports/widgets/previewdialog.h"
#include "testsupport.h"

#include <QAction>
#include <QDate>
#include <QMenu>
#include <QPrinterInfo>
#include <QToolBar>

namespace {

// What the preview told the user.
struct Notice {
    QString text;
    bool failed;
    // Path of the file the notice is about; the full-disk test expects it empty when nothing was
    // written.
    QString file;
};

} // namespace

// Each test builds its own dialog from the same small template and triggers toolbar actions
// directly. What the user would be told lands in m_notices through the callback in the context, so
// the tests check messages without any message window.
class TestPreviewDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<Notice> m_notices;

    // The callback captures this and appends to m_notices, so the test object has to outlive the
    // dialog; the dialogs are locals of the test functions, which ensures it.
    PreviewContext context(const QString &exportFolder)
    {
        return {exportFolder, [this](const QString &text, bool failed, const QString &file) {
                    m_notices.append({text, failed, file});
                }};
    }

    static PreparedReport report(const QString &templateFile) { return ReportEngine::Prepare(templateFile, {}); }

    // The title holds ':' and '/' on purpose: a '/' would otherwise split the export file name
    // into a folder and a file. Each call rewrites the same form.html.
    QString landscapeTemplate()
    {
        const QString path = m_dir.filePath("form.html");
        testsupport::writeFile(path,
                               R"(<html data-orientation="landscape"><head><title>Форма: итоги/курсы</title></head>)"
                               "<body><p>итоги</p></body></html>");
        return path;
    }

private slots:
    // Qt Test runs this before each test function, so the exact notice counts below cover one test
    // only.
    void init() { m_notices.clear(); }

    // At the size the preview opens with, print, export, quick export and close are on the
    // toolbar itself, not behind its overflow button.
    void mainToolsVisibleAtDefaultSize()
    {
        PreviewDialog dialog(report(landscapeTemplate()), context(m_dir.path()));
        dialog.show();
        // Button visibility and geometry mean something only once the window is shown and laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QToolBar *toolBar = dialog.ToolBar();
        for (const char *name : {"actPrint", "actExport", "actQuickExport", "actClose"}) {
            auto *action = toolBar->findChild<QAction *>(name);
            QVERIFY2(action, name);
            QWidget *button = toolBar->widgetForAction(action);
            QVERIFY2(button && button->isVisible(), name);
            // A button's geometry is in the toolbar's own coordinates, so it can be compared with
            // rect() directly; a button cut off at the edge fails too.
            QVERIFY2(toolBar->rect().contains(button->geometry()), name);
            QVERIFY(!action->icon().isNull());
            QVERIFY(action->text().size() <= 16);
        }
        QStringList formats;
        for (QAction *format : toolBar->findChild<QAction *>("actExport")->menu()->actions())
            formats.append(format->text());
        // The list comparison fixes the order of the menu as well as its content.
        QCOMPARE(formats, (QStringList{"PDF", "ODT", "ODS", "DOCX", "XLSX", "HTML"}));
    }

    void quickExportWritesToExportFolder()
    {
        // Nothing has created this folder yet, so the first export must make it.
        const QString folder = m_dir.filePath("export");
        PreviewDialog dialog(report(landscapeTemplate()), context(folder));
        QAction *quick = dialog.ToolBar()->findChild<QAction *>("actQuickExport");
        quick->trigger();
        // The second export on the same day finds its name taken and must not overwrite the first
        // file.
        quick->trigger();

        const QString day = QDate::currentDate().toString("dd.MM.yyyy");
        // ':' and '/' each become '_' while the space after the colon stays, so "Форма:
        // итоги/курсы" gives "Форма_ итоги_курсы", then the day, then " (2)" for the repeat.
        const QStringList expected{folder + "/Форма_ итоги_курсы " + day + ".pdf",
                                   folder + "/Форма_ итоги_курсы " + day + " (2).pdf"};
        QCOMPARE(m_notices.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(m_notices[i].file, expected[i]);
            QVERIFY(!m_notices[i].failed);
            QVERIFY(m_notices[i].text.contains(QDir::toNativeSeparators(expected[i])));
            QVERIFY(testsupport::pdfText(expected[i]).contains("итоги"));
        }
    }

    void quickExportFailureIsTold()
    {
        // A plain file in place of the parent folder makes creating the export folder fail
        // whatever rights the test runs with.
        const QString blocker = m_dir.filePath("blocker");
        testsupport::writeFile(blocker, "a file where the folder should be");
        PreviewDialog dialog(report(landscapeTemplate()), context(blocker + "/export"));
        dialog.ToolBar()->findChild<QAction *>("actQuickExport")->trigger();
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(m_notices[0].failed);
        QVERIFY2(m_notices[0].text.startsWith("Не удалось создать папку экспорта"), qPrintable(m_notices[0].text));
    }

    // The export folder on a full disk: the quick export tells the failure, not a success, and
    // leaves no file, whole or cut short.
    void quickExportOnAFullDiskIsToldAndLeavesNothing()
    {
        testsupport::SmallDisk disk(256 * 1024);
        REQUIRE_SMALL_DISK(disk);
        testsupport::fillUp(disk);
        PreviewDialog dialog(report(landscapeTemplate()), context(disk.path()));
        dialog.ToolBar()->findChild<QAction *>("actQuickExport")->trigger();

        QCOMPARE(m_notices.size(), 1);
        // The raw title goes in, so the expected path has its characters replaced by the program's
        // own naming.
        const QString path = PreviewDialog::QuickExportPath(disk.path(), "Форма: итоги/курсы", QDate::currentDate());
        QVERIFY(m_notices[0].failed);
        QVERIFY2(m_notices[0].text.startsWith("Не удалось записать файл " + path + ": нет места на диске"),
                 qPrintable(m_notices[0].text));
        QVERIFY(m_notices[0].file.isEmpty());
        // Hidden files are listed too, so a leftover temporary file with a dot name would also
        // fail this; only the file that filled the disk may remain.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    }

    void printWithoutPrinterSaysSo()
    {
        // The message under test appears only where no printer is installed, so elsewhere the test
        // is skipped, not failed.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this computer has a printer");
        PreviewDialog dialog(report(landscapeTemplate()), context(m_dir.path()));
        dialog.ToolBar()->findChild<QAction *>("actPrint")->trigger();
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(m_notices[0].failed);
        QVERIFY2(m_notices[0].text.startsWith("В системе не установлен ни один принтер"),
                 qPrintable(m_notices[0].text));
    }
};

QTEST_MAIN(TestPreviewDialog)
#include "test_previewdialog.moc"
