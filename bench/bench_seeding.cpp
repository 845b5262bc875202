// First-start seeding of the diagnosis dictionary: CreateDiagnoses reading data/MKB10.csv into a
// new database, against the sqlite3 shell importing the same file (.import with ";" between the
// fields) into a table of the same shape in the same run. Mark 2×.
// Usage: bench_seeding [runs]
#include "benchsupport.h"
#include "datagen.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

int diagnosisCount(StorageClient &client)
{
    return int(client.ExecuteList(QStringLiteral("SELECT count(*) FROM PersonDiagnose")).GetInt(1, 0));
}

int shellCount(const QString &database)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database, QStringLiteral("SELECT count(*) FROM PersonDiagnose")});
    shell.waitForFinished(-1);
    return shell.readAllStandardOutput().trimmed().toInt();
}

// The floor's table has the dictionary's columns and declarations; ID comes last, so that the two
// fields of a line fill Code and Desc and the shell leaves ID to the database as the program does.
// The shell knows no SYSTEMNOCASE, so the table is made beforehand through a connection that does.
void createFloorTable(const QString &database)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(database).constData(), &db);
    PrepareConnection(db);
    bench::datagen::exec(db, "CREATE TABLE PersonDiagnose(Code TEXT COLLATE SYSTEMNOCASE, "
                             "Desc TEXT COLLATE SYSTEMNOCASE, ID INTEGER PRIMARY KEY AUTOINCREMENT)");
    sqlite3_close(db);
}

QByteArray importScript(const QString &seedFile)
{
    return ".separator ;\n.import '" + seedFile.toUtf8() + "' PersonDiagnose\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 5;
    const QString seedFile = QDir(bench::dataFolder()).filePath(QStringLiteral("MKB10.csv"));
    QTemporaryDir dir;
    QTextStream out(stdout);
    double program = 1e9, floor = 1e9;
    int seeded = 0, imported = 0;
    for (int run = 0; run < runs; ++run) {
        const QString floorDb = dir.filePath(QStringLiteral("floor%1.db3").arg(run));
        createFloorTable(floorDb);
        floor = std::min(floor, bench::sqlite3Seconds(floorDb, importScript(seedFile)));
        imported = shellCount(floorDb);

        LocalClient client(dir.filePath(QStringLiteral("zoriva%1.db3").arg(run))); // a new database: tables only
        program = std::min(program, bench::secondsOf([&] { CreateDiagnoses(client, bench::dataFolder()); }));
        seeded = diagnosisCount(client);
    }
    bench::printFigure(QStringLiteral("first-start seeding of %1 diagnosis codes").arg(seeded), program, floor, 2);
    if (seeded != imported)
        out << "  (sqlite3 imported " << imported << " lines)" << Qt::endl;
    return seeded > 0 ? 0 : 1;
}
