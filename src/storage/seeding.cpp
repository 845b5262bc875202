/*
 * Fills the dictionary tables from their seed files, driven by one SeedRule per dictionary. The
 * public functions hand a rule to seed, which reads the file, opens a transaction and a batch,
 * lets queueAdds or queuePlanUpdates queue one statement per accepted line, and then sends and
 * commits. A MalformedLine thrown while queueing ends in seed's rollback, whereas a SeedFileError
 * is thrown before the transaction begins and reaches the caller.
 */
#include "storage/seeding.h"

#include "storage/seedfile.h"
#include "storage/storageclient.h"

#include <QDir>
#include <functional>

namespace {

class MalformedLine : public std::runtime_error {
public:
    MalformedLine() : std::runtime_error("malformed seed line") {}
};

// Checks only for too few fields; extra ones are ignored. Because an empty field vanishes in the
// split, "A;;C;D" yields three fields and fails a rule that needs four. An empty line in the
// middle of a file fails in the same way.
QStringList fieldsOf(const QString &line, int needed)
{
    const QStringList fields = SplitSeedLine(line);
    if (fields.size() < needed)
        throw MalformedLine();
    return fields;
}

int integerField(const QString &text)
{
    // The whole text must be a number once the blanks around it are gone: " 12 " gives 12, while
    // "1.5", "12a" or a number still in its quotes is malformed.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw MalformedLine();
    return value;
}

// A dictionary seed: its file, its table, the lookup of a line's row, and how a line fills a record.
struct SeedRule {
    const char *dictionary; // as the user knows it
    const char *file;
    const TableInfo &table;
    // makeRecord and fill belong together: fill casts the record to the type makeRecord creates,
    // so changing one without the other breaks the static_cast.
    std::function<std::unique_ptr<TSQLRecord>()> makeRecord;
    std::function<void(const QStringList &, TSQLRecord &)> fill;
    // Must be higher than the largest index fill uses, since fill reads the fields without
    // checking their number.
    int fieldsNeeded;
    // The column that fill sets from the first field; queueAdds compares that field with the
    // values stored here.
    const char *keyColumn;
};

// The rule is built on the first call and lives until the program ends, so references and pointers
// to it stay valid.
const SeedRule &moRule()
{
    static const SeedRule rule{"МО",
                               "MO.csv",
                               TSQLMO::tableInfo(),
                               [] { return std::make_unique<TSQLMO>(); },
                               [](const QStringList &f, TSQLRecord &r) {
                                   auto &mo = static_cast<TSQLMO &>(r);
                                   mo.Name = f[0];
                                   mo.FullName = f[1];
                                   mo.Address = f[2];
                                   mo.Region = f[3];
                               },
                               4,
                               "Name"};
    return rule;
}

const SeedRule &planRule()
{
    static const SeedRule rule{"плана",
                               "Plan.csv",
                               TSQLPlan::tableInfo(),
                               [] { return std::make_unique<TSQLPlan>(); },
                               [](const QStringList &f, TSQLRecord &r) {
                                   auto &plan = static_cast<TSQLPlan &>(r);
                                   plan.MO = f[0];
                                   plan.M = integerField(f[1]);
                                   plan.W = integerField(f[2]);
                               },
                               3,
                               "MO"};
    return rule;
}

const SeedRule &diagnosisRule()
{
    static const SeedRule rule{"диагнозов МКБ-10",
                               "MKB10.csv",
                               TSQLPersonDiagnose::tableInfo(),
                               [] { return std::make_unique<TSQLPersonDiagnose>(); },
                               [](const QStringList &f, TSQLRecord &r) {
                                   auto &diagnosis = static_cast<TSQLPersonDiagnose &>(r);
                                   diagnosis.Code = f[0];
                                   diagnosis.Desc = f[1];
                               },
                               2,
                               "Code"};
    return rule;
}

// Keys already stored, so that a line is looked up without a query per line. Keys compare as the
// column's collation does (case folded), and a key repeated in the file is added once.
QSet<QString> storedKeys(StorageClient &client, const SeedRule &rule)
{
    const ResultTable rows = client.List(rule.table, QString::fromLatin1(rule.keyColumn));
    QSet<QString> keys;
    for (int row = 1; row <= rows.RowCount(); ++row)
        keys << rows.Get(row, 0).toCaseFolded();
    return keys;
}

void queueAdds(StorageClient &client, const SeedRule &rule, const QStringList &lines)
{
    // Read once, before anything is queued; rows queued later are tracked by the insert below, as
    // the batch has not reached the database yet.
    QSet<QString> keys = storedKeys(client, rule);
    for (const QString &line : lines) {
        // Split before the key is looked up, so a line with too few fields fails the file even
        // when its key is already stored.
        const QStringList fields = fieldsOf(line, rule.fieldsNeeded);
        const QString key = fields[0].toCaseFolded();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        auto record = rule.makeRecord();
        rule.fill(fields, *record);
        client.BatchAdd(*record);
    }
}

void queuePlanUpdates(StorageClient &client, const QStringList &lines)
{
    for (int n = 1; n <= lines.size(); ++n) {
        TSQLPlan plan;
        if (!client.Retrieve(QStringLiteral("ID = ?"), plan, {n}))
            continue;
        // Filling the retrieved record keeps its ID, which the UPDATE needs in its WHERE, and
        // leaves the columns that the rule does not set as they were.
        planRule().fill(fieldsOf(lines[n - 1], planRule().fieldsNeeded), plan);
        client.BatchUpdate(plan);
    }
}

void seed(StorageClient &client, const SeedRule &rule, const QString &seedFolder, bool update)
{
    // Read before the transaction begins, so a SeedFileError leaves nothing to undo.
    const QStringList lines = ReadSeedFileLines(QDir(seedFolder).filePath(QString::fromLatin1(rule.file)));
    if (!client.TransactionBegin(rule.table))
        return;
    // Refused while another batch is pending; the transaction just opened must then be closed
    // again.
    if (!client.BatchStart(rule.table)) {
        client.RollBack();
        return;
    }
    try {
        // The update path works with the Plan rule whatever rule was passed, so update may be true
        // only together with planRule().
        if (update)
            queuePlanUpdates(client, lines);
        else
            queueAdds(client, rule, lines);
        // The queued statements run here, inside the transaction, so Commit has to come after.
        client.BatchSend();
        client.Commit();
    } catch (const std::exception &) {
        // A damaged seed file leaves its table as it was; the others are seeded all the same.
        client.BatchAbort();
        // BatchAbort comes first because a line that fails while queueing leaves the batch
        // pending, and the next BatchStart would then be refused.
        client.RollBack();
    }
}

bool isEmpty(StorageClient &client, const TableInfo &table)
{
    // The table name is put into the text because SQL parameters can stand for values only, not
    // for names. LIMIT 1 stops at the first row instead of counting them.
    return client.ExecuteList(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table.name)).RowCount() == 0;
}

} // namespace

void SetMO(StorageClient &client, bool update, const QString &seedFolder)
{
    Q_UNUSED(update) // the MO dictionary is only ever added to
    seed(client, moRule(), seedFolder, false);
}

void SetPlan(StorageClient &client, bool update, const QString &seedFolder)
{
    seed(client, planRule(), seedFolder, update);
}

void CreateDiagnoses(StorageClient &client, const QString &seedFolder)
{
    seed(client, diagnosisRule(), seedFolder, false);
}

void SeedDictionaries(StorageClient &client, const QString &seedFolder)
{
    // A SeedFileError from one dictionary keeps those after it from being seeded, while the ones
    // before it have already been dealt with in transactions of their own.
    SetMO(client, false, seedFolder);
    SetPlan(client, false, seedFolder);
    CreateDiagnoses(client, seedFolder);
}

QStringList SeedEmptyDictionaries(StorageClient &client, const QString &seedFolder)
{
    QStringList warnings;
    for (const SeedRule *rule : {&moRule(), &planRule(), &diagnosisRule()}) {
        if (!isEmpty(client, rule->table))
            continue;
        try {
            seed(client, *rule, seedFolder, false);
        } catch (const SeedFileError &e) {
            // The program works without the dictionary; refusing every start would lock the
            // user out of the students already stored.
            warnings << QStringLiteral("%1: справочник %2 остается пустым. Программа работает без него; "
                                       "он будет заполнен при запуске, когда файл будет на месте")
                            .arg(QString::fromUtf8(e.what()), QString::fromUtf8(rule->dictionary));
        }
    }
    return warnings;
}
