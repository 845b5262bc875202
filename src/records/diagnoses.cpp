/*
 * Reads and writes the diagnoses of a stored student through StorageClient, and searches the
 * dictionary by name in memory. The table from QueryDiagnoses supplies the row IDs for
 * DiagnosesDeletion, DeleteDiagnoses and OnlyListedDiagnoses, so they concern the rows that were
 * listed and not rows added since. ChangeDiagnosis starts from a snapshot of the shown row, while
 * AddDiagnosis and DeleteDiagnosis go by IDs alone. DiagnosisFinder queries once, in its
 * constructor, and does not see later changes to the dictionary.
 */
#include "records/diagnoses.h"

#include "common/keyfilters.h"
#include "storage/storageclient.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Derived from LatinKeyToRussian, so that the two layouts are written down in one place only.
QHash<QChar, QChar> latinKeysOfRussianLetters()
{
    QHash<QChar, QChar> latin;
    for (char16_t key = u'!'; key <= u'~'; ++key) {
        const QChar russian = LatinKeyToRussian(QChar(key));
        // Upper-case Latin letters come before their lower-case forms and so win.
        if (RussianLetters.contains(russian) && !latin.contains(russian))
            latin.insert(russian, QChar(key));
    }
    return latin;
}

// Names compare without case, and "ё" as "е", since both spellings occur in the dictionary and
// in what users type.
QString folded(const QString &text)
{
    // Case folding comes first and turns "Ё" into "ё", so one replacement covers both cases.
    return text.toCaseFolded().replace(u'ё', u'е');
}

// Words match as substrings in any order. An empty list of words would match every name, so Find
// has to rule it out itself.
bool holdsEvery(const QString &name, const QStringList &words)
{
    for (const QString &word : words)
        if (!name.contains(word))
            return false;
    return true;
}

} // namespace

ResultTable QueryDiagnoses(StorageClient &client, qint64 studentId)
{
    // The inner join leaves out a row whose Dest has no dictionary entry.
    return client.ExecuteList(
        QStringLiteral("select pds.ID, pd.Code, pds.Harakter, pds.DiagDesc, pds.DispUch, pds.Rekomend, "
                       "pds.LechMerop, pds.DisNew from PersonDiagnoses pds inner join PersonDiagnose pd "
                       "on pds.Dest=pd.ID where pds.Source = ")
        + QString::number(studentId));
}

qint64 DiagnosisIdAt(const ResultTable &list, int row)
{
    const int field = list.FieldIndex(QStringLiteral("id"));
    // The bounds are checked before the cell is read, so a row of 0 or past the end, or a table
    // without the column, gives 0.
    return row >= 1 && row <= list.RowCount() && field >= 0 ? list.GetInt(row, field) : 0;
}

TSQLPersonDiagnose LookUpDiagnoseCode(StorageClient &client, const QString &code)
{
    TSQLPersonDiagnose entry;
    client.Retrieve(QStringLiteral("Code = ?"), entry, {code});
    return entry;
}

bool LoadDiagnosis(StorageClient &client, qint64 id, TSQLPersonDiagnoses &diagnosis)
{
    return client.Retrieve(QStringLiteral("id = ?"), diagnosis, {id});
}

bool AddDiagnosis(StorageClient &client, qint64 studentId, qint64 dictionaryId, TSQLPersonDiagnoses diagnosis)
{
    // Zero is what a code missing from the dictionary or a student not yet saved has for an ID; a
    // row with it would join nothing.
    if (studentId == 0 || dictionaryId == 0)
        return false;
    return client.ManyAdd(diagnosis, studentId, dictionaryId, true);
}

void ChangeDiagnosis(StorageClient &client, const RowSnapshot &shown, qint64 dictionaryId,
                     TSQLPersonDiagnoses diagnosis)
{
    // The ID and the student come from the row as shown, whatever the caller left in `diagnosis`;
    // only the dictionary entry and the attributes are new.
    TSQLPersonDiagnoses stored;
    shown.Fill(stored);
    diagnosis.ID = stored.ID;
    diagnosis.Source = stored.Source;
    diagnosis.Dest = dictionaryId;
    client.ExecuteBatch({shown.GuardedUpdate(diagnosis)});
}

void DeleteDiagnosis(StorageClient &client, qint64 id)
{
    client.Delete(TSQLPersonDiagnoses::tableInfo(), id);
}

QList<SqlStatement> DiagnosesDeletion(const ResultTable &list)
{
    QList<SqlStatement> statements;
    for (int row = 1; row <= list.RowCount(); ++row)
        statements << StorageClient::DeleteStatements(TSQLPersonDiagnoses::tableInfo(), DiagnosisIdAt(list, row));
    return statements;
}

SqlStatement OnlyListedDiagnoses(qint64 studentId, const ResultTable &list)
{
    // For student 7 and listed rows 12 and 15 the condition ends in "Source = ? AND ID NOT IN
    // (?,?))" with the values 7, 12, 15; the values must keep the order of the marks. For an empty
    // list the ID part is dropped, so a single diagnosis of the student makes the condition false.
    QStringList marks;
    QVariantList params{studentId};
    for (int row = 1; row <= list.RowCount(); ++row) {
        marks << QStringLiteral("?");
        params << DiagnosisIdAt(list, row);
    }
    QString sql = QStringLiteral("NOT EXISTS (SELECT 1 FROM PersonDiagnoses WHERE Source = ?");
    if (!marks.isEmpty())
        sql += QStringLiteral(" AND ID NOT IN (%1)").arg(marks.join(QLatin1Char(',')));
    return {sql + QLatin1Char(')'), params};
}

void DeleteDiagnoses(StorageClient &client, const ResultTable &list)
{
    client.ExecuteBatch(DiagnosesDeletion(list));
}

QChar RussianKeyToLatin(QChar key)
{
    static const QHash<QChar, QChar> latin = latinKeysOfRussianLetters();
    // The lookup is by the upper-case letter, but a key without an entry comes back as it was
    // typed, its case kept.
    return latin.value(key.toUpper(), key);
}

QChar FilterDiagnoseCodeKey(QChar typed, const QString &text, int selLength, int selStart, bool canSwitchLayout)
{
    QChar key = typed.toUpper();
    // Translated before the filter, so that FilterDiagnoseKey judges the Latin letter the field
    // would receive.
    if (!canSwitchLayout)
        key = RussianKeyToLatin(key);
    FilterDiagnoseKey(key, text, selLength, selStart);
    return key;
}

DiagnosisFinder::DiagnosisFinder(StorageClient &client)
{
    const ResultTable rows = client.ExecuteList(QStringLiteral("SELECT Code, Desc FROM PersonDiagnose ORDER BY ID"));
    // The three lists run in parallel: the same index in each is the same dictionary entry, which
    // Find relies on.
    m_codes.reserve(rows.RowCount());
    m_names.reserve(rows.RowCount());
    m_folded.reserve(size_t(rows.RowCount()));
    for (int row = 1; row <= rows.RowCount(); ++row) {
        m_codes << rows.Get(row, 0);
        m_names << rows.Get(row, 1);
        m_folded.push_back(folded(m_names.back()));
    }
}

QList<QPair<QString, QString>> DiagnosisFinder::Find(const QString &text, int limit) const
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = folded(text).split(spaces, Qt::SkipEmptyParts);
    QList<QPair<QString, QString>> found;
    // The words "остр бронх" find "Бронхит острый", since both occur in its folded form. The
    // search stops as soon as `limit` entries are found.
    for (size_t i = 0; i < m_folded.size() && found.size() < limit && !words.isEmpty(); ++i)
        if (holdsEvery(m_folded[i], words))
            found.append({m_codes[int(i)], m_names[int(i)]});
    return found;
}
