#pragma once
// Persistent records: one class per table, each public field one column in declared order.
// The table and column names, declarations and encodings form the exchange format with other
// installations and never change.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <variant>

enum class ColumnType { Text, Integer, Boolean, Real, DateTime, Reference };

struct ColumnInfo {
    QString name;
    ColumnType type;
    QString references; // for a Reference column: the table whose ID it holds
};

struct TableInfo {
    QString name;
    QList<ColumnInfo> columns; // without the leading ID column
    int indexOf(const QString &column) const; // case-insensitive; -1 when absent
};

// SQL declaration of a column, as the database file stores it.
QString ColumnDeclaration(ColumnType type);

class TSQLRecord {
public:
    virtual ~TSQLRecord() = default;
    virtual const TableInfo &table() const = 0;
    virtual QVariant value(int column) const = 0;
    virtual void setValue(int column, const QVariant &value) = 0;

    // Column value as text the way the user and the options see it (dates ISO, Booleans 0/1).
    QString GetFieldValue(const QString &column) const;

    qint64 ID = 0;
};

// A field binding ties a column name to a data member; the member's type decides the column type.
template <class R>
struct FieldBinding {
    using Member = std::variant<QString R::*, int R::*, bool R::*, double R::*, QDateTime R::*, qint64 R::*>;
    const char *name;
    Member member;
    const char *references = nullptr;
};

namespace recorddetail {
template <class R>
ColumnType typeOf(const typename FieldBinding<R>::Member &member)
{
    static constexpr ColumnType types[] = {ColumnType::Text, ColumnType::Integer,  ColumnType::Boolean,
                                           ColumnType::Real, ColumnType::DateTime, ColumnType::Reference};
    return types[member.index()];
}
} // namespace recorddetail

// Implements the column access of a record class from its static binding table.
template <class Derived>
class Record : public TSQLRecord {
public:
    const TableInfo &table() const override { return Derived::tableInfo(); }

    static const TableInfo &tableInfo()
    {
        static const TableInfo info = [] {
            TableInfo t{Derived::TableName, {}};
            for (const auto &b : Derived::bindings())
                t.columns.append({QString::fromLatin1(b.name), recorddetail::typeOf<Derived>(b.member),
                                  QString::fromLatin1(b.references ? b.references : "")});
            return t;
        }();
        return info;
    }

    QVariant value(int column) const override
    {
        const auto &self = static_cast<const Derived &>(*this);
        return std::visit([&](auto member) { return QVariant::fromValue(self.*member); },
                          Derived::bindings()[column].member);
    }

    void setValue(int column, const QVariant &value) override
    {
        auto &self = static_cast<Derived &>(*this);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(self.*member)>;
                self.*member = value.value<T>();
            },
            Derived::bindings()[column].member);
    }
};

class TSQLMO : public Record<TSQLMO> {
public:
    static constexpr const char *TableName = "MO";
    static const QList<FieldBinding<TSQLMO>> &bindings();
    QString Name, FullName, Address, Region;
};

// Personal part of a student record; it has no table of its own.
class TSQLPerson {
public:
    QString Fam, Im, Ot, Sex;
    QDateTime Dr;
    QString Gorod, Poselok, Ulica, Dom, Kv, SPSer, SPNum, SPComp;
};

class TSQLPatients : public Record<TSQLPatients>, public TSQLPerson {
public:
    static constexpr const char *TableName = "Patients";
    static const QList<FieldBinding<TSQLPatients>> &bindings();
    int MO = 0;
    int Kurs = 0;
    QString UZ;
    double Mass = 0;
    double Rost = 0;
    QString ArtDavl, Inv, GrZdor, SozPot, VTPom, DopObsl, NaprCZ;
    QDateTime DateObsl, DatePediator, DateOkulist, DateOtalor, DateAkGen, DateUrolog, DateAnalizKr, DateAMochi, DateEkg,
        DateFlur, DatePikf;
    QString SchetCMO;
    bool DontPass = false;
    QString RtF, RtFLOM, Anketa;
};

class TSQLPersonDiagnose : public Record<TSQLPersonDiagnose> {
public:
    static constexpr const char *TableName = "PersonDiagnose";
    static const QList<FieldBinding<TSQLPersonDiagnose>> &bindings();
    QString Code, Desc;
};

// Pivot of the many-to-many relation student ↔ dictionary code, carrying the diagnosis attributes.
class TSQLPersonDiagnoses : public Record<TSQLPersonDiagnoses> {
public:
    static constexpr const char *TableName = "PersonDiagnoses";
    static const QList<FieldBinding<TSQLPersonDiagnoses>> &bindings();
    qint64 Source = 0;
    qint64 Dest = 0;
    QString Harakter, DiagDesc, DispUch, Rekomend, LechMerop;
    bool DisNew = false;
};

class TSQLOptions : public Record<TSQLOptions> {
public:
    static constexpr const char *TableName = "Options";
    static const QList<FieldBinding<TSQLOptions>> &bindings();
    QString Name, Value;
};

class TSQLStatistic : public Record<TSQLStatistic> {
public:
    static constexpr const char *TableName = "Statistic";
    static const QList<FieldBinding<TSQLStatistic>> &bindings();
    int MO = 0;
    QString Name;
    int Value = 0;
    QString Comments;
};

class TSQLPlan : public Record<TSQLPlan> {
public:
    static constexpr const char *TableName = "Plan";
    static const QList<FieldBinding<TSQLPlan>> &bindings();
    QString MO;
    int M = 0;
    int W = 0;
};

// An institution's list entry: a student expected at the examination, not yet one examined. The
// table is the program's own; the merge never reads it, and a deleted student unlinks his entry.
class TSQLRosters : public Record<TSQLRosters>, public TSQLPerson {
public:
    static constexpr const char *TableName = "Rosters";
    static const QList<FieldBinding<TSQLRosters>> &bindings();
    int Kurs = 0;
    QString UZ;
    QString SourceFile; // the list's file name, without its folder
    QDateTime ImportDate; // when the list was read in
    qint64 Patient = 0; // the student's row once examined; 0 while expected
};

// The model: the seven exchange tables in their fixed order, then the program's own tables.
const QList<const TableInfo *> &CreateModel();
