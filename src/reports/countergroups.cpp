#include "reports/countergroups.h"

#include "reports/diagnosisscan.h"

namespace {

// Variables of a group and the SQL condition of each, in the same order.
struct Variables {
    QStringList keys;
    QStringList conditions;
};

int keyIndex(const QStringList &keys, const QString &name)
{
    for (int i = 0; i < keys.size(); ++i)
        if (KeyMatches(name, keys[i]))
            return i;
    return -1;
}

// The sex variants of a variable: none, "M" for young men, "W" for young women.
struct SexVariant {
    QString suffix;
    QString letter;
};

const QList<SexVariant> &sexVariants()
{
    static const QList<SexVariant> variants{
        {{}, {}}, {QStringLiteral("M"), QStringLiteral("М")}, {QStringLiteral("W"), QStringLiteral("Ж")}};
    return variants;
}

QString sexCondition(const QString &column, const SexVariant &sex)
{
    return sex.letter.isEmpty() ? QString()
                                : QStringLiteral(" and ") + column + QStringLiteral(" = \"") + sex.letter + '"';
}

// The keys of the recommended and of the carried-out counters of each place, in the order of the
// summary's place columns: any place first.
struct TreatmentKeys {
    QString rekomendKey;
    QString lechMeropKey;
};

const QList<TreatmentKeys> &treatmentKeys()
{
    static const QList<TreatmentKeys> keys{
        {QStringLiteral("All"), QStringLiteral("LOMA")},   {QStringLiteral("APS"), QStringLiteral("LOMAPS")},
        {QStringLiteral("SMU"), QStringLiteral("LOMSMU")}, {QStringLiteral("SRF"), QStringLiteral("LOMSSRF")},
        {QStringLiteral("SFU"), QStringLiteral("LOMSFU")}, {QStringLiteral("San"), QStringLiteral("LOMSAN")},
    };
    return keys;
}

// Per place, the variable without sex and then its "M" and "W" variants, as the summary's
// recommended counts are laid out.
const QStringList &rekomendKeys()
{
    static const QStringList keys = [] {
        QStringList all;
        for (const TreatmentKeys &place : treatmentKeys())
            for (const SexVariant &sex : sexVariants())
                all << QStringLiteral("Rekomend") + place.rekomendKey + sex.suffix;
        return all;
    }();
    return keys;
}

// The place whose carried-out count or share the name asks for; -1 for another name.
int lechMeropPlace(const QString &name)
{
    const QList<TreatmentKeys> &places = treatmentKeys();
    for (int place = 0; place < places.size(); ++place)
        if (KeyMatches(name, places[place].lechMeropKey)
            || KeyMatches(name, places[place].lechMeropKey + QStringLiteral("Percent")))
            return place;
    return -1;
}

// Health groups; the stored "нет" (no deviation found) counts as group I.
const Variables &grZdorVariables()
{
    static const Variables variables = [] {
        const QList<QPair<QString, QString>> groups{
            {QStringLiteral("I"), QStringLiteral(R"((GrZdor = "нет" or GrZdor = "I"))")},
            {QStringLiteral("II"), QStringLiteral(R"(GrZdor = "II")")},
            {QStringLiteral("III"), QStringLiteral(R"(GrZdor = "III")")},
            {QStringLiteral("IV"), QStringLiteral(R"(GrZdor = "IV")")},
            {QStringLiteral("V"), QStringLiteral(R"(GrZdor = "V")")},
        };
        Variables v;
        for (const auto &[numeral, condition] : groups)
            for (const SexVariant &sex : sexVariants()) {
                v.keys << QStringLiteral("GrZdor") + numeral + sex.suffix;
                v.conditions << condition + sexCondition(QStringLiteral("Sex"), sex);
            }
        return v;
    }();
    return variables;
}

// Years of study 1..5 as the examination form shows them: "I" … "V".
const QStringList &courseNumerals()
{
    static const QStringList numerals{QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"),
                                      QStringLiteral("IV"), QStringLiteral("V")};
    return numerals;
}

QList<int> plannedPerCourse(const CounterContext &ctx, const QString &prefix)
{
    QList<int> planned;
    for (const QString &numeral : courseNumerals())
        planned << PlannedNumber(ctx, prefix + numeral);
    return planned;
}

QList<int> studentsPerCourse(const CounterContext &ctx, const QString &extraWhere)
{
    QStringList wheres;
    for (int course = 1; course <= courseNumerals().size(); ++course)
        wheres << QStringLiteral("Kurs = ") + QString::number(course) + extraWhere;
    return CountPatientsEach(ctx, wheres);
}

} // namespace

void SetDopObslValues(const CounterContext &ctx, const QString &name, QVariant &value)
{
    static const QStringList keys{QStringLiteral("DOPSRF"), QStringLiteral("DONSRF"), QStringLiteral("DOPSFU"),
                                  QStringLiteral("DONSFU"), QStringLiteral("DONA"),   QStringLiteral("DOPA")};
    const int key = keyIndex(keys, name);
    if (key < 0)
        return;
    const QList<int> n =
        CountPatientsEach(ctx, {
                                   QStringLiteral(R"(DopObsl = "НУЖДАЛСЯ И ПРОШЕЛ НА УРОВНЕ СУБЪЕКТА РФ")"),
                                   QStringLiteral(R"(DopObsl = "НУЖДАЛСЯ НА УРОВНЕ СУБЪЕКТА РФ")"),
                                   QStringLiteral(R"(DopObsl = "НУЖДАЛСЯ И ПРОШЕЛ НА ФЕДЕРАЛЬНОМ УРОВНЕ")"),
                                   QStringLiteral(R"(DopObsl = "НУЖДАЛСЯ НА ФЕДЕРАЛЬНОМ УРОВНЕ")"),
                               });
    // Those who needed an examination and passed it are among those who needed it.
    const int values[] = {n[0], n[0] + n[1], n[2], n[2] + n[3], n[0] + n[1] + n[2] + n[3], n[0] + n[2]};
    value = values[key];
}

void SetRekomendValues(const CounterContext &ctx, const QString &name, QVariant &value)
{
    const int key = keyIndex(rekomendKeys(), name);
    if (key >= 0)
        value = SummarizeDiagnoses(ctx).recommended[size_t(key / SexColumns)][size_t(key % SexColumns)];
}

void SetLechMeropValues(const CounterContext &ctx, const QString &name, QVariant &value)
{
    const int place = lechMeropPlace(name);
    if (place < 0)
        return;
    // The carried-out count looks at the diagnoses alone, so a diagnosis left behind by a deleted
    // student (Source 0) counts there although it counts in no recommended one.
    const DiagnosisSummary &summary = SummarizeDiagnoses(ctx);
    SetCountPercent(name, value, treatmentKeys()[place].lechMeropKey, summary.recommended[size_t(place)][0],
                    summary.treated[size_t(place)]);
}

void SetGrZdorValues(const CounterContext &ctx, const QString &name, QVariant &value)
{
    const int key = keyIndex(grZdorVariables().keys, name);
    if (key >= 0)
        value = CountPatientsEach(ctx, grZdorVariables().conditions)[key];
}

void SetAgeBands(const CounterContext &ctx, const QString &name, QVariant &value, const QString &prefix,
                 const QString &suffix, int row)
{
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) // every key starts so; forms ask many names
        return;
    const QString n = QString::number(row);
    const int upTo17 = IntegerOf(SumStatistic(ctx, QStringLiteral("17") + n));
    const int upTo14 = IntegerOf(SumStatistic(ctx, QStringLiteral("14") + n));
    SetValueIf(name, value, prefix + QStringLiteral("0to17") + suffix, upTo17);
    SetValueIf(name, value, prefix + QStringLiteral("0to14") + suffix, upTo14);
    SetValueIf(name, value, prefix + QStringLiteral("15to17") + suffix, upTo17 - upTo14);
    SetValueIf(name, value, prefix + QStringLiteral("15") + suffix, SumStatistic(ctx, QStringLiteral("A15") + n));
    SetValueIf(name, value, prefix + QStringLiteral("15") + suffix + QLatin1Char('M'),
               SumStatistic(ctx, QStringLiteral("M15") + n));
}

void SetNumberedAgeBands(const CounterContext &ctx, const QString &name, QVariant &value, int row)
{
    const QString n = QString::number(row);
    if (!name.endsWith(n)) // every key ends so; forms ask many names
        return;
    const int upTo17 = IntegerOf(SumStatistic(ctx, QStringLiteral("17") + n));
    const int upTo14 = IntegerOf(SumStatistic(ctx, QStringLiteral("14") + n));
    SetValueIf(name, value, QStringLiteral("0to14") + n, upTo14);
    SetValueIf(name, value, QStringLiteral("15to17") + n, upTo17 - upTo14);
    SetValueIf(name, value, QStringLiteral("A15") + n, SumStatistic(ctx, QStringLiteral("A15") + n));
    SetValueIf(name, value, QStringLiteral("M15") + n, SumStatistic(ctx, QStringLiteral("M15") + n));
}

int SetCourseValues(const CounterContext &ctx, const QString &name, QVariant &value, const QString &prefix,
                    const QString &extraWhere, bool fromPlan)
{
    const QList<int> counts = fromPlan ? plannedPerCourse(ctx, prefix) : studentsPerCourse(ctx, extraWhere);
    int sum = 0;
    for (int k = 0; k < counts.size(); ++k) {
        SetValueIf(name, value, prefix + courseNumerals()[k], counts[k]);
        sum += counts[k];
    }
    return sum;
}
