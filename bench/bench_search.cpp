// Search on the shown list of 100 000 students: the time from a click on "Поиск" until the first
// match is selected, for surnames, a full name and policy digits, held against 50 ms (the time until
// the grid has also been painted is printed below it); the floor beside each is the same query run
// through raw SQLite in this process.
// Usage: bench_search [students] [clicks]
#include "benchsupport.h"
#include "datagen.h"

#include "app/frmmain.h"
#include "records/studentsearch.h"
#include "records/widgets/studentgrid.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

struct SearchCase {
    QString what;
    QString text;
};

// Raw SQLite on the same file: the texts to search for, and the floor of each search.
class Floor {
public:
    explicit Floor(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        PrepareConnection(m_db);
    }
    ~Floor() { sqlite3_close(m_db); }

    QStringList row(const char *sql)
    {
        QStringList texts;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                texts << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
        sqlite3_finalize(statement);
        return texts;
    }

    // The ID the program must select: the first row of the condition, as the program asks for it.
    qint64 firstMatch(const SearchCondition &condition, double *seconds)
    {
        qint64 id = 0;
        const QByteArray sql = ("SELECT ID FROM Patients WHERE " + condition.where + " LIMIT 1").toUtf8();
        *seconds = bench::secondsOf([&] {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr);
            for (int i = 0; i < condition.params.size(); ++i) {
                const QByteArray value = condition.params[i].toString().toUtf8();
                sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
            if (sqlite3_step(statement) == SQLITE_ROW)
                id = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        });
        return id;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the window needs no screen to be measured
    QApplication app(argc, argv);
    bench::SetUpAsProgram(app);
    const int students = argc > 1 ? atoi(argv[1]) : 100000;
    const int clicks = argc > 2 ? atoi(argv[2]) : 5;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".db3");
    bench::PrepareProgramFolder(folder, name, students);
    QTextStream out(stdout);

    Floor floor(QDir(folder).filePath(name));
    const QStringList first = floor.row("SELECT Fam FROM Patients ORDER BY ID LIMIT 1");
    // The surname whose first student comes last in the list: the search reads the most rows.
    const QStringList latest = floor.row("SELECT Fam, min(ID) AS first FROM Patients GROUP BY Fam ORDER BY first DESC");
    const QStringList last = floor.row("SELECT Fam, Im, Ot, SPNum FROM Patients WHERE length(SPNum) = 16 "
                                       "ORDER BY ID DESC LIMIT 1");
    const QList<SearchCase> cases{
        {QStringLiteral("surname of the first student"), first.value(0)},
        {QStringLiteral("surname found last"), latest.value(0)},
        {QStringLiteral("full name of the last student"), last.mid(0, 3).join(QLatin1Char(' '))},
        {QStringLiteral("policy number of the last student"), last.value(3)},
        {QStringLiteral("six digits of that policy"), last.value(3).mid(6, 6)},
    };

    bench::QuietDialogs dialogs;
    Installation installation;
    TfrmMain window(installation, dialogs, folder);
    window.show();
    QElapsedTimer waiting;
    waiting.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waiting.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    auto *box = window.findChild<QLineEdit *>(QStringLiteral("edtSearch"));
    auto *button = window.findChild<QPushButton *>(QStringLiteral("btnSearch"));
    auto *grid = window.findChild<StudentGrid *>(QStringLiteral("dgPatients"));
    if (!box || !button || !grid || grid->model()->rowCount() != students || !dialogs.errors.isEmpty()) {
        out << "the window did not show the list of " << students << " students "
            << dialogs.errors.join(QStringLiteral("; ")) << Qt::endl;
        return 1;
    }

    bool allFound = true;
    for (const SearchCase &c : cases) {
        std::vector<double> selected, painted;
        double fastestFloor = 1e9;
        qint64 expected = 0;
        for (int click = 0; click < clicks; ++click) {
            double floorSeconds = 0;
            expected = floor.firstMatch(StudentSearchCondition(c.text), &floorSeconds);
            fastestFloor = std::min(fastestFloor, floorSeconds);
            grid->SelectRow(1); // each click starts from the top of the list
            QCoreApplication::processEvents();
            box->setText(c.text);
            QElapsedTimer timer;
            timer.start();
            button->click(); // the handler returns with the match selected
            selected.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents(); // and the grid painted with it
            painted.push_back(timer.nsecsElapsed() / 1e6);
        }
        const bool found = expected != 0 && grid->SelectedId() == expected;
        allFound = allFound && found;
        std::sort(selected.begin(), selected.end());
        std::sort(painted.begin(), painted.end());
        bench::printAgainstMark(QStringLiteral("search «%1» (%2, row %3%4): selected, median of %5 clicks")
                                    .arg(c.text, c.what)
                                    .arg(grid->SelectedRow())
                                    .arg(found ? QString() : QStringLiteral(", WRONG ROW"))
                                    .arg(clicks),
                                selected[selected.size() / 2], fastestFloor * 1000, 50, QStringLiteral("ms"));
        QTextStream(stdout) << "    slowest " << QString::number(selected.back(), 'f', 1) << " ms; painted: median "
                            << QString::number(painted[painted.size() / 2], 'f', 1) << " ms, slowest "
                            << QString::number(painted.back(), 'f', 1) << " ms" << Qt::endl;
    }
    return allFound ? 0 : 1;
}
