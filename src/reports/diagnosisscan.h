#pragma once
// The counts over diagnoses that the forms print beside their row counts: students recommended to
// or treated at each place, students with diagnoses, young men's chronic diagnoses and the
// diagnoses of each dictionary row. Grouped statements asked them one by one, each comparing the
// same texts of every diagnosis again; here every diagnosis is read once with its student's sex,
// and each text is compared as the database's SYSTEMNOCASE compares it, so the counts equal those
// of the statements they stand for.
#include "reports/counters.h"

#include <QStringList>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

// Places of treatment as stored, in the order of the forms' columns. The summary's place 0 stands
// for any of them, place i for TreatmentPlaceValues()[i - 1].
const QStringList &TreatmentPlaceValues();
constexpr int PlaceColumns = 6;
// Sex columns of the summary: both sexes, young men ("М"), young women ("Ж").
constexpr int SexColumns = 3;

// Diagnoses of one dictionary row: all, young men's, first detected, young men's first detected,
// taken under dispensary observation for the first time, young men's of those.
using DestCounts = std::array<int, 6>;
// Those of each dictionary row, ascending by the row.
using DestCountList = std::vector<std::pair<double, DestCounts>>;
// The dictionary row of a diagnosis's Dest text as the counts per row key it: "group by Dest" puts a
// REAL equal to an integer into the integer's group.
double DestKey(QByteArrayView text);

struct DiagnosisSummary {
    // Stored students with at least one diagnosis recommended to the place, per sex column.
    std::array<std::array<int, SexColumns>, PlaceColumns> recommended{};
    // Students (as Source groups the diagnoses, a deleted student's leftovers included) with at least
    // one diagnosis whose treatment was carried out at the place.
    std::array<int, PlaceColumns> treated{};
    // Stored young men and young women with at least one diagnosis, and with a first-detected one.
    int youngMenWithDiagnoses = 0;
    int youngWomenWithDiagnoses = 0;
    int youngMenFirstDetected = 0;
    int youngWomenFirstDetected = 0;
    // Every diagnosis (a deleted student's leftovers included), those first detected, those of a
    // chronic disease and of them those taken under dispensary observation for the first time.
    int diagnoses = 0;
    int firstDetected = 0;
    int chronic = 0;
    int chronicTakenFirst = 0;
    // The same two of young men's diagnoses.
    int youngMensChronic = 0;
    int youngMensChronicTakenFirst = 0;
    // Per dictionary row (Dest), ascending.
    DestCountList perDest;
};

// Starts reading the summary on a client of its own, where the storage can open one, so that the
// read goes on beside the preparation's other requests.
void PrefetchDiagnosisSummary(const CounterContext &ctx);

// The summary of the whole database, read at the first call of a preparation (or taken from the
// read started ahead) and kept in its cache; a database that cannot answer throws StorageError
// with the reason, since zero totals would print as counts. While the
// cache records, whose answers are thrown away, a read started ahead is not waited for.
const DiagnosisSummary &SummarizeDiagnoses(const CounterContext &ctx);

// A variable a form prints from one of the summary's totals.
struct DiagnosisTotal {
    const char *key;
    int DiagnosisSummary::*count;
};
// Sets the value when the name is one of the keys.
void SetDiagnosisTotals(const CounterContext &ctx, const QString &name, QVariant &value,
                        std::initializer_list<DiagnosisTotal> totals);
