/*
 * Ties the record classes to their database columns. Each bindings() list pairs column names with
 * data members, and its order is the column numbering: tableInfo() builds the table's description
 * from the list once, and value() and setValue() index the same list. A position found by
 * indexOf() therefore fits both the description and the record. CreateModel() gathers the
 * descriptions of the tables, and ColumnDeclaration() gives the SQL for each column type.
 */
#include "storage/records.h"

#include "storage/values.h"

int TableInfo::indexOf(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ColumnDeclaration(ColumnType type)
{
    // There is no default label, so a compiler that checks enum switches can point out a type
    // added later without a declaration here.
    switch (type) {
    case ColumnType::Text:
        // SYSTEMNOCASE and ISO8601 are not SQLite's built-in collations. A connection has to
        // register them before it can compare or sort these columns, otherwise the statement
        // fails.
        return QStringLiteral("TEXT COLLATE SYSTEMNOCASE");
    case ColumnType::DateTime:
        return QStringLiteral("TEXT COLLATE ISO8601");
    case ColumnType::Real:
        return QStringLiteral("FLOAT");
    // Whole numbers, Booleans and row references share one declaration, so the declared type in
    // the database cannot tell them apart; only the ColumnType can.
    case ColumnType::Integer:
    case ColumnType::Boolean:
    case ColumnType::Reference:
        break;
    }
    return QStringLiteral("INTEGER");
}

QString TSQLRecord::GetFieldValue(const QString &column) const
{
    // ID is answered first because TableInfo leaves it out of its columns, so indexOf() would
    // report it as absent.
    if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return QString::number(ID);
    const int index = table().indexOf(column);
    // An unknown column gives a null string, not an error, so a misspelt name looks like an empty
    // value to the caller.
    if (index < 0)
        return {};
    return ValueToText(value(index), table().columns[index].type);
}

const QList<FieldBinding<TSQLMO>> &TSQLMO::bindings()
{
    using R = TSQLMO;
    // The list is static because tableInfo(), value() and setValue() all ask for it repeatedly; it
    // is built at the first call. Every member here is a QString, so all four columns become Text.
    static const QList<FieldBinding<R>> b{
        {"Name", &R::Name}, {"FullName", &R::FullName}, {"Address", &R::Address}, {"Region", &R::Region}};
    return b;
}

namespace {

// The personal part's columns, in the order every table carrying it declares them first.
template <class R>
QList<FieldBinding<R>> personBindings()
{
    // A template is needed because each list holds pointers to members of its own record class;
    // those of TSQLPerson convert to R's when the binding is made. These thirteen entries take
    // positions 0 to 12, so a column inserted here shifts every later one in both tables that use
    // it.
    return {
        {"Fam", &R::Fam},     {"Im", &R::Im},           {"Ot", &R::Ot},         {"Sex", &R::Sex}, {"Dr", &R::Dr},
        {"Gorod", &R::Gorod}, {"Poselok", &R::Poselok}, {"Ulica", &R::Ulica},   {"Dom", &R::Dom}, {"Kv", &R::Kv},
        {"SPSer", &R::SPSer}, {"SPNum", &R::SPNum},     {"SPComp", &R::SPComp},
    };
}

} // namespace

const QList<FieldBinding<TSQLPatients>> &TSQLPatients::bindings()
{
    using R = TSQLPatients;
    // The table's own columns follow the personal ones: MO is at position 13 and Kurs at 14,
    // whereas in TSQLRosters position 13 is Kurs. A position is therefore valid for one table
    // only. The member's type sets the declaration: Mass, a double, becomes FLOAT, and DontPass, a
    // bool, becomes INTEGER.
    static const QList<FieldBinding<R>> b = personBindings<R>()
                                            + QList<FieldBinding<R>>{
                                                {"MO", &R::MO},
                                                {"Kurs", &R::Kurs},
                                                {"UZ", &R::UZ},
                                                {"Mass", &R::Mass},
                                                {"Rost", &R::Rost},
                                                {"ArtDavl", &R::ArtDavl},
                                                {"Inv", &R::Inv},
                                                {"GrZdor", &R::GrZdor},
                                                {"SozPot", &R::SozPot},
                                                {"VTPom", &R::VTPom},
                                                {"DopObsl", &R::DopObsl},
                                                {"NaprCZ", &R::NaprCZ},
                                                {"DateObsl", &R::DateObsl},
                                                {"DatePediator", &R::DatePediator},
                                                {"DateOkulist", &R::DateOkulist},
                                                {"DateOtalor", &R::DateOtalor},
                                                {"DateAkGen", &R::DateAkGen},
                                                {"DateUrolog", &R::DateUrolog},
                                                {"DateAnalizKr", &R::DateAnalizKr},
                                                {"DateAMochi", &R::DateAMochi},
                                                {"DateEkg", &R::DateEkg},
                                                {"DateFlur", &R::DateFlur},
                                                {"DatePikf", &R::DatePikf},
                                                {"SchetCMO", &R::SchetCMO},
                                                {"DontPass", &R::DontPass},
                                                {"RtF", &R::RtF},
                                                {"RtFLOM", &R::RtFLOM},
                                                {"Anketa", &R::Anketa},
                                            };
    return b;
}

const QList<FieldBinding<TSQLPersonDiagnose>> &TSQLPersonDiagnose::bindings()
{
    using R = TSQLPersonDiagnose;
    static const QList<FieldBinding<R>> b{{"Code", &R::Code}, {"Desc", &R::Desc}};
    return b;
}

// Source and Dest are qint64 members, the sixth alternative of the binding's variant, which
// typeOf() maps to Reference. The third value names the table whose ID they hold; bindings without
// it get an empty references text. A qint64 member meant as a plain number would be taken for a
// reference too.
const QList<FieldBinding<TSQLPersonDiagnoses>> &TSQLPersonDiagnoses::bindings()
{
    using R = TSQLPersonDiagnoses;
    // The pivot's references come first, as the many-to-many base declares them.
    static const QList<FieldBinding<R>> b{
        {"Source", &R::Source, "Patients"}, {"Dest", &R::Dest, "PersonDiagnose"},
        {"Harakter", &R::Harakter},         {"DiagDesc", &R::DiagDesc},
        {"DispUch", &R::DispUch},           {"Rekomend", &R::Rekomend},
        {"LechMerop", &R::LechMerop},       {"DisNew", &R::DisNew},
    };
    return b;
}

const QList<FieldBinding<TSQLOptions>> &TSQLOptions::bindings()
{
    using R = TSQLOptions;
    static const QList<FieldBinding<R>> b{{"Name", &R::Name}, {"Value", &R::Value}};
    return b;
}

const QList<FieldBinding<TSQLStatistic>> &TSQLStatistic::bindings()
{
    using R = TSQLStatistic;
    static const QList<FieldBinding<R>> b{
        {"MO", &R::MO}, {"Name", &R::Name}, {"Value", &R::Value}, {"Comments", &R::Comments}};
    return b;
}

const QList<FieldBinding<TSQLPlan>> &TSQLPlan::bindings()
{
    using R = TSQLPlan;
    // MO is a QString here and so a TEXT column, while in TSQLPatients and TSQLStatistic it is an
    // int stored as INTEGER. Code that matches them has to allow for the different types.
    static const QList<FieldBinding<R>> b{{"MO", &R::MO}, {"M", &R::M}, {"W", &R::W}};
    return b;
}

const QList<FieldBinding<TSQLRosters>> &TSQLRosters::bindings()
{
    using R = TSQLRosters;
    // Patient is a qint64 and becomes a Reference to Patients, although 0 in it stands for no row
    // at all.
    static const QList<FieldBinding<R>> b = personBindings<R>()
                                            + QList<FieldBinding<R>>{
                                                {"Kurs", &R::Kurs},
                                                {"UZ", &R::UZ},
                                                {"SourceFile", &R::SourceFile},
                                                {"ImportDate", &R::ImportDate},
                                                {"Patient", &R::Patient, "Patients"},
                                            };
    return b;
}

const QList<const TableInfo *> &CreateModel()
{
    // The pointers stay valid for the whole run because each tableInfo() returns a function-local
    // static. A new record class becomes part of the model only when it is listed here.
    static const QList<const TableInfo *> model{&TSQLMO::tableInfo(),
                                                &TSQLPatients::tableInfo(),
                                                &TSQLPersonDiagnose::tableInfo(),
                                                &TSQLPersonDiagnoses::tableInfo(),
                                                &TSQLOptions::tableInfo(),
                                                &TSQLStatistic::tableInfo(),
                                                &TSQLPlan::tableInfo(),
                                                &TSQLRosters::tableInfo()};
    return model;
}
