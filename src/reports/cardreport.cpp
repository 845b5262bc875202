/*
 * Turns one student's stored record into the values that the card and questionnaire templates ask
 * for by name. Card() and Anketa() each build a table of named fields once; udsCardGetValue and
 * udsAnketaGetValue wrap a table and a student ID into a dataset through StudentDataset. For each
 * variable the dataset retrieves the student, and AnswerValue picks the block flag or the field
 * whose closure computes the text. The closures share no state beyond the Source they are given.
 * DateText, HomeAddress and QuestionnaireText format the parts and can also be called on their
 * own.
 */
#include "reports/cardreport.h"

#include "common/text.h"
#include "records/anketa.h"
#include "reports/engine/expression.h"
#include "storage/resulttable.h"
#include "storage/storageclient.h"

#include <functional>

namespace {

const QString NotPassedPrefix = QStringLiteral("Не проходил дипансеризацию, причина: ");
const QString RecommendationsPrefix = QStringLiteral("Рекомендаци по дальнейшему лечению: ");

// What one value of a printout is computed from.
struct Source {
    // Borrowed references, good for one request only: the student is a local variable of the
    // dataset's closure, so a field must not keep the Source after its text is returned.
    StorageClient &client;
    const TSQLPatients &student;
    bool shortAnketa;
};

// The text is computed only when its name is asked for, so a field that queries the database costs
// nothing in a template that does not use it.
struct Field {
    QString name;
    std::function<QString(const Source &)> text;
};

// The values and blocks of one printout; the examination part belongs to students who passed.
struct Printout {
    QList<Field> always;
    QList<Field> passedOnly;
    QList<Field> notPassedOnly;
    // Variables answered with true or false instead of a text. Both lists are answered for each
    // student, with opposite values, so a template can show one set and hide the other.
    QStringList passedBlocks;
    QStringList notPassedBlocks;
};

// Filled by position from the columns of the query in StudentDiagnoses; a change in the order of
// these members needs the same change there.
struct Diagnosis {
    QString code, diagDesc, harakter, dispUch, rekomend;
};

QString Decimal(double value)
{
    // Format 'g' drops trailing zeros, so 170.0 prints as 170 and 62.5 keeps its one decimal; 15
    // significant digits hide the binary rounding noise of a double.
    return PrintLocale().toString(value, 'g', 15);
}

QString FullName(const TSQLPatients &student)
{
    return student.Fam + QLatin1Char(' ') + student.Im + QLatin1Char(' ') + student.Ot;
}

// Queries on each call: the MOName and MOAddress fields each retrieve the row for themselves.
TSQLMO StudentMO(const Source &source)
{
    TSQLMO mo;
    source.client.Retrieve(source.student.MO, mo);
    return mo;
}

// In storage order; a diagnosis whose dictionary row is gone has an empty code.
QList<Diagnosis> StudentDiagnoses(const Source &source)
{
    // The left join keeps a diagnosis even when the dictionary has no row for it; an inner join
    // would silently drop it from the printout.
    const ResultTable rows = source.client.ExecuteList(
        QStringLiteral("select pd.Code, pds.DiagDesc, pds.Harakter, pds.DispUch, pds.Rekomend from PersonDiagnoses pds "
                       "left join PersonDiagnose pd on pd.ID = pds.Dest where pds.Source = ? order by pds.ID"),
        {source.student.ID});
    QList<Diagnosis> diagnoses;
    // Rows of a ResultTable count from 1, its columns from 0.
    for (int row = 1; row <= rows.RowCount(); ++row)
        diagnoses.append({rows.Get(row, 0), rows.Get(row, 1), rows.Get(row, 2), rows.Get(row, 3), rows.Get(row, 4)});
    return diagnoses;
}

QString DiagnosesText(const QList<Diagnosis> &diagnoses)
{
    if (diagnoses.isEmpty())
        return QStringLiteral("Диагноз: Практически здоров");
    QString text = QStringLiteral("Диагноз(ы):\r");
    for (const Diagnosis &diagnosis : diagnoses) {
        // Only the exact text "состоял ранее" counts as an earlier registration; any other value,
        // an empty one included, prints as registered for the first time.
        const QString registration = diagnosis.dispUch == u"состоял ранее"
                                         ? QStringLiteral("состоял ранее на дисп. учете")
                                         : QStringLiteral("взят впервые на дисп. учет");
        // One call of arg with all four values replaces the markers in a single pass, so a "%1"
        // typed into a description stays as text.
        text += QStringLiteral("- Код %1, %2, %3, %4;\r\n")
                    .arg(diagnosis.code, diagnosis.diagDesc, diagnosis.harakter, registration);
    }
    // Takes off the line break after the last diagnosis; its semicolon stays.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// A recommendation already named, even as part of a longer one, is not repeated.
QString RecommendationsText(const QList<Diagnosis> &diagnoses)
{
    QString joined;
    for (const Diagnosis &diagnosis : diagnoses) {
        // An empty recommendation is skipped here too, since every string contains the empty one.
        // The test looks only backwards: "диета" after "диета, режим" is left out, but in the
        // opposite order both are printed.
        if (diagnosis.rekomend == u"нет" || joined.contains(diagnosis.rekomend))
            continue;
        joined += (joined.isEmpty() ? QString() : QStringLiteral(", ")) + diagnosis.rekomend;
    }
    // Nothing joined means that there were no diagnoses or that none carried a recommendation of
    // its own; both print "нет".
    return RecommendationsPrefix + (joined.isEmpty() ? QStringLiteral("нет") : joined);
}

// The fields common to both printouts, which differ in the address label. The label is captured by
// value because the closures live on in the static tables long after this call has returned.
QList<Field> PersonalFields(const QString &addressLabel)
{
    return {
        {QStringLiteral("UZ"), [](const Source &s) { return QStringLiteral("Учебное заведение: ") + s.student.UZ; }},
        {QStringLiteral("Kurs"), [](const Source &s) { return QStringLiteral("Курс: %1").arg(s.student.Kurs); }},
        {QStringLiteral("FIO"),
         [](const Source &s) { return QStringLiteral("Фамилия, имя, отчество: ") + FullName(s.student); }},
        {QStringLiteral("Dr"),
         [](const Source &s) { return QStringLiteral("Дата рождения: ") + DateText(s.student.Dr); }},
        {QStringLiteral("Address"), [addressLabel](const Source &s) { return addressLabel + HomeAddress(s.student); }},
    };
}

const Field DontPassField{QStringLiteral("DontPass"), [](const Source &s) { return NotPassedPrefix + s.student.RtF; }};

Field Labelled(const QString &name, const QString &label, QString TSQLPatients::*member)
{
    // Label and member pointer are copied into the closure, which outlives the arguments; the
    // member is read from the student of each request.
    return {name, [label, member](const Source &s) { return label + s.student.*member; }};
}

Field Dated(const QString &name, const QString &label, QDateTime TSQLPatients::*member)
{
    return {name, [label, member](const Source &s) { return label + DateText(s.student.*member); }};
}

const Printout &Card()
{
    // Built on the first call and kept until the program ends, so the reference that
    // StudentDataset captures stays valid. A new examination line needs its field in the second
    // list and its block name in the fourth.
    static const Printout card{
        QList<Field>{{QStringLiteral("MOName"),
                      [](const Source &s) {
                          return QStringLiteral("Наименование муниципального учреждения: ") + StudentMO(s).FullName;
                      }},
                     {QStringLiteral("MOAddress"),
                      [](const Source &s) {
                          return QStringLiteral("Адрес муниципального учреждения: ") + StudentMO(s).Address;
                      }},
                     {QStringLiteral("Sex"),
                      [](const Source &s) {
                          // The letter compared is the Cyrillic "М"; any other stored value prints
                          // as "Женский".
                          return QStringLiteral("Пол: ")
                                 + (s.student.Sex == u"М" ? QStringLiteral("Мужской") : QStringLiteral("Женский"));
                      }}}
            + PersonalFields(QStringLiteral("Адрес проживания: ")),
        {
            {QStringLiteral("SP"),
             [](const Source &s) {
                 return QStringLiteral("Страховой полис: серия %1 №%2. Страховая компания %3")
                     .arg(s.student.SPSer, s.student.SPNum, s.student.SPComp);
             }},
            Dated(QStringLiteral("DO"), QStringLiteral("Дата обследования: "), &TSQLPatients::DateObsl),
            {QStringLiteral("FR"),
             [](const Source &s) {
                 return QStringLiteral("Оценка физического развития: масса %1 кг, рост %2 см")
                     .arg(Decimal(s.student.Mass), Decimal(s.student.Rost));
             }},
            Labelled(QStringLiteral("ArtDavl"), QStringLiteral("Артериальное давление: "), &TSQLPatients::ArtDavl),
            {QStringLiteral("OZ"), [](const Source &s) { return DiagnosesText(StudentDiagnoses(s)); }},
            {QStringLiteral("Rekomend"), [](const Source &s) { return RecommendationsText(StudentDiagnoses(s)); }},
            Labelled(QStringLiteral("VTPom"), QStringLiteral("Рекомендована высокотехнологическая помощь: "),
                     &TSQLPatients::VTPom),
            Labelled(QStringLiteral("Inv"), QStringLiteral("Инвалидность: "), &TSQLPatients::Inv),
            Labelled(QStringLiteral("GrZdor"), QStringLiteral("Группа здоровья: "), &TSQLPatients::GrZdor),
            Labelled(QStringLiteral("SozPot"), QStringLiteral("Потребность в медико-социальной потребности: "),
                     &TSQLPatients::SozPot),
            Labelled(
                QStringLiteral("NaprCZ"),
                QStringLiteral("Направлен в Центр здоровья, профилактический кабинет, кабинет здорового ребенка: "),
                &TSQLPatients::NaprCZ),
            Dated(QStringLiteral("DPed"), QStringLiteral("- педиатора: "), &TSQLPatients::DatePediator),
            Dated(QStringLiteral("DOkul"), QStringLiteral("- окулиста: "), &TSQLPatients::DateOkulist),
            Dated(QStringLiteral("DOtol"), QStringLiteral("- оториноларинголога: "), &TSQLPatients::DateOtalor),
            {QStringLiteral("DPol"),
             [](const Source &s) {
                 // For a young man the value is an empty string, while the block mDPol, like the
                 // other examination blocks, follows only whether the student passed.
                 return s.student.Sex == u"М"
                            ? QString()
                            : QStringLiteral("- акушера-гинеколога: ") + DateText(s.student.DateAkGen);
             }},
            Dated(QStringLiteral("DKrov"), QStringLiteral("- анализ крови: "), &TSQLPatients::DateAnalizKr),
            Dated(QStringLiteral("DMocha"), QStringLiteral("- анализ мочи: "), &TSQLPatients::DateAMochi),
            Dated(QStringLiteral("DEkg"), QStringLiteral("- ЭКГ: "), &TSQLPatients::DateEkg),
            {QStringLiteral("DFlur"),
             [](const Source &s) {
                 // A missing date means an exemption here, so it is caught before DateText would
                 // print it as "дата не указана".
                 return QStringLiteral("- флюрография: ")
                        + (s.student.DateFlur.isNull() ? QStringLiteral("Медотвод") : DateText(s.student.DateFlur));
             }},
            Dated(QStringLiteral("DPikf"), QStringLiteral("- пикфлоуметрия: "), &TSQLPatients::DatePikf),
        },
        {DontPassField},
        {"mSP",     "mDO",     "mFR",     "mArtDavl", "mOZ",    "mRekomend", "mVTPom", "mInv",
         "mGrZdor", "mSozPot", "mDatOsm", "mDPed",    "mDOkul", "mDOtol",    "mDPol",  "mLI",
         "mDKrov",  "mDMocha", "mDEkg",   "mDFlur",   "mDPikf", "mNaprCZ"},
        {QStringLiteral("mDontPass")},
    };
    return card;
}

const Printout &Anketa()
{
    static const Printout anketa{
        QList<Field>{Dated(QStringLiteral("DO"), QStringLiteral("Дата обследования: "), &TSQLPatients::DateObsl)}
            + PersonalFields(QStringLiteral("Адрес домашний: ")),
        {{QStringLiteral("Zabol"), [](const Source &s) { return QuestionnaireText(s.student.Anketa, s.shortAnketa); }}},
        {DontPassField},
        {QStringLiteral("mZabol")},
        {QStringLiteral("mDontPass")},
    };
    return anketa;
}

// Names match without regard to case, and a name found in no list leaves the value untouched. For
// a student who did not pass, "mOZ" gives false, "mDontPass" gives true, and "OZ" is not answered
// at all because passedOnly is not searched.
void AnswerValue(const Printout &printout, const Source &source, const QString &variable, QVariant &value)
{
    const bool passed = !source.student.DontPass;
    if (printout.passedBlocks.contains(variable, Qt::CaseInsensitive))
        value = passed;
    else if (printout.notPassedBlocks.contains(variable, Qt::CaseInsensitive))
        value = !passed;
    for (const QList<Field> *fields : {&printout.always, passed ? &printout.passedOnly : &printout.notPassedOnly}) {
        for (const Field &field : *fields) {
            if (field.name.compare(variable, Qt::CaseInsensitive) == 0)
                value = field.text(source);
        }
    }
}

ReportDataset StudentDataset(const QString &name, const Printout &printout, StorageClient &client, qint64 studentId,
                             bool shortAnketa)
{
    // The client is captured by reference and must outlive the dataset. The row number is ignored,
    // as a student's values do not depend on it. With ID 0 or a student who cannot be retrieved,
    // the value stays as it came.
    return {name, [&printout, &client, studentId, shortAnketa](const QString &variable, int, QVariant &value) {
                TSQLPatients student;
                if (studentId != 0 && client.Retrieve(studentId, student))
                    AnswerValue(printout, {client, student, shortAnketa}, variable, value);
            }};
}

} // namespace

QString HomeAddress(const TSQLPatients &student)
{
    // Older records carry the separator the user typed at the end of a part ("г.Курган, ").
    const auto part = [](QString value, const QString &prefix) {
        while (!value.isEmpty() && (value.back() == u',' || value.back().isSpace()))
            value.chop(1);
        return AddressPart(value, prefix);
    };
    QStringList parts{part(student.Gorod, {}), part(student.Poselok, {}), part(student.Ulica, QStringLiteral("ул. ")),
                      part(student.Dom, QStringLiteral("д. ")), part(student.Kv, QStringLiteral("кв. "))};
    // Parts left empty go before joining; otherwise a student without a settlement would get two
    // separators in a row.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

bool CanPrintStudent(const ResultTable *studentList)
{
    return studentList && studentList->RowCount() > 0;
}

QString DateText(const QDateTime &date)
{
    // A null date is also invalid, so this test has to come first; in the other order a missing
    // date would be reported as a recognition error.
    if (date.isNull())
        return QStringLiteral("дата не указана");
    if (!date.isValid())
        return QStringLiteral("ошибка распознавания даты");
    return QLocale().toString(date.date(), QLocale::ShortFormat);
}

QString QuestionnaireText(const QString &answers, bool shortForm)
{
    QString text;
    for (const AnketaTextLine &line : AnketaTextLines(answers)) {
        // "Нет" and "Никогда" are the only answers beginning with "Н"; with no answer they are the negatives.
        const bool no = line.answer.startsWith(u'Н');
        if (shortForm && (no || line.answer.isEmpty()))
            continue;
        // Level 0 is a heading; deeper lines are indented by two blanks, and level 2 also gets a
        // dash in front of that indent.
        QString lineText =
            line.level == 0 ? QStringLiteral("<b>%1</b>").arg(line.text) : QStringLiteral("  ") + line.text;
        if (line.level == 2)
            lineText.prepend(QStringLiteral("   -"));
        if (!line.answer.isEmpty())
            lineText += QStringLiteral(": ")
                        + (no ? QStringLiteral("<i>%1</i>") : QStringLiteral("<b><font color=Maroon>%1</font></b>"))
                              .arg(line.answer);
        text += lineText + QLatin1Char('\r');
    }
    return text;
}

ReportDataset udsCardGetValue(StorageClient &client, qint64 studentId)
{
    // No field of the card reads the short-form flag, so false is only a filler.
    return StudentDataset(QStringLiteral("card"), Card(), client, studentId, false);
}

ReportDataset udsAnketaGetValue(StorageClient &client, qint64 studentId, bool shortAnketa)
{
    return StudentDataset(QStringLiteral("anketa"), Anketa(), client, studentId, shortAnketa);
}

QString StudentReportTitle(StorageClient &client, qint64 studentId, const QString &title)
{
    TSQLPatients student;
    if (studentId == 0 || !client.Retrieve(studentId, student))
        return title;
    QString name = student.Fam.trimmed();
    // An empty part is skipped because front() needs at least one character. "Петрова", "Анна" and
    // an empty third part give "Петрова А.".
    for (const QString &part : {student.Im.trimmed(), student.Ot.trimmed()})
        if (!part.isEmpty())
            name += QLatin1Char(' ') + part.front() + QLatin1Char('.');
    return name.isEmpty() ? title : title + QStringLiteral(" - ") + name;
}
