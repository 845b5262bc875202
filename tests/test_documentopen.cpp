// Documents the window hands to the desktop — the guide from "Справка" → "Инструкция" and the
// student list from its notification — open through the desktop's opener, a real process found on
// PATH; when they cannot be opened, a message names the file and where it is.
#include "app/frmmain.h"
#include "app/notifications.h"
#include "exchange/excellist.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// What answers for the desktop's opener while a case runs.
enum class Opener { None, Script };

// A folder that becomes the whole PATH: empty, or holding an xdg-open that writes down the file it
// was asked to open and exits with the given code.
class OpenerOnPath {
public:
    OpenerOnPath(Opener opener, int exitCode)
    {
        if (opener == Opener::Script) {
            const QString script = m_dir.filePath("xdg-open");
            testsupport::writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                                               .arg(openedLog())
                                               .arg(exitCode)
                                               .toUtf8());
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~OpenerOnPath() { qputenv("PATH", m_savedPath); }

    // The file the opener was asked to open; empty while it has not run.
    QString opened() const { return QString::fromUtf8(testsupport::readFile(openedLog())); }

private:
    QString openedLog() const { return m_dir.filePath("opened"); }

    QByteArray m_savedPath = qgetenv("PATH");
    QTemporaryDir m_dir;
};

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось открыть файл «%1»: %2.\nПуть к файлу: %3\nОткройте его вручную.")
        .arg(QFileInfo(path).fileName(), reason, path);
}

const QString NoApplication = QStringLiteral("в системе нет приложения для файлов этого типа");
const QString NoOpener =
    QStringLiteral("в системе не найдена программа открытия документов xdg-open (пакет xdg-utils)");
const QString Missing = QStringLiteral("файл не найден");

} // namespace

Q_DECLARE_METATYPE(Opener)

class TestDocumentOpen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_folders = 0;

    QString newProgramFolder() { return m_dir.filePath(QString::number(++m_folders)); }

    static void addCases()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("reason"); // empty: the document opens and nothing is said

        QTest::newRow("opened") << Opener::Script << 0 << true << QString();
        QTest::newRow("no application for the type") << Opener::Script << 3 << true << NoApplication;
        QTest::newRow("opener fails") << Opener::Script << 1 << true
                                      << QStringLiteral(
                                             "программа открытия документов xdg-open завершилась с ошибкой (код 1)");
        QTest::newRow("no opener") << Opener::None << 0 << true << NoOpener;
        QTest::newRow("file gone") << Opener::Script << 0 << false << Missing;
    }

    // Whatever the opener does, it was asked for the full path, and the user is told exactly once
    // when the document could not be opened.
    static void checkOutcome(const WindowFixture &w, const OpenerOnPath &onPath, const QString &path)
    {
        QFETCH(Opener, opener);
        QFETCH(bool, present);
        QFETCH(QString, reason);
        const bool runs = opener == Opener::Script && present;
        if (runs)
            QTRY_COMPARE(onPath.opened(), path);
        if (reason.isEmpty()) {
            QTest::qWait(300); // the opener's exit code arrives after it has written down the file
            QCOMPARE(w.dialogs.errors, QStringList());
        } else {
            QTRY_COMPARE(w.dialogs.errors, QStringList{failure(path, reason)});
        }
        if (!runs)
            QCOMPARE(onPath.opened(), QString());
    }

private slots:
    void initTestCase() { QDir::setCurrent(testsupport::fixturesFolder()); }

    void guideOpensOrSaysWhy_data() { addCases(); }
    void guideOpensOrSaysWhy()
    {
        QFETCH(Opener, opener);
        QFETCH(int, exitCode);
        QFETCH(bool, present);
        const QString folder = newProgramFolder();
        WindowFixture w(folder);
        const QString guide = QDir(folder).filePath("Быстрый старт.doc");
        if (present)
            QVERIFY(QFile::copy(ZORIVA_SOURCE_DIR "/data/Быстрый старт.doc", guide));

        const OpenerOnPath onPath(opener, exitCode);
        w.find<QAction>("miInstruction")->trigger();
        checkOutcome(w, onPath, guide);
    }

    void workbookOpensFromItsNotificationOrSaysWhy_data() { addCases(); }
    void workbookOpensFromItsNotificationOrSaysWhy()
    {
        QFETCH(Opener, opener);
        QFETCH(int, exitCode);
        QFETCH(bool, present);
        const QString folder = newProgramFolder();
        WindowFixture w(folder);
        w.installation.Client().Execute("INSERT INTO Patients(Fam, Im, Ot) VALUES(?, ?, ?)",
                                        {"ИВАНОВ", "ИВАН", "ИВАНОВИЧ"});
        w.find<QAction>("N1")->trigger();
        const QString workbook = QDir(folder).filePath("export/" + StudentListWorkbookName);
        QVERIFY(QFileInfo::exists(workbook));
        const QList<NotificationWindow *> &toasts = w.frm->Notifications()->toasts();
        QCOMPARE(toasts.size(), 1);
        QVERIFY(toasts.first()->notification().openWorkbook);
        if (!present)
            QVERIFY(QFile::remove(workbook)); // removed by hand while the notification shows

        const OpenerOnPath onPath(opener, exitCode);
        QTest::mouseClick(toasts.first(), Qt::LeftButton);
        checkOutcome(w, onPath, workbook);
    }
};

QTEST_MAIN(TestDocumentOpen)
#include "test_documentopen.moc"
