// Probable duplicates among the 200 000 students of a region's merged database
// (FindProbableDuplicates: one read of the students, keys grouped in the program), against one SQL
// self-join of Patients by surname, name, patronymic and date of birth run on the same file in the
// same process. Every hundredth student is entered a second time. Mark 3×.
// Usage: bench_duplicates [students]
#include "benchsupport.h"
#include "datagen.h"

#include "roster/duplicates.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>

namespace {

constexpr int Runs = 3;

double best(const std::function<void()> &work)
{
    double seconds = bench::secondsOf(work);
    for (int run = 1; run < Runs; ++run)
        seconds = std::min(seconds, bench::secondsOf(work));
    return seconds;
}

// The pairs of the self-join, read row by row as a program would.
int selfJoinPairs(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT a.ID, b.ID FROM Patients a JOIN Patients b ON a.Fam = b.Fam AND a.Im = b.Im "
                       "AND a.Ot = b.Ot AND a.Dr = b.Dr AND a.ID < b.ID",
                       -1, &statement, nullptr);
    int pairs = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        pairs += sqlite3_column_int64(statement, 0) > 0;
    sqlite3_finalize(statement);
    return pairs;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int students = argc > 1 ? atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zoriva.db3"));
    bench::GenerateStudentDatabase(file, students);
    QTextStream out(stdout);
    {
        LocalClient client(file);
        client.Execute(QStringLiteral("INSERT INTO Patients(Fam, Im, Ot, Sex, Dr, SPSer, SPNum, SPComp, MO, Kurs, UZ) "
                                      "SELECT Fam, Im, Ot, Sex, Dr, SPSer, SPNum, SPComp, MO, Kurs, UZ FROM Patients "
                                      "WHERE ID % 100 = 0"));
    }

    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    PrepareConnection(db);
    int joined = 0;
    const double floor = best([&] { joined = selfJoinPairs(db); });
    sqlite3_close(db);

    LocalClient client(file);
    QList<DuplicatePair> pairs;
    const double seconds = best([&] { pairs = FindProbableDuplicates(client); });
    const auto byPerson = std::count_if(pairs.cbegin(), pairs.cend(), [](const DuplicatePair &p) {
        return p.rule == QStringLiteral("ФИО и дата рождения");
    });
    out << client.ExecuteList(QStringLiteral("SELECT count(*) FROM Patients")).Get(1, 0)
        << " students: " << pairs.size() << " pairs, " << byPerson
        << " of them by name and date of birth; the self-join " << joined << " pairs" << Qt::endl;
    bench::printFigure(QStringLiteral("probable duplicates"), seconds, floor, 3);
    return 0;
}
