#pragma once
// The fixed groups of counters that several forms print alike: additional examinations,
// recommended and carried-out treatment, health groups, age bands and years of study.
#include "reports/counters.h"

// "DOPSRF", "DONSRF", "DOPSFU", "DONSFU", "DONA", "DOPA": students who needed (and passed) an
// additional examination; those who passed count among those who needed.
void SetDopObslValues(const CounterContext &ctx, const QString &name, QVariant &value);
// "Rekomend" + All, APS, SMU, SRF, SFU, San, each also with "M" and "W": students with at least
// one diagnosis recommended to that place.
void SetRekomendValues(const CounterContext &ctx, const QString &name, QVariant &value);
// "LOMA", "LOMAPS", "LOMSMU", "LOMSSRF", "LOMSFU", "LOMSAN" and their "Percent": students treated
// in that place, and their share of the students recommended to it.
void SetLechMeropValues(const CounterContext &ctx, const QString &name, QVariant &value);
// "GrZdor" + I … V, each also with "M" and "W": students of that health group.
void SetGrZdorValues(const CounterContext &ctx, const QString &name, QVariant &value);

// Age bands of numbered Statistic row N: prefix + "0to17" / "0to14" / "15to17" + suffix (numbers),
// prefix + "15" + suffix and prefix + "15" + suffix + "M" (texts of the sums).
void SetAgeBands(const CounterContext &ctx, const QString &name, QVariant &value, const QString &prefix,
                 const QString &suffix, int row);
// "0to14" + N, "15to17" + N (numbers), "A15" + N, "M15" + N (texts of the sums).
void SetNumberedAgeBands(const CounterContext &ctx, const QString &name, QVariant &value, int row);

// prefix + "I" … "V": the plan of the selected МО per year of study (fromPlan), or the students
// of each year under " and …" extraWhere. Answers the sum of the five, for the caller to publish.
int SetCourseValues(const CounterContext &ctx, const QString &name, QVariant &value, const QString &prefix,
                    const QString &extraWhere, bool fromPlan);
