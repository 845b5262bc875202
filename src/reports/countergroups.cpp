#include "reports/countergroups.h"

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
    return sex.letter.isEmpty() ? QString() : QStringLiteral(" and ") + column + QStringLiteral(" = \"") + sex.letter + '"';
}

// Places of treatment: the keys of the recommended and of the carried-out counters and the stored
// value. The first entry stands for any of the five places (their comparisons joined by "or").
struct TreatmentPlace {
    QString rekomendKey;
    QString lechMeropKey;
    QString value;
};

const QList<TreatmentPlace> &treatmentPlaces()
{
    static const QList<TreatmentPlace> places{
        {QStringLiteral("All"), QStringLiteral("LOMA"), {}},
        {QStringLiteral("APS"), QStringLiteral("LOMAPS"), QStringLiteral("АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ")},
        {QStringLiteral("SMU"), QStringLiteral("LOMSMU"), QStringLiteral("СТАЦИОНАР МУНИЦИПАЛЬНОГО УРОВНЯ")},
        {QStringLiteral("SRF"), QStringLiteral("LOMSSRF"), QStringLiteral("СТАЦИОНАР СУБЪЕКТА РФ")},
        {QStringLiteral("SFU"), QStringLiteral("LOMSFU"), QStringLiteral("СТАЦИОНАР ФЕДЕРАЛЬНОГО УРОВНЯ")},
        {QStringLiteral("San"), QStringLiteral("LOMSAN"), QStringLiteral("САНАТОРИЙ")},
    };
    return places;
}

// Per place (any place first) and per sex variant, the number of rows that
// "select … from <from> where (<place>) [and <sex>] group by Source" gives: students with at least
// one diagnosis of that place. All of them come from one pass over the rows, each row tested once
// per place and sex; a student's sex is the same on all its rows, so testing it on the group
// counts the same students as testing it on the row. Without a sex column only the variant
// without sex is counted.
QList<int> studentsPerPlace(const CounterContext &ctx, const QString &from, const QString &placeColumn,
                            const QString &sexColumn)
{
    const QList<TreatmentPlace> &places = treatmentPlaces();
    const QList<SexVariant> sexes = sexColumn.isEmpty() ? sexVariants().mid(0, 1) : sexVariants();
    QStringList flags, anyPlace, counts;
    for (int place = 1; place < places.size(); ++place) {
        const QString flag = QStringLiteral("place") + QString::number(place);
        flags << QStringLiteral("max(") + placeColumn + QStringLiteral(" = \"") + places[place].value
                     + QStringLiteral("\") as ") + flag;
        anyPlace << flag;
    }
    for (int sex = 1; sex < sexes.size(); ++sex)
        flags << QStringLiteral("max(") + sexColumn + QStringLiteral(" = \"") + sexes[sex].letter
                     + QStringLiteral("\") as sex") + QString::number(sex);
    for (int place = 0; place < places.size(); ++place)
        for (int sex = 0; sex < sexes.size(); ++sex) {
            const QString placeTest = place == 0 ? anyPlace.join(QStringLiteral(" or ")) : anyPlace[place - 1];
            const QString sexTest = sex == 0 ? QString() : QStringLiteral(" and sex") + QString::number(sex);
            counts << QStringLiteral("count(*) filter (where (") + placeTest + QLatin1Char(')') + sexTest + QLatin1Char(')');
        }
    const QString sql = QStringLiteral("select ") + counts.join(QStringLiteral(", ")) + QStringLiteral(" from (select ")
                        + flags.join(QStringLiteral(", ")) + QStringLiteral(" from ") + from
                        + QStringLiteral(" group by Source)");
    const std::optional<ResultTable> &row = ctx.cache.Query(ctx.client, sql);
    QList<int> result;
    for (int i = 0; i < counts.size(); ++i)
        result << (row ? int(row->GetInt(1, i)) : 0);
    return result;
}

// Per place, the variable without sex and then its "M" and "W" variants, as studentsPerPlace
// counts them.
const QStringList &rekomendKeys()
{
    static const QStringList keys = [] {
        QStringList all;
        for (const TreatmentPlace &place : treatmentPlaces())
            for (const SexVariant &sex : sexVariants())
                all << QStringLiteral("Rekomend") + place.rekomendKey + sex.suffix;
        return all;
    }();
    return keys;
}

QList<int> rekomendCounts(const CounterContext &ctx)
{
    return studentsPerPlace(ctx, QStringLiteral("Patients p  inner join PersonDiagnoses pds on p.ID = pds.Source"),
                            QStringLiteral("pds.Rekomend"), QStringLiteral("p.Sex"));
}

// The place whose carried-out count or share the name asks for; -1 for another name.
int lechMeropPlace(const QString &name)
{
    const QList<TreatmentPlace> &places = treatmentPlaces();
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

QList<int> plannedPerCourse(const CounterContext &ctx, const QString &prefix)
{
    QList<int> planned;
    for (const QString &numeral : CourseNumerals())
        planned << IntegerOf(StatisticValue(ctx, prefix + numeral));
    return planned;
}

QList<int> studentsPerCourse(const CounterContext &ctx, const QString &extraWhere)
{
    QStringList wheres;
    for (int course = 1; course <= CourseNumerals().size(); ++course)
        wheres << QStringLiteral("Kurs = ") + QString::number(course) + extraWhere;
    return CountPatientsEach(ctx, wheres);
}

} // namespace

QString ChronicCondition(const QString &table)
{
    return table + QStringLiteral(R"(Harakter <> "функциональные отклонения")");
}

QString ChronicTakenFirstCondition(const QString &table)
{
    return ChronicCondition(table) + QStringLiteral(" and ") + table + QStringLiteral(R"(DispUch = "взят впервые")");
}

// All four counts come from one pass grouping the joined rows by student; a student's sex is the
// same on all its rows, so testing it on the group counts the same students as testing it on
// each row.
int StudentsWithDiagnoses(const CounterContext &ctx, bool youngMen, bool firstDetected)
{
    const std::optional<ResultTable> &row = ctx.cache.Query(
        ctx.client,
        QStringLiteral("select count(*) filter (where man), count(*) filter (where woman),"
                       " count(*) filter (where man and firstDetected), count(*) filter (where woman and firstDetected)"
                       " from (select max(p.Sex = \"М\") as man, max(p.Sex = \"Ж\") as woman,"
                       " max(pds.DisNew = 1) as firstDetected"
                       " from Patients p inner join PersonDiagnoses pds on p.ID = pds.Source group by pds.Source)"));
    const int column = (firstDetected ? 2 : 0) + (youngMen ? 0 : 1);
    return row && row->RowCount() > 0 ? int(row->GetInt(1, column)) : 0;
}

int YoungMensChronicDiagnoses(const CounterContext &ctx, bool takenFirst)
{
    const std::optional<ResultTable> &row = ctx.cache.Query(
        ctx.client, QStringLiteral("select count(*) filter (where ") + ChronicCondition(QStringLiteral("pds."))
                        + QStringLiteral("), count(*) filter (where ") + ChronicTakenFirstCondition(QStringLiteral("pds."))
                        + QStringLiteral(") from Patients p inner join PersonDiagnoses pds on p.ID = pds.Source"
                                         " where p.Sex = \"М\""));
    return row && row->RowCount() > 0 ? int(row->GetInt(1, takenFirst ? 1 : 0)) : 0;
}

const QStringList &CourseNumerals()
{
    static const QStringList numerals{QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"),
                                      QStringLiteral("IV"), QStringLiteral("V")};
    return numerals;
}

void SetDopObslValues(const CounterContext &ctx, const QString &name, QVariant &value)
{
    static const QStringList keys{QStringLiteral("DOPSRF"), QStringLiteral("DONSRF"), QStringLiteral("DOPSFU"),
                                  QStringLiteral("DONSFU"), QStringLiteral("DONA"), QStringLiteral("DOPA")};
    const int key = keyIndex(keys, name);
    if (key < 0)
        return;
    const QList<int> n = CountPatientsEach(ctx, {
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
        value = rekomendCounts(ctx)[key];
}

void SetLechMeropValues(const CounterContext &ctx, const QString &name, QVariant &value)
{
    const int place = lechMeropPlace(name);
    if (place < 0)
        return;
    // The carried-out count looks at the diagnoses alone, so a diagnosis left behind by a deleted
    // student (Source 0) counts there although it counts in no recommended one.
    const int treated = studentsPerPlace(ctx, QStringLiteral("PersonDiagnoses"), QStringLiteral("LechMerop"), {})[place];
    const int recommended = rekomendCounts(ctx)[place * sexVariants().size()];
    SetCountPercent(name, value, treatmentPlaces()[place].lechMeropKey, recommended, treated);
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
        SetValueIf(name, value, prefix + CourseNumerals()[k], counts[k]);
        sum += counts[k];
    }
    return sum;
}
