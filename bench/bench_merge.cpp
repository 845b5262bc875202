// Merging 200 unloads of 1 000 students and 2 000 diagnoses each, against sqlite3 doing the same
// copies with ATTACH in the same run. Usage: bench_merge [files] [students]
#include "benchsupport.h"
#include "exchange/merge.h"
#include "storage/localclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Gives three statements per student, one for the student and two for diagnoses: 1 000 students
// make 3 000.
QList<SqlStatement> patientsAndDiagnoses(int students, QRandomGenerator &random)
{
    QList<SqlStatement> rows;
    // IDs are set by hand from 1 so that the diagnoses below can refer to them. Every unload
    // therefore uses the same IDs and surnames.
    for (int s = 1; s <= students; ++s)
        rows.append({"INSERT INTO Patients(ID, Fam, Im, Ot, Sex, Dr, SPNum, Kurs, GrZdor, DateObsl, Anketa) "
                     "VALUES (?, ?, 'ИВАН', 'ПЕТРОВИЧ', ?, '2005-03-01', ?, 2, 'II', '2026-10-01', ?)",
                     {s, QStringLiteral("ФАМИЛИЯ%1").arg(s), s % 2 ? "М" : "Ж", QString::number(1000000 + s),
                      QString(57, QChar(u'Н'))}});
    // The upper end of bounded() is excluded: Source falls in 1 to students and Dest in 1 to
    // 10112. Two diagnoses a student is only the average, since the owner is drawn at random.
    for (int d = 0; d < 2 * students; ++d)
        rows.append({"INSERT INTO PersonDiagnoses(Source, Dest, Harakter, DiagDesc, DispUch, DisNew) "
                     "VALUES (?, ?, 'хроническое заболевание', 'уточненный', 'взят впервые', 1)",
                     {int(random.bounded(1, students + 1)), int(random.bounded(1, 10113))}});
    return rows;
}

// All rows go in within one transaction. The client is closed on return, before anything else
// opens the file.
void writeUnload(const QString &file, int students, QRandomGenerator &random)
{
    LocalClient client(file);
    client.Execute("INSERT INTO Options(Name, Value) VALUES ('Version', '3,32')");
    client.TransactionBegin(TSQLPatients::tableInfo());
    client.ExecuteBatch(patientsAndDiagnoses(students, random));
    client.Commit();
}

// Builds one script with a transaction for each file. Student IDs are left out of the copy because
// they repeat from unload to unload. Each file is detached after its COMMIT, which frees the name
// s for the next one and keeps the number of attached databases at one, well under SQLite's limit.
QByteArray attachCopies(const QStringList &files)
{
    QByteArray sql = "PRAGMA synchronous=OFF;\n";
    for (const QString &file : files)
        sql += "ATTACH '" + file.toUtf8()
               + "' AS s; BEGIN;"
                 " INSERT INTO Patients(Fam, Im, Ot, Sex, Dr, SPNum, Kurs, GrZdor, DateObsl, Anketa)"
                 " SELECT Fam, Im, Ot, Sex, Dr, SPNum, Kurs, GrZdor, DateObsl, Anketa FROM s.Patients ORDER BY ID;"
                 " INSERT INTO PersonDiagnoses(Source, Dest, Harakter, DiagDesc, DispUch, DisNew)"
                 " SELECT Source, Dest, Harakter, DiagDesc, DispUch, DisNew FROM s.PersonDiagnoses WHERE Dest <= 10112;"
                 " COMMIT; DETACH s;\n";
    return sql;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 200;
    const int students = argc > 2 ? atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    const QString import = dir.filePath("import"), backup = dir.filePath("backup");
    QDir().mkpath(import);
    QDir().mkpath(backup);
    // The fixed seed makes the same unloads every time; one generator runs through all of them, so
    // their diagnoses differ from file to file.
    QRandomGenerator random(42);
    QStringList unloads;
    for (int i = 0; i < files; ++i) {
        unloads << QDir(import).filePath(QStringLiteral("zoriva_%1.db3").arg(i));
        writeUnload(unloads.last(), students, random);
    }
    const QString local = dir.filePath("zoriva.db3"), floorDb = dir.filePath("floor.db3");
    {
        // Opened only to create the empty database, and closed by the end of the block so that the
        // copy below takes a finished file. Program and floor thus start from the same tables.
        LocalClient create(local);
    }
    QFile::copy(local, floorDb);

    const double floor = bench::sqlite3Seconds(floorDb, attachCopies(unloads));
    const LocalDatabase database{local, true, [] {}, [] {}};
    // The callbacks answer at once, the first with true, so no waiting for a user gets into the
    // time.
    const MergeCallbacks callbacks{
        [](const QString &, const QString &) { return true; }, [](const QString &, NotificationKind, int) {}, {}};
    const double merge = bench::secondsOf([&] { MergeDatabases(database, {import, backup, dir.path()}, callbacks); });
    bench::printFigure(QStringLiteral("merge of %1 unloads × %2 students").arg(files).arg(students), merge, floor, 1.5);
    return 0;
}
