#pragma once
// The ICD-10 diagnoses of a student: rows of PersonDiagnoses joining a Patients row to a
// PersonDiagnose dictionary entry with six attributes, and a finder of dictionary codes by words of
// their names.
#include "storage/records.h"
#include "storage/resulttable.h"
#include "storage/rowsnapshot.h"
#include "storage/storageclient.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <vector>

// The texts an attribute column stores, in the order the page offers them; the first is the default.
inline const QStringList HarakterItems{QStringLiteral("функциональные отклонения"),
                                       QStringLiteral("хроническое заболевание")};
inline const QStringList DiagDescItems{QStringLiteral("предварительный"), QStringLiteral("уточненный")};
inline const QStringList DispUchItems{QStringLiteral("состоял ранее"), QStringLiteral("взят впервые")};
inline const QStringList RekomendItems{QStringLiteral("НЕ ТРЕБУЕТСЯ"),
                                       QStringLiteral("ОБРАЗОВАТЕЛЬНОЕ УЧРЕЖДЕНИЕ"),
                                       QStringLiteral("АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ"),
                                       QStringLiteral("СТАЦИОНАР МУНИЦИПАЛЬНОГО УРОВНЯ"),
                                       QStringLiteral("СТАЦИОНАР СУБЪЕКТА РФ"),
                                       QStringLiteral("СТАЦИОНАР ФЕДЕРАЛЬНОГО УРОВНЯ"),
                                       QStringLiteral("САНАТОРИЙ")};
inline const QStringList LechMeropItems{QStringLiteral("НЕ ПРОВОДИЛИСЬ"),
                                        QStringLiteral("АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ"),
                                        QStringLiteral("СТАЦИОНАР МУНИЦИПАЛЬНОГО УРОВНЯ"),
                                        QStringLiteral("СТАЦИОНАР СУБЪЕКТА РФ"),
                                        QStringLiteral("СТАЦИОНАР ФЕДЕРАЛЬНОГО УРОВНЯ"),
                                        QStringLiteral("САНАТОРИЙ")};

// Captions of the columns of the diagnosis list, in the order QueryDiagnoses selects them.
inline const QStringList DiagnosesHeaders{QStringLiteral("№"),
                                          QStringLiteral("МКБ10"),
                                          QStringLiteral("Характер заболевания"),
                                          QStringLiteral("Диагноз"),
                                          QStringLiteral("Диспансерный учет"),
                                          QStringLiteral("Рекомендации по лечению"),
                                          QStringLiteral("Оздоровительные мероприятия"),
                                          QStringLiteral("Выявлен впервые")};

// The student's diagnoses: ID of the PersonDiagnoses row, Code, then the six attributes.
ResultTable QueryDiagnoses(StorageClient &client, qint64 studentId);
// ID of a list row (from 1) by its column "id"; 0 when the row is not in the list.
qint64 DiagnosisIdAt(const ResultTable &list, int row);

// The dictionary entry of a code; its ID is 0 when the code is not in the dictionary.
TSQLPersonDiagnose LookUpDiagnoseCode(StorageClient &client, const QString &code);
// False, and a zero ID, when there is no row with this ID.
bool LoadDiagnosis(StorageClient &client, qint64 id, TSQLPersonDiagnoses &diagnosis);

// Attaches the dictionary entry to the student with the attributes of `diagnosis`. Writes nothing
// when the student has that entry already or either ID is 0; answers whether a row was added.
bool AddDiagnosis(StorageClient &client, qint64 studentId, qint64 dictionaryId, TSQLPersonDiagnoses diagnosis);
// Rewrites the row with the attributes of `diagnosis` and the dictionary entry, so its code may
// change; the row keeps its student. Written only while the row is as shown: throws WriteConflict
// when another computer changed or deleted it meanwhile.
void ChangeDiagnosis(StorageClient &client, const RowSnapshot &shown, qint64 dictionaryId,
                     TSQLPersonDiagnoses diagnosis);
void DeleteDiagnosis(StorageClient &client, qint64 id);
// The statements that delete the rows a list shows, by their IDs, for a batch of the caller's.
QList<SqlStatement> DiagnosesDeletion(const ResultTable &list);
// A condition for a guarded write: the student has no diagnosis but the rows the list shows.
SqlStatement OnlyListedDiagnoses(qint64 studentId, const ResultTable &list);
// Deletes the rows a list shows, all or none.
void DeleteDiagnoses(StorageClient &client, const ResultTable &list);

// The Latin key on the physical key that types the Russian letter `key` (either case) in the
// Russian layout ("В" gives "D", "Ю" gives "."), or `key` itself: the inverse of LatinKeyToRussian.
QChar RussianKeyToLatin(QChar key);
// What a typed key puts into the code field: upper case, taken as the Latin key under it where the
// layout cannot be switched, then through FilterDiagnoseKey; QChar(0) when the field refuses it.
QChar FilterDiagnoseCodeKey(QChar typed, const QString &text, int selLength, int selStart, bool canSwitchLayout);

// The dictionary held in memory, so that each keystroke of a name search is answered without a
// query over fourteen thousand names.
class DiagnosisFinder {
public:
    explicit DiagnosisFinder(StorageClient &client);

    // (code, name) of the entries whose name holds every word of `text`, as parts of its words in
    // any case, in dictionary order, at most `limit` of them; none for a text without words.
    QList<QPair<QString, QString>> Find(const QString &text, int limit) const;
    int Size() const { return int(m_codes.size()); }

private:
    QStringList m_codes;
    QStringList m_names;
    std::vector<QString> m_folded; // names as Find compares them
};
