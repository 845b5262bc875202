/*
 * Helps benchmarks build a reproducible test database, measure memory and print results against
 * limits. GenerateStudentDatabase works on one file in two stages: a LocalClient first creates and
 * seeds it, then a raw SQLite connection reads back the ids of the МО and diagnoses and inserts
 * students that refer to them. Random is the single source of chance, so the order and number of
 * draws decide the content. Insert carries each row to SQLite, and the id it returns for a student
 * links the diagnoses to that student. PrepareProgramFolder wraps the same generation for
 * benchmarks that start the window, with QuietDialogs and SetUpAsProgram standing in for the
 * interactive start.
 */
#pragma once
// Realistic data for the benchmarks: a database seeded from the installation data of data/ and
// filled with students spread over its МО, institutions and years of study, with Russian names,
// policies, examination dates, health groups, students who did not pass, diagnoses from the
// dictionary and questionnaire answers. The students are written in one transaction through
// prepared statements of raw SQLite, so that a hundred thousand of them take a few seconds.
#include "app/commandline.h"
#include "app/dialogs.h"
#include "app/installation.h"
#include "common/numbers.h"
#include "records/anketa.h"
#include "storage/collations.h"
#include "storage/installationdata.h"
#include "storage/localclient.h"
#include "storage/options.h"
#include "storage/seeding.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTextStream>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sqlite3.h>

namespace bench {

// The installation data shipped with the program: seed files and lists.
inline QString dataFolder()
{
    // The macro must be a string literal, because it is joined with "/data" at compile time. The
    // path is thus fixed by the build, and the folder has to exist there when the benchmark runs.
    return QStringLiteral(ZORIVA_SOURCE_DIR "/data");
}

// Peak resident memory of this process so far (VmHWM), in MB; -1 when /proc is not there.
inline double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The kernel writes the field as a label, blanks, a number and "kB". Skipping the 6 characters
    // of the label and trimming leaves "204800 kB", whose first word divided by 1024 gives 200 MB.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    // Also reached when the file opens but has no such field, so a caller must treat a negative
    // result as unknown.
    return -1;
}

// A figure held against an absolute mark (milliseconds, megabytes), with the floor of the same run
// beside it when there is one.
inline void printAgainstMark(const QString &what, double value, double floor, double mark, const QString &unit)
{
    // A negative floor means that there is none, while a floor of 0 is printed. The verdict uses
    // the unrounded value and a value equal to the mark passes: 100.04 against a mark of 100 is
    // shown as 100.0 and still reads MISSED.
    QTextStream out(stdout);
    out << what << ": " << QString::number(value, 'f', 1) << ' ' << unit;
    if (floor >= 0)
        out << ", floor " << QString::number(floor, 'f', 1) << ' ' << unit;
    out << " (mark " << mark << ' ' << unit << ")" << (value <= mark ? " OK" : " MISSED") << Qt::endl;
}

namespace datagen {

using Texts = std::vector<QByteArray>;

// Each literal is copied up to its terminating zero as raw bytes, so the lists are in UTF-8 only
// as long as the source file is.
inline Texts utf8(std::initializer_list<const char *> texts)
{
    Texts list;
    for (const char *text : texts)
        list.emplace_back(text);
    return list;
}

// Surnames in their masculine form; the feminine one is made by feminineSurname.
inline const Texts &surnames()
{
    // The order carries weight: Random::common prefers the front, so the surnames meant to be
    // frequent belong there. Adding, removing or moving an entry changes the generated students
    // even under the same seed.
    static const Texts list =
        utf8({"ИВАНОВ",      "СМИРНОВ",    "КУЗНЕЦОВ",   "ПОПОВ",        "ВАСИЛЬЕВ", "ПЕТРОВ",     "СОКОЛОВ",
              "МИХАЙЛОВ",    "НОВИКОВ",    "ФЕДОРОВ",    "МОРОЗОВ",      "ВОЛКОВ",   "АЛЕКСЕЕВ",   "ЛЕБЕДЕВ",
              "СЕМЕНОВ",     "ЕГОРОВ",     "ПАВЛОВ",     "КОЗЛОВ",       "СТЕПАНОВ", "НИКОЛАЕВ",   "ОРЛОВ",
              "АНДРЕЕВ",     "МАКАРОВ",    "НИКИТИН",    "ЗАХАРОВ",      "ЗАЙЦЕВ",   "СОЛОВЬЕВ",   "БОРИСОВ",
              "ЯКОВЛЕВ",     "ГРИГОРЬЕВ",  "РОМАНОВ",    "ВОРОБЬЕВ",     "СЕРГЕЕВ",  "КУЗЬМИН",    "ФРОЛОВ",
              "АЛЕКСАНДРОВ", "ДМИТРИЕВ",   "КОРОЛЕВ",    "ГУСЕВ",        "КИСЕЛЕВ",  "ИЛЬИН",      "МАКСИМОВ",
              "ПОЛЯКОВ",     "СОРОКИН",    "ВИНОГРАДОВ", "КОВАЛЕВ",      "БЕЛОВ",    "МЕДВЕДЕВ",   "АНТОНОВ",
              "ТАРАСОВ",     "ЖУКОВ",      "БАРАНОВ",    "ФИЛИППОВ",     "КОМАРОВ",  "ДАВЫДОВ",    "БЕЛЯЕВ",
              "ГЕРАСИМОВ",   "БОГДАНОВ",   "ОСИПОВ",     "СИДОРОВ",      "МАТВЕЕВ",  "ТИТОВ",      "МАРКОВ",
              "МИРОНОВ",     "КРЫЛОВ",     "КУЛИКОВ",    "КАРПОВ",       "ВЛАСОВ",   "МЕЛЬНИКОВ",  "ДЕНИСОВ",
              "ГАВРИЛОВ",    "ТИХОНОВ",    "КАЗАКОВ",    "АФАНАСЬЕВ",    "ДАНИЛОВ",  "САВЕЛЬЕВ",   "ТИМОФЕЕВ",
              "ФОМИН",       "ЧЕРНОВ",     "АБРАМОВ",    "МАРТЫНОВ",     "ЕФИМОВ",   "ФЕДОТОВ",    "ЩЕРБАКОВ",
              "НАЗАРОВ",     "КАЛИНИН",    "ИСАЕВ",      "ЧЕРНЫШЕВ",     "БЫКОВ",    "МАСЛОВ",     "РОДИОНОВ",
              "КОНОВАЛОВ",   "ЛАЗАРЕВ",    "ВОРОНИН",    "КЛИМОВ",       "ФИЛАТОВ",  "ПОНОМАРЕВ",  "ГОЛУБЕВ",
              "КУДРЯВЦЕВ",   "ПРОХОРОВ",   "НАУМОВ",     "ПОТАПОВ",      "ЖУРАВЛЕВ", "ОВЧИННИКОВ", "ТРОФИМОВ",
              "ЛЕОНОВ",      "СОБОЛЕВ",    "ЕРМАКОВ",    "КОЛЕСНИКОВ",   "ГОНЧАРОВ", "ЕМЕЛЬЯНОВ",  "НИКИФОРОВ",
              "ГРАЧЕВ",      "КОТОВ",      "ГРИШИН",     "ЕФРЕМОВ",      "АРХИПОВ",  "ГРОМОВ",     "КИРИЛЛОВ",
              "МАЛЫШЕВ",     "ПАНОВ",      "МОИСЕЕВ",    "РУМЯНЦЕВ",     "АКИМОВ",   "КОНДРАТЬЕВ", "БИРЮКОВ",
              "ГОРБУНОВ",    "АНИСИМОВ",   "ЕРЕМИН",     "ТИХОМИРОВ",    "ГАЛКИН",   "ЛУКЬЯНОВ",   "МИХЕЕВ",
              "СКВОРЦОВ",    "ЮДИН",       "БЕЛОУСОВ",   "НЕСТЕРОВ",     "СИМОНОВ",  "ПРОКОФЬЕВ",  "ХАРИТОНОВ",
              "КНЯЗЕВ",      "ЦВЕТКОВ",    "ЛЕВИН",      "МИТРОФАНОВ",   "ВОРОНОВ",  "АКСЕНОВ",    "СОФРОНОВ",
              "МАЛЬЦЕВ",     "ЛОГИНОВ",    "ГОРШКОВ",    "САВИН",        "КРАСНОВ",  "МАЙОРОВ",    "ДЕМИДОВ",
              "ЕЛИСЕЕВ",     "РЫБАКОВ",    "САФОНОВ",    "ПЛОТНИКОВ",    "ДЕМИН",    "ХОХЛОВ",     "ЖДАНОВ",
              "РУСАКОВ",     "АНДРИАНОВ",  "ЁЛКИН",      "ЛЁВИН",        "ШЕВЧЕНКО", "БОНДАРЕНКО", "ТКАЧЕНКО",
              "КРАВЧЕНКО",   "ЛИТВИНЕНКО", "САВЧЕНКО",   "КОВАЛЬЧУК",    "МАЗУР",    "ВИШНЕВСКИЙ", "ЗАВАДСКИЙ",
              "КОВАЛЕВСКИЙ", "ЛЕВИЦКИЙ",   "ПОКРОВСКИЙ", "ВОЗНЕСЕНСКИЙ", "ЯВОРСКИЙ", "ДУБРОВСКИЙ", "ЖУКОВСКИЙ",
              "ОСТРОВСКИЙ",  "КАМИНСКИЙ",  "ХАЙРУЛЛИН",  "САФИН",        "ГАЛИЕВ",   "ХАБИБУЛЛИН", "ГАРИПОВ",
              "АХМЕТОВ",     "ЮСУПОВ",     "ВАЛИЕВ",     "ШАРИПОВ",      "КИМ",      "ПАК",        "ОГАНЕСЯН"});
    return list;
}

// The long tail of a region's surnames: stems of animals, birds, trees and trades with the common
// endings, a few thousand surnames met a few times each.
inline const Texts &rareSurnames()
{
    // Built once, on the first call. The 80 stems with 8 endings each make 640 masculine forms,
    // БАРСУК giving БАРСУКОВ, БАРСУКИН, БАРСУКСКИЙ and so on. They are drawn evenly, unlike the
    // common surnames.
    static const Texts list = [] {
        const Texts stems = utf8(
            {"БАРСУК",  "ГОЛУБ",   "ДРОЗД",  "ЩЕГЛ",   "СНЕГИР",  "ДУБ",    "КЛЕН",   "ОРЕХ",    "КАЛИН",   "МАЛИН",
             "РЯБИН",   "БЕРЕЗ",   "КОНОПЛ", "ЛЬН",    "ОВС",     "ПШЕН",   "КУЗНЕЧ", "ГОНЧАР",  "БОНДАР",  "ТКАЧ",
             "КОВАЛ",   "МЕЛЬНИЧ", "ПАСТУХ", "РЫБАЧ",  "ПЛОТНИЧ", "СТОЛЯР", "САПОЖН", "ШАПОВАЛ", "КОЖЕМЯК", "СЛЕСАР",
             "ТОКАР",   "ПЕКАР",   "БЕЛ",    "ЧЕРН",   "РЫЖ",     "СЕД",    "КУДР",   "ЛЫС",     "ГЛАДК",   "ТИХ",
             "ГРОМ",    "ВЕТР",    "МОРОЗ",  "СНЕЖ",   "ЛЕД",     "ЗОР",    "ЗАР",    "РОС",     "ЛУГ",     "БОР",
             "ГОР",     "ДОЛ",     "РЕЧ",    "ОЗЕР",   "БОЛОТ",   "ПОЛ",    "ГУБ",    "НОС",     "ЗУБ",     "ЛОБ",
             "КРИВОШЕ", "ТОЛСТ",   "ДОЛГ",   "КОРОТК", "БОБР",    "ЕНОТ",   "КУНИЦ",  "ХОРЬК",   "ЛОС",     "ОЛЕН",
             "ЗУБР",    "ТУР",     "СОМ",    "ЩУК",    "ОКУН",    "КАРАС",  "ЛЕЩ",    "ЕРШ",     "СУДАК",   "НАЛИМ"});
        const char *const endings[] = {"ОВ", "ИН", "СКИЙ", "ЕНКО", "ЕВИЧ", "ЫХ", "ИЦКИЙ", "АНОВ"};
        Texts made;
        for (const QByteArray &stem : stems)
            for (const char *ending : endings)
                made.push_back(stem + ending);
        return made;
    }();
    return list;
}

inline const Texts &maleNames()
{
    // Drawn with Random::common, so the first names turn up far more often than the last ones.
    static const Texts list =
        utf8({"АЛЕКСАНДР", "ДМИТРИЙ", "МАКСИМ",     "СЕРГЕЙ",  "АНДРЕЙ",    "АЛЕКСЕЙ", "АРТЕМ",    "ИЛЬЯ",
              "КИРИЛЛ",    "МИХАИЛ",  "НИКИТА",     "МАТВЕЙ",  "РОМАН",     "ЕГОР",    "АРСЕНИЙ",  "ИВАН",
              "ДЕНИС",     "ЕВГЕНИЙ", "ДАНИИЛ",     "ТИМОФЕЙ", "ВЛАДИСЛАВ", "ИГОРЬ",   "ВЛАДИМИР", "ПАВЕЛ",
              "РУСЛАН",    "МАРК",    "КОНСТАНТИН", "ТИМУР",   "ОЛЕГ",      "ЯРОСЛАВ", "АНТОН",    "НИКОЛАЙ",
              "ГЛЕБ",      "ДАНИЛ",   "САВЕЛИЙ",    "ВАДИМ",   "СТЕПАН",    "ЮРИЙ",    "БОГДАН",   "ВИКТОР",
              "ГРИГОРИЙ",  "ВАСИЛИЙ", "ФЕДОР",      "ЛЕВ",     "АРТЁМ",     "СЕМЁН"});
    return list;
}

inline const Texts &femaleNames()
{
    static const Texts list =
        utf8({"АНАСТАСИЯ", "МАРИЯ",  "АННА",    "ВИКТОРИЯ", "ЕКАТЕРИНА",  "НАТАЛЬЯ",  "МАРИНА",    "ПОЛИНА",
              "СОФЬЯ",     "ДАРЬЯ",  "АЛИСА",   "КСЕНИЯ",   "АЛЕКСАНДРА", "ЕЛЕНА",    "ЕЛИЗАВЕТА", "ВАЛЕРИЯ",
              "ОЛЬГА",     "ЮЛИЯ",   "ТАТЬЯНА", "ИРИНА",    "КРИСТИНА",   "ВЕРОНИКА", "АЛИНА",     "ДИАНА",
              "ВАРВАРА",   "АРИНА",  "УЛЬЯНА",  "МИЛАНА",   "ЯНА",        "СВЕТЛАНА", "ЕВГЕНИЯ",   "ВАЛЕНТИНА",
              "АНГЕЛИНА",  "КАРИНА", "ЛЮДМИЛА", "НАДЕЖДА",  "ОКСАНА",     "АЛЁНА",    "ЭЛЬВИРА",   "ЗЛАТА"});
    return list;
}

// Patronymics by the father's name: masculine and feminine forms.
inline const std::vector<std::pair<QByteArray, QByteArray>> &patronymics()
{
    static const std::vector<std::pair<QByteArray, QByteArray>> list = [] {
        std::vector<std::pair<QByteArray, QByteArray>> pairs;
        // The stems already end in -ОВ or -ЕВ, so one suffix per sex completes them: ИВАНОВ gives
        // ИВАНОВИЧ as the first of the pair and ИВАНОВНА as the second. A patronymic formed
        // differently cannot be added as a stem here.
        for (const char *stem :
             {"АЛЕКСАНДРОВ", "ВЛАДИМИРОВ",   "ИГОРЕВ",     "ОЛЕГОВ",      "МИХАЙЛОВ", "ИВАНОВ",    "ПАВЛОВ",
              "ВИКТОРОВ",    "РОМАНОВ",      "ДЕНИСОВ",    "МАКСИМОВ",    "ПЕТРОВ",   "ВАДИМОВ",   "ФЕДОРОВ",
              "РУСЛАНОВ",    "КОНСТАНТИНОВ", "ВЯЧЕСЛАВОВ", "СТАНИСЛАВОВ", "БОРИСОВ",  "ЕГОРОВ",    "СТЕПАНОВ",
              "АРТЕМОВ",     "СЕМЁНОВ",      "ДМИТРИЕВ",   "СЕРГЕЕВ",     "АНДРЕЕВ",  "АЛЕКСЕЕВ",  "НИКОЛАЕВ",
              "ЕВГЕНЬЕВ",    "ЮРЬЕВ",        "ВАСИЛЬЕВ",   "АНАТОЛЬЕВ",   "ВАЛЕРЬЕВ", "ГЕННАДЬЕВ", "ГРИГОРЬЕВ"})
            pairs.emplace_back(QByteArray(stem) + "ИЧ", QByteArray(stem) + "НА");
        return pairs;
    }();
    return list;
}

inline const Texts &streets()
{
    static const Texts list =
        utf8({"ЛЕНИНА",      "СОВЕТСКАЯ",    "МИРА",          "ГАГАРИНА",  "ПУШКИНА",       "КИРОВА",
              "МОЛОДЕЖНАЯ",  "ШКОЛЬНАЯ",     "САДОВАЯ",       "ЛЕСНАЯ",    "НАБЕРЕЖНАЯ",    "ЦЕНТРАЛЬНАЯ",
              "ОКТЯБРЬСКАЯ", "ПЕРВОМАЙСКАЯ", "КОМСОМОЛЬСКАЯ", "ЗАВОДСКАЯ", "НОВАЯ",         "ПОЛЕВАЯ",
              "СТРОИТЕЛЕЙ",  "ГОРНЯКОВ",     "ХИМИКОВ",       "ЧЕХОВА",    "ЛЕРМОНТОВА",    "МАЯКОВСКОГО",
              "СВЕРДЛОВА",   "ФРУНЗЕ",       "ЖУКОВА",        "8 МАРТА",   "40 ЛЕТ ПОБЕДЫ", "СОЛНЕЧНАЯ",
              "ВОКЗАЛЬНАЯ",  "ЗЕЛЕНАЯ",      "ЮБИЛЕЙНАЯ",     "РЕЧНАЯ",    "ПРОФСОЮЗНАЯ",   "ПАРКОВАЯ"});
    return list;
}

inline const Texts &insuranceCompanies()
{
    // Also drawn towards the front: with six entries the first is taken when u * u < 1/6, that is
    // in about 41% of the draws.
    static const Texts list =
        utf8({"СОГАЗ-МЕД", "ИНГОССТРАХ-М", "РЕСО-МЕД", "КАПИТАЛ МС", "МАКС-М", "АЛЬФАСТРАХОВАНИЕ-ОМС"});
    return list;
}

// -СКИЙ/-ЦКИЙ become -СКАЯ/-ЦКАЯ, -ОВ/-ЕВ/-ЁВ/-ИН/-ЫН take -А, other surnames do not change.
inline QByteArray feminineSurname(const QByteArray &masculine)
{
    // Sizes are in bytes, and a Cyrillic letter takes two in UTF-8, so the length to cut is taken
    // from the ending itself: ЛЕВИЦКИЙ loses 4 bytes and becomes ЛЕВИЦКАЯ. Only upper-case
    // surnames match these endings.
    if (masculine.endsWith("СКИЙ") || masculine.endsWith("ЦКИЙ"))
        return masculine.chopped(QByteArray("ИЙ").size()) + "АЯ";
    for (const char *ending : {"ОВ", "ЕВ", "ЁВ", "ИН", "ЫН"})
        if (masculine.endsWith(ending))
            return masculine + "А";
    return masculine;
}

// The settlement of an МО from the address of its hospital: "г. Зареченск" is a town, "с."/"пгт"
// a village or settlement.
struct Settlement {
    QByteArray name; // upper case, without the prefix
    bool town = false;
};

// Splits the address at commas and takes the first part that begins with one of the prefixes: "ул.
// Мира, г. Зареченск" gives ЗАРЕЧЕНСК as a town. The match is case-sensitive and needs the space
// after the prefix. An address without such a part, an empty one included, falls back to the
// regional centre.
inline Settlement settlementOf(const QString &address)
{
    for (QString part : address.split(QLatin1Char(','))) {
        part = part.trimmed();
        for (const QString &prefix : {QStringLiteral("г. "), QStringLiteral("с. "), QStringLiteral("пгт ")})
            if (part.startsWith(prefix))
                return {part.mid(prefix.size()).toUpper().toUtf8(), prefix == QStringLiteral("г. ")};
    }
    return {"ЗАРЕЧЕНСК", true};
}

// Wraps one seeded generator, and each draw advances it. An extra draw, a removed one or a changed
// order therefore shifts everything generated afterwards, which matters when results are compared
// between runs.
class Random {
public:
    explicit Random(quint32 seed) : m_generator(seed) {}
    // Gives 0 to n - 1, so n must be positive; this is why the lists passed to any and common must
    // not be empty.
    int below(int n) { return int(m_generator.bounded(n)); }
    // Both ends are included: between(1, 3) is 1 + below(3), giving 1, 2 or 3.
    int between(int low, int high) { return low + below(high - low + 1); }
    // The generator gives values from 0 up to but not including 1, so a probability of 0 never
    // succeeds and 1 always does.
    bool chance(double p) { return m_generator.generateDouble() < p; }
    // Skewed towards the front of a list, as common names are more common.
    template <class List>
    const auto &common(const List &list)
    {
        // Squaring u pulls it towards 0, so half of the draws land in the first quarter of the
        // list. With 46 names, u = 0.5 gives 11.5 and index 11. As u stays below 1, the index
        // stays inside the list.
        const double u = m_generator.generateDouble();
        return list[size_t(double(list.size()) * u * u)];
    }
    template <class List>
    const auto &any(const List &list)
    {
        // Returns a reference into the list, as common does, so the list must outlive the result.
        return list[size_t(below(int(list.size())))];
    }
    // One of the choices by weight (the weights need not add up to anything in particular).
    const char *weighted(std::initializer_list<std::pair<const char *, double>> choices)
    {
        double total = 0;
        for (const auto &c : choices)
            total += c.second;
        // Walks the choices, subtracting each weight that u has passed. With weights 22, 48, 25, 4
        // and 1, u = 60 passes the first, becomes 38 and falls within 48, so the second is chosen.
        // A weight of 0 is never hit here, which lets a caller switch a choice off.
        double u = m_generator.generateDouble() * total;
        for (const auto &c : choices) {
            if (u < c.second)
                return c.first;
            u -= c.second;
        }
        // Reached only if rounding in the subtractions leaves u just past the last weight.
        return choices.begin()->first;
    }
    QByteArray digits(int count)
    {
        // The number stays text, so leading zeros survive.
        QByteArray text(count, '0');
        for (char &c : text)
            c = char('0' + below(10));
        return text;
    }

private:
    QRandomGenerator m_generator;
};

inline QByteArray iso(const QDate &date)
{
    // An invalid date becomes an empty value, which is stored as an empty string.
    return date.isValid() ? date.toString(Qt::ISODate).toLatin1() : QByteArray();
}

// One prepared statement of raw SQLite, bound by position and run once per row.
class Insert {
public:
    Insert(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Insert() { sqlite3_finalize(m_statement); }
    Insert &text(const QByteArray &value)
    {
        // Positions in SQLite start at 1, hence the increment before use. SQLITE_TRANSIENT makes
        // SQLite copy the bytes at once; this is needed because many values are temporaries that
        // are gone before run() is called. An empty value is bound as an empty string and not as
        // NULL.
        sqlite3_bind_text(m_statement, ++m_index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &text(const char *value) { return text(QByteArray(value)); }
    Insert &integer(qint64 value)
    {
        sqlite3_bind_int64(m_statement, ++m_index, value);
        return *this;
    }
    Insert &real(double value)
    {
        sqlite3_bind_double(m_statement, ++m_index, value);
        return *this;
    }
    qint64 run()
    {
        // A row is complete only when every placeholder has been bound in order since the last
        // run. The reset makes the statement ready for new bindings and the index returns to 0,
        // but old bindings would stay in place, so a skipped value would repeat that of the
        // previous row.
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(m_statement);
        m_index = 0;
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    int m_index = 0;
};

inline void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed, since the exception outlives it.
        const std::string text = message ? message : "SQLite error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// The questionnaire of a student who answered it: "-" at headings and composite lines, mostly "Н".
inline QByteArray anketa(Random &random)
{
    // Each of the kinds below adds exactly one character, so the position in the text tells which
    // line an answer belongs to. The choices for Frequency must therefore stay single letters.
    QString text;
    for (const AnketaLine &line : AnketaLines()) {
        switch (line.kind) {
        case AnketaLineKind::Heading:
        case AnketaLineKind::Composite:
            text += u'-';
            break;
        case AnketaLineKind::YesNo:
            text += random.chance(0.12) ? u'Д' : u'Н';
            break;
        case AnketaLineKind::Frequency:
            text += QString::fromUtf8(random.weighted({{"Н", 70}, {"К", 15}, {"Э", 12}, {"Р", 3}}));
            break;
        }
    }
    return text.toUtf8();
}

// An МО as the student loop needs it, with its address parsed once beforehand and not again for
// each student.
struct MoRow {
    qint64 id;
    Settlement settlement;
};

} // namespace datagen

// The numbers of rows actually inserted, counted as they are written.
struct GeneratedDatabase {
    int students = 0;
    int diagnoses = 0;
};

// Creates the database file (tables, the three dictionaries seeded from data/, the options of a
// configured installation with the first МО chosen) and adds `students` students with their
// diagnoses; each student of groups II–V gets extraDiagnoses more than the usual 1–3, for a
// database as heavy in diagnoses as a region's merged one. The same seed gives the same database.
inline GeneratedDatabase GenerateStudentDatabase(const QString &file, int students, quint32 seed = 2025,
                                                 int extraDiagnoses = 0)
{
    using namespace datagen;
    {
        // The inner block ends the client's life before the raw connection opens the same file.
        // The seeding has to come first, because the students refer to the ids of the
        // dictionaries.
        LocalClient client(file);
        SeedDictionaries(client, dataFolder());
        WriteOption(client, QStringLiteral("Version"), FloatToCommaText(ContentVersion));
        WriteOption(client, QStringLiteral("SelectedMO"), QStringLiteral("0"));
        // The display options as the first start of the window stores them.
        for (const char *name : {"ShortAnketa", "MergeDate", "ColorGridZebra"})
            WriteOption(client, QLatin1String(name), false);
        for (const char *name : {"ColorNoSchet", "ColorVTPom"})
            WriteOption(client, QLatin1String(name), true);
    }

    sqlite3 *db = nullptr;
    // Without the CREATE flag a file that the first stage did not leave behind is an error and
    // does not turn into a new empty database.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.toStdString());
    // Runs on return and on an exception alike. It is declared before the statements, so they are
    // finalized first, and closing with the transaction still open rolls the students back.
    const auto close = qScopeGuard([db] { sqlite3_close(db); });
    PrepareConnection(db);
    // SQLite no longer waits for the disk. A power loss could corrupt the file, which can be
    // generated again from the same seed.
    exec(db, "PRAGMA synchronous=OFF");

    std::vector<MoRow> mos;
    std::vector<qint64> allCodes, commonCodes;
    {
        sqlite3_stmt *rows = nullptr;
        // The order is fixed because Random::any picks by position: rows in another order would
        // give other students under the same seed.
        sqlite3_prepare_v2(db, "SELECT ID, Address FROM MO ORDER BY ID", -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW)
            mos.push_back(
                {sqlite3_column_int64(rows, 0),
                 settlementOf(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1))))});
        sqlite3_finalize(rows);
        sqlite3_prepare_v2(db, "SELECT ID, Code FROM PersonDiagnose ORDER BY ID", -1, &rows, nullptr);
        // Every code goes to allCodes, and those whose first letter is in the set also go to
        // commonCodes. Dest of a diagnosis takes the row id collected here and not the code.
        while (sqlite3_step(rows) == SQLITE_ROW) {
            allCodes.push_back(sqlite3_column_int64(rows, 0));
            // The classes a students' examination finds most: eyes, breathing, digestion, bones, metabolism.
            if (std::strchr("EHJKMN", reinterpret_cast<const char *>(sqlite3_column_text(rows, 1))[0]))
                commonCodes.push_back(sqlite3_column_int64(rows, 0));
        }
        sqlite3_finalize(rows);
    }
    // Checked before any row is written, since drawing from an empty list has no valid result.
    if (mos.empty() || allCodes.empty())
        throw std::runtime_error("the dictionaries were not seeded from " + dataFolder().toStdString());
    Texts institutions;
    for (const QString &name : Institutions(dataFolder()))
        institutions.push_back(name.toUtf8());
    if (institutions.empty())
        throw std::runtime_error("no institutions.txt in " + dataFolder().toStdString());
    const Settlement capital{"ЗАРЕЧЕНСК", true};

    // One generator serves the whole run, so a student's data depends on all the students before.
    // A larger database with the same seed begins with the students of a smaller one, as long as
    // extraDiagnoses is the same.
    Random random(seed);
    GeneratedDatabase made;
    exec(db, "BEGIN");
    {
        // The 41 columns are filled purely by position further down. A column added or moved here
        // needs the same change in the chain of bindings and in the placeholders.
        Insert patient(db, "INSERT INTO Patients(Fam, Im, Ot, Sex, Dr, Gorod, Poselok, Ulica, Dom, Kv, SPSer, SPNum, "
                           "SPComp, MO, Kurs, UZ, Mass, Rost, ArtDavl, Inv, GrZdor, SozPot, VTPom, DopObsl, NaprCZ, "
                           "DateObsl, DatePediator, DateOkulist, DateOtalor, DateAkGen, DateUrolog, DateAnalizKr, "
                           "DateAMochi, DateEkg, DateFlur, DatePikf, SchetCMO, DontPass, RtF, RtFLOM, Anketa) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Source receives the id of the student and Dest the id of the diagnosis in the
        // dictionary.
        Insert diagnosis(db, "INSERT INTO PersonDiagnoses(Harakter, DiagDesc, DispUch, Rekomend, LechMerop, DisNew, "
                             "Source, Dest) VALUES (?,?,?,?,?,?,?,?)");
        // A fixed date and not today's, so that the result does not depend on the day of the run.
        const QDate seasonStart(2025, 9, 1);
        for (int s = 0; s < students; ++s) {
            const bool male = random.chance(0.46);
            // A quarter of the students take a rare surname, evenly drawn; the others take one
            // from the skewed list.
            const QByteArray &surname = random.chance(0.25) ? random.any(rareSurnames()) : random.common(surnames());
            const QByteArray fam = male ? surname : feminineSurname(surname);
            const QByteArray im = male ? random.common(maleNames()) : random.common(femaleNames());
            const auto &father = random.any(patronymics());
            const QByteArray ot = random.chance(0.01) ? QByteArray() : male ? father.first : father.second;
            // The choice is a one-character string, and subtracting '0' turns it into a number
            // from 1 to 5.
            const int kurs = int(*random.weighted({{"1", 28}, {"2", 25}, {"3", 21}, {"4", 16}, {"5", 10}}) - '0');
            // The offset runs from -150 to 514 days. For the first year the base is 1 January
            // 2007, so births fall between 4 August 2006 and 29 May 2008, which makes these
            // students 17 to 19 years old on 1 September 2025.
            const QDate birth = QDate(2025 - 17 - kurs, 1, 1).addDays(random.below(365 + 300) - 150);
            const MoRow &mo = random.any(mos);
            // Many live in the regional centre, where most institutions are.
            const Settlement &home = random.chance(0.35) ? capital : mo.settlement;
            // A town address always has a street, a village one in 40% of cases. Exactly one of
            // gorod and poselok is filled, according to the kind of settlement.
            const bool street = home.town || random.chance(0.4);
            const QByteArray gorod = home.town ? home.name : QByteArray();
            const QByteArray poselok = home.town ? QByteArray() : home.name;
            const QByteArray ulica = street ? random.any(streets()) : QByteArray();
            const QByteArray dom = QByteArray::number(random.between(1, home.town ? 120 : 60))
                                   + (random.chance(0.08) ? QByteArray("А") : QByteArray());
            const QByteArray kv =
                home.town && random.chance(0.8) ? QByteArray::number(random.between(1, 240)) : QByteArray();
            // A new policy of 16 digits, an old one with series, or a temporary certificate of 9 digits.
            const int policy = random.below(100);
            // The number from 0 to 99 splits the policies: 0–81 are new ones with "36" and 14 more
            // digits, 82–94 are old ones, the only ones with a series, and 95–99 are temporary
            // certificates.
            const QByteArray spSer = policy < 82 || policy >= 95 ? QByteArray() : QByteArray("ЗО");
            const QByteArray spNum = policy < 82   ? "36" + random.digits(14)
                                     : policy < 95 ? random.digits(6)
                                                   : random.digits(9);
            const QByteArray &company = random.common(insuranceCompanies());

            const bool dontPass = random.chance(0.06);
            // Everything starts empty, and each branch below fills only its own fields. A student
            // who did not pass keeps empty dates, health group and questionnaire, and 0 for weight
            // and height.
            QByteArray grZdor, inv, sozPot, vtPom, dopObsl, naprCZ, artDavl, rtF, rtFLom, schet, ank;
            std::array<QByteArray, 11> dates; // DateObsl, Pediator, Okulist, Otalor, AkGen, Urolog,
                                              // AnalizKr, AMochi, Ekg, Flur, Pikf
            double mass = 0, rost = 0;
            if (dontPass) {
                rtF = random.weighted({{"НЕ ЯВКА", 50},
                                       {"ОФИЦИАЛЬНЫЙ ОТКАЗ ОТ ДИСПАНСЕРИЗАЦИИ", 15},
                                       {"СМЕНА МЕСТА ЖИТЕЛЬСТВА", 12},
                                       {"ОТСУТСТВИЕ СНИЛС", 6},
                                       {"ОТСУТСТВИЕ ПАСПОРТА", 5},
                                       {"ОТСУТСТВИЕ МЕДИЦИНСКОГО ПОЛИСА", 8},
                                       {"НЕТ ГРАЖДАНСТВА", 4}});
                schet = random.chance(0.5) ? QByteArray("НЕТ") : QByteArray();
            } else {
                grZdor = random.weighted({{"I", 22}, {"II", 48}, {"III", 25}, {"IV", 4}, {"V", 1}});
                inv = random.weighted({{"нет", 98}, {"с рождения", 1}, {"приобретенная", 0.7}, {"впервые", 0.3}});
                sozPot = random.chance(0.03) ? "нуждается" : "не нуждается";
                vtPom = random.chance(0.03) ? "рекомендована" : "не рекомендована";
                dopObsl = random.weighted({{"НЕ НУЖДАЕТСЯ", 94},
                                           {"НУЖДАЛСЯ НА УРОВНЕ СУБЪЕКТА РФ", 2},
                                           {"НУЖДАЛСЯ НА ФЕДЕРАЛЬНОМ УРОВНЕ", 1},
                                           {"НУЖДАЛСЯ И ПРОШЕЛ НА УРОВНЕ СУБЪЕКТА РФ", 2},
                                           {"НУЖДАЛСЯ И ПРОШЕЛ НА ФЕДЕРАЛЬНОМ УРОВНЕ", 1}});
                naprCZ = random.chance(0.15) ? "ДА" : "НЕТ";
                artDavl =
                    QByteArray::number(random.between(100, 135)) + '/' + QByteArray::number(random.between(60, 90));
                // The refusals that depend on sex get weight 0 for the other sex, which keeps them
                // out of the draw. The total is then 98 for men and 99 for women; weighted sums it
                // anew, so it need not be 100.
                rtFLom = random.weighted({{"ПЛАН ВЫПОЛНЕН", 90},
                                          {"НЕ ЯВКА", 3},
                                          {"ОФИЦИАЛЬНЫЙ ОТКАЗ ОТ ДИСПАНСЕРИЗАЦИИ", 1},
                                          {"СМЕНА МЕСТА ЖИТЕЛЬСТВА", 1},
                                          {"ПРОБЛЕМЫ ОРГАНИЗАЦИИ МЕДИЦИНСКОЙ ПОМОЩИ", 1},
                                          {"ВЫЕЗД ЗА ПРЕДЕЛЫ ОБЛАСТИ", 1},
                                          {"ОТКАЗ ОСМОТРА ГИНЕКОЛОГОМ", male ? 0.0 : 2.0},
                                          {"ОТКАЗ ОСМОТРА УРОЛОГОМ", male ? 1.0 : 0.0}});
                schet = random.weighted({{"ДА", 70}, {"НЕТ", 20}, {"", 10}});
                rost = male ? random.between(163, 195) : random.between(152, 182);
                // Weight follows height: at 180 cm the whole part lies between 70 and 88 and the
                // tenths are added, giving 70.0 to 88.9 kg.
                mass = double(random.between(int(rost) - 110, int(rost) - 92)) + random.below(10) / 10.0;
                // Offsets of 0 to 109 days put the examination between 1 September and 19 December
                // 2025.
                const QDate examined = seasonStart.addDays(random.below(110));
                dates[0] = iso(examined);
                // The other dates lie 0 to 14 days before the examination and never after it. For
                // one on 1 September they can reach back to 18 August.
                for (size_t d = 1; d < dates.size(); ++d)
                    dates[d] = iso(examined.addDays(-random.below(15)));
                if (male)
                    dates[4].clear(); // no gynaecologist for a young man
                dates[5].clear(); // no control writes the urologist's date
                if (random.chance(0.04))
                    dates[9].clear(); // exempt from fluorography
                ank = anketa(random);
            }
            // From here to run() the bindings follow the column list of the INSERT exactly, the
            // dates in the order of their array.
            patient.text(fam).text(im).text(ot).text(male ? "М" : "Ж").text(iso(birth));
            patient.text(gorod).text(poselok).text(ulica).text(dom).text(kv);
            patient.text(spSer).text(spNum).text(company).integer(mo.id).integer(kurs).text(random.any(institutions));
            patient.real(mass).real(rost).text(artDavl).text(inv).text(grZdor).text(sozPot).text(vtPom);
            patient.text(dopObsl).text(naprCZ);
            for (const QByteArray &date : dates)
                patient.text(date);
            patient.text(schet).integer(dontPass ? 1 : 0).text(rtF).text(rtFLom).text(ank);
            const qint64 id = patient.run();
            ++made.students;

            const int count = grZdor == "I" || grZdor.isEmpty() ? 0
                              : grZdor == "II"                  ? random.between(1, 2)
                                                                : random.between(1, 3);
            // The extra ones are added only where there is a diagnosis already: with
            // extraDiagnoses = 10, a count of 2 becomes 12 and 0 stays 0.
            for (int d = 0; d < count + (count > 0 ? extraDiagnoses : 0); ++d) {
                // Group II never gets a chronic disease; in groups III–V it is 70% of the
                // diagnoses.
                const bool chronic = grZdor != "II" && random.chance(0.7);
                // Drawn once and used twice, so that the text of DispUch and the flag DisNew
                // agree.
                const bool firstTime = random.chance(0.35);
                diagnosis.text(chronic ? "хроническое заболевание" : "функциональные отклонения")
                    .text(random.chance(0.8) ? "уточненный" : "предварительный")
                    .text(firstTime ? "взят впервые" : "состоял ранее")
                    .text(random.weighted({{"НЕ ТРЕБУЕТСЯ", 30},
                                           {"ОБРАЗОВАТЕЛЬНОЕ УЧРЕЖДЕНИЕ", 10},
                                           {"АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ", 50},
                                           {"СТАЦИОНАР МУНИЦИПАЛЬНОГО УРОВНЯ", 4},
                                           {"СТАЦИОНАР СУБЪЕКТА РФ", 3},
                                           {"СТАЦИОНАР ФЕДЕРАЛЬНОГО УРОВНЯ", 1},
                                           {"САНАТОРИЙ", 2}}))
                    .text(random.weighted({{"НЕ ПРОВОДИЛИСЬ", 40},
                                           {"АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ", 50},
                                           {"СТАЦИОНАР МУНИЦИПАЛЬНОГО УРОВНЯ", 4},
                                           {"СТАЦИОНАР СУБЪЕКТА РФ", 3},
                                           {"СТАЦИОНАР ФЕДЕРАЛЬНОГО УРОВНЯ", 1},
                                           {"САНАТОРИЙ", 2}}))
                    .integer(firstTime ? 1 : 0)
                    .integer(id)
                    .integer(random.chance(0.8) ? random.any(commonCodes) : random.any(allCodes))
                    .run();
                ++made.diagnoses;
            }
        }
    }
    exec(db, "COMMIT");
    return made;
}

// A program folder as an installation has it: the database under the given file name and the
// installation lists the window reads at start-up.
inline GeneratedDatabase PrepareProgramFolder(const QString &folder, const QString &databaseName, int students)
{
    // Creates missing parent folders too, and does nothing if the folder is there.
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a list already in the folder stays as it is.
    for (const char *name : {"institutions.txt", "hospitals.txt", "region.txt"})
        QFile::copy(QDir(dataFolder()).filePath(QLatin1String(name)), QDir(folder).filePath(QLatin1String(name)));
    return GenerateStudentDatabase(QDir(folder).filePath(databaseName), students);
}

// The window's message boxes answered without a screen; errors are kept to be printed.
class QuietDialogs : public Dialogs {
public:
    QStringList errors;
    bool AskYesNo(QWidget *, const QString &, const QString &) override { return true; }
    void ShowError(QWidget *, const QString &text) override { errors << text; }
};

// What the program sets up before its window opens: names, the Russian locale and Qt's own texts
// in Russian; seed files are read from the current folder, which holds them as scripts/run has it.
inline void SetUpAsProgram(QCoreApplication &app)
{
    SetupApplication(app);
    // The current folder belongs to the whole process, so relative paths used after this call
    // resolve against data/.
    QDir::setCurrent(dataFolder());
}

} // namespace bench
