// The Debian package made by cpack: the files it installs, the packages it brings in, its menu
// entry, and the packaged program started from the unpacked tree as an installed one.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

// A real process that must finish: one that hangs or crashes is the test's failure.
Run run(const QString &program, const QStringList &args, const QString &workingDir = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, args);
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, program + QStringLiteral(" did not finish: ") + process.errorString()};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The build folder of the program under test (its executable is in bin/ there).
QString buildFolder()
{
    QDir folder = QFileInfo(qEnvironmentVariable("ZORIVA_BIN")).absoluteDir();
    folder.cdUp();
    return folder.absolutePath();
}

// Package names of a Depends field: "a (>= 1), b | c" gives a, b, c.
QStringList packageNames(const QString &depends)
{
    QStringList names;
    for (const QString &alternative : depends.split(QRegularExpression(QStringLiteral("[,|]"))))
        names << alternative.trimmed().section(QLatin1Char(' '), 0, 0);
    return names;
}

// Files (not folders) of a tree, as paths relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
    QTemporaryDir m_work;
    QString m_deb;
    QString m_root; // the package unpacked

private slots:
    void initTestCase();
    void holdsProgramDataMenuEntryAndIcon();
    void dependsOn_data();
    void dependsOn();
    void menuEntryStartsInstalledProgram();
    void installedProgramKeepsItsFolderInHome();
};

void TestPackage::initTestCase()
{
    const QString cpack = QStandardPaths::findExecutable(QStringLiteral("cpack"));
    QVERIFY2(!cpack.isEmpty(), "cpack is not installed");
    const QString out = m_work.filePath(QStringLiteral("out"));
    const Run made = run(cpack, {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                 buildFolder() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out});
    QVERIFY2(made.exitCode == 0, qPrintable(made.out + made.err));
    const QStringList debs = QDir(out).entryList({QStringLiteral("zoriva_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = QDir(out).filePath(debs.first());
    m_root = m_work.filePath(QStringLiteral("root"));
    const Run unpacked = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
    QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.err));
}

void TestPackage::holdsProgramDataMenuEntryAndIcon()
{
    const Run listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
    QCOMPARE(listing.exitCode, 0);
    // "-rw-r--r-- root/root 1234 2026-01-01 12:00 ./usr/share/zoriva/MO.csv"; folders end in "/".
    QStringList files;
    for (const QString &line : listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QStringLiteral(" ./"), 1);
        if (!path.endsWith(QLatin1Char('/')))
            files << path;
    }
    files.sort();
    QStringList expected{QStringLiteral("usr/bin/zoriva"), QStringLiteral("usr/share/applications/zoriva.desktop"),
                         QStringLiteral("usr/share/icons/hicolor/96x96/apps/zoriva.png")};
    for (const char *name : {"MKB10.csv", "MO.csv", "Plan.csv", "hospitals.txt", "installation.txt", "institutions.txt",
                             "region.txt", "Быстрый старт.doc"})
        expected << QStringLiteral("usr/share/zoriva/") + QString::fromUtf8(name);
    expected.sort();
    QCOMPARE(files, expected);
    QCOMPARE(filesUnder(m_root), expected);
}

void TestPackage::dependsOn_data()
{
    QTest::addColumn<QString>("package");
    // Qt's Russian texts, fonts with Cyrillic, opening documents and folders; the libraries the
    // program links, found by dpkg-shlibdeps.
    for (const char *name :
         {"qt6-translations-l10n", "fonts-dejavu-core", "fonts-liberation2", "xdg-utils", "libqt6widgets6",
          "libqt6printsupport6", "libqt6network6", "libsqlite3-0", "libzip4", "libc6"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPackage::dependsOn()
{
    QFETCH(QString, package);
    const Run info = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), m_deb});
    QCOMPARE(info.exitCode, 0);
    const QRegularExpressionMatch depends =
        QRegularExpression(QStringLiteral("^ Depends: (.*)$"), QRegularExpression::MultilineOption).match(info.out);
    QVERIFY2(depends.hasMatch(), qPrintable(info.out));
    QVERIFY2(packageNames(depends.captured(1)).contains(package), qPrintable(depends.captured(1)));
}

void TestPackage::menuEntryStartsInstalledProgram()
{
    QSettings entry(m_root + QStringLiteral("/usr/share/applications/zoriva.desktop"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const QString program = entry.value(QStringLiteral("Exec")).toString().section(QLatin1Char(' '), 0, 0);
    QVERIFY(!program.isEmpty());
    QVERIFY(QFileInfo(m_root + QStringLiteral("/usr/bin/") + program).isExecutable());
    const QString icon = entry.value(QStringLiteral("Icon")).toString();
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/usr/share/icons/hicolor/96x96/apps/") + icon
                              + QStringLiteral(".png")));
}

// Started from the menu, the program runs in the user's home; its own folder (database,
// config.xml, export, …) goes to the user's data folder even when /usr/bin is writable, as it is
// for root, and the seed files and lists come from /usr/share/zoriva.
void TestPackage::installedProgramKeepsItsFolderInHome()
{
    const QString home = m_work.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    const QStringList packaged = filesUnder(m_root);

    const Run started = run(m_root + QStringLiteral("/usr/bin/zoriva"), {QStringLiteral("info")}, home, environment);
    QVERIFY2(started.exitCode == 0, qPrintable(started.err));
    const QString folder = home + QStringLiteral("/.local/share/zoriva/zoriva/");
    QVERIFY2(started.out.startsWith(QStringLiteral("program folder: ") + folder + QLatin1Char('\n')),
             qPrintable(started.out));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("zoriva.db3")));
    QVERIFY2(QRegularExpression(QStringLiteral("^MO: [1-9]"), QRegularExpression::MultilineOption)
                 .match(started.out)
                 .hasMatch(),
             qPrintable(started.out));
    QCOMPARE(filesUnder(m_root), packaged);
}

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
