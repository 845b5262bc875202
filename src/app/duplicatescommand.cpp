/*
 * Looks for students probably entered twice and prints each pair with its rule and both
 * descriptions, followed by the count. The pairs are found first, the students they name are then
 * read into one table and described by ID, and the same pairs go to a workbook when --out is
 * given.
 */
#include "app/duplicatescommand.h"

#include "app/commandoptions.h"
#include "app/installation.h"
#include "roster/duplicates.h"
#include "roster/tableworkbook.h"
#include "storage/resulttable.h"

#include <QCommandLineParser>
#include <QHash>
#include <QTextStream>

namespace {

// "Фамилия Имя Отчество дд.мм.гггг" of each student of the table, by ID.
QHash<qint64, QString> describedStudents(const ResultTable &students)
{
    const int id = students.FieldIndex(QStringLiteral("ID"));
    QList<int> named;
    for (const char *field : {"Fam", "Im", "Ot"})
        named << students.FieldIndex(QLatin1String(field));
    const int birth = students.FieldIndex(QStringLiteral("Dr"));
    QHash<qint64, QString> described;
    // ResultTable counts its rows from 1.
    for (int row = 1; row <= students.RowCount(); ++row) {
        QStringList words;
        for (const int field : named)
            words << students.Get(row, field);
        words << WorkbookDate(students.Get(row, birth));
        // Drops the empty parts, so that a student without `Ot` gets one space between words
        // rather than two.
        words.removeAll(QString());
        described.insert(students.GetInt(row, id), words.join(QLatin1Char(' ')));
    }
    return described;
}

} // namespace

int DuplicatesCommand(Installation &installation, const QCommandLineParser &parser, const QStringList &)
{
    const QList<DuplicatePair> pairs = FindProbableDuplicates(installation.Client());
    const QHash<qint64, QString> students = describedStudents(DuplicateStudents(installation.Client(), pairs));
    QTextStream out(stdout);
    for (const DuplicatePair &pair : pairs)
        out << pair.first << " <-> " << pair.second << ": " << pair.rule << ": " << students.value(pair.first) << " | "
            << students.value(pair.second) << '\n';
    // Printed for no pairs too, with 0; endl flushes the lines above before the workbook is
    // written.
    out << "Вероятных повторов: " << pairs.size() << Qt::endl;
    if (parser.isSet(OutOption))
        ExportDuplicatePairs(installation.Client(), pairs, parser.value(OutOption));
    return 0;
}
