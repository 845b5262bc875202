// The examination card and the questionnaire of one student, printed from a small database: a
// female student who passed with four diagnoses, a male student who did not pass, and a male
// student who passed without diagnoses and with an over-long answer string.
#include "records/anketa.h"
#include "records/studentlist.h"
#include "reports/cardreport.h"
#include "reports/engine/reportengine.h"
#include "reports/widgets/previewdialog.h"
#include "storage/localclient.h"
#include "storage/values.h"
#include "testsupport.h"

#include <QFileInfo>
#include <memory>

namespace {

QDateTime day(int year, int month, int dayOfMonth)
{
    return DateValue(QDate(year, month, dayOfMonth));
}

// Non-empty lines of the printout, trimmed.
QStringList printedLines(const PreparedReport &report)
{
    QStringList lines;
    // Blank lines are dropped and indents trimmed, so the comparisons cover wording and order but
    // not spacing.
    for (const QString &line : report.PlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

// Closing lines of the card, expected both for a student who passed and for one who did not. The
// questionnaire rows expect no such block.
const QStringList Signature{"Врач", "_______________", "_____________________________________", "(подпись)",
                            "(Ф.И.О.)"};

} // namespace

// initTestCase fills one database that the later slots share. Most of them only read it, but
// exportNamesCarryTheStudent adds a student per row, so a new test should look students up by id
// and not rely on how many there are.
class TestCardReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the client is gone before the temporary
    // directory that holds its database file is removed.
    std::unique_ptr<LocalClient> m_client;
    // Surname to database id, filled by initTestCase. Reading with value() gives 0 for a surname
    // that is not there, which the "no student" row uses; operator[] would insert an entry
    // instead.
    QHash<QString, qint64> m_students;

    // Works on its own copy of the student. The id is read back after Add, so the caller gets it
    // as the return value while its own object stays unchanged.
    qint64 addStudent(TSQLPatients student)
    {
        m_client->Add(student);
        return student.ID;
    }

    // Links a student (Source) to a dictionary entry (Dest). The dictionary id is passed on
    // unchecked, which lets the fixture store a diagnosis whose code cannot be found.
    void addDiagnosis(qint64 student, qint64 dictionaryId, const QString &diagDesc, const QString &harakter,
                      const QString &dispUch, const QString &rekomend)
    {
        TSQLPersonDiagnoses diagnosis;
        diagnosis.Source = student;
        diagnosis.Dest = dictionaryId;
        diagnosis.DiagDesc = diagDesc;
        diagnosis.Harakter = harakter;
        diagnosis.DispUch = dispUch;
        diagnosis.Rekomend = rekomend;
        m_client->Add(diagnosis);
    }

    qint64 addCode(const QString &code)
    {
        TSQLPersonDiagnose entry;
        entry.Code = code;
        m_client->Add(entry);
        return entry.ID;
    }

    // Prepares either form for a student named by surname. shortAnketa matters only for the
    // questionnaire; when card is true it is ignored.
    PreparedReport print(const QString &student, bool card, bool shortAnketa = false)
    {
        const qint64 id = m_students.value(student);
        return card ? ReportEngine::Prepare(CardTemplate, {udsCardGetValue(*m_client, id)})
                    : ReportEngine::Prepare(AnketaTemplate, {udsAnketaGetValue(*m_client, id, shortAnketa)});
    }

private slots:
    void initTestCase()
    {
        // Set before anything is printed because the expected texts use Russian number formatting,
        // such as "55,5" for a mass of 55.5.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The templates have to be registered before the first Prepare call that names one of
        // them.
        RegisterReportTemplates();
        m_client = std::make_unique<LocalClient>(m_dir.filePath("cards.db3"));
        TSQLMO mo;
        mo.Name = "Поликлиника №1";
        mo.FullName = "ГБУ «Курганская поликлиника №1»";
        mo.Address = "г. Курган, ул. Гоголя, 5";
        // Must come before the students, since each of them stores mo.ID as its clinic.
        m_client->Add(mo);

        TSQLPatients petrova;
        petrova.Fam = "Петрова";
        petrova.Im = "Анна";
        petrova.Ot = "Сергеевна";
        petrova.Sex = "Ж";
        petrova.Dr = day(2005, 3, 14);
        // The trailing comma here and the blanks around the street are part of the test: the
        // address is expected as "г.Курган, ул. Ленина, д. 12, кв. 5", without doubled separators
        // or spaces.
        petrova.Gorod = "г.Курган, ";
        petrova.Ulica = " Ленина ";
        petrova.Dom = "12";
        petrova.Kv = "5";
        petrova.SPSer = "45";
        petrova.SPNum = "123456";
        petrova.SPComp = "Росно";
        petrova.MO = int(mo.ID);
        petrova.Kurs = 2;
        petrova.UZ = "Курганский государственный университет";
        petrova.Mass = 55.5;
        petrova.Rost = 165;
        petrova.ArtDavl = "110/70";
        petrova.VTPom = "не рекомендована";
        petrova.Inv = "нет";
        petrova.GrZdor = "II";
        petrova.SozPot = "нет";
        petrova.NaprCZ = "да";
        // No date is set for the otolaryngologist and nothing is set for fluorography. The card is
        // expected to print "дата не указана" for the first and "Медотвод" for the second.
        petrova.DateObsl = petrova.DatePediator = day(2026, 9, 1);
        petrova.DateOkulist = day(2026, 9, 2);
        petrova.DateAkGen = day(2026, 9, 3);
        petrova.DateAnalizKr = petrova.DateAMochi = day(2026, 9, 4);
        petrova.DateEkg = day(2026, 9, 5);
        petrova.DatePikf = day(2026, 9, 6);
        // Each position in the string answers the questionnaire line with the same number.
        // Starting from the default answers, five positions are changed, and these are the five
        // lines the short form is expected to print: 1 is tuberculosis, 22 eyesight, 23 its
        // glaucoma sub-item, 54 psychoactive substances ("Э" prints as "Эпизодически") and 56
        // physical training, the last line.
        QString answers = DefaultAnketa();
        answers[1] = u'Д';
        answers[22] = u'Д';
        answers[23] = u'Д';
        answers[54] = u'Э';
        answers[56] = u'Д';
        petrova.Anketa = answers;
        m_students["Петрова"] = addStudent(petrova);

        TSQLPatients sidorov;
        sidorov.Fam = "Сидоров";
        sidorov.Im = "Петр";
        sidorov.Ot = "Ильич";
        sidorov.Sex = "М";
        sidorov.Dr = day(2004, 11, 2);
        sidorov.Poselok = "пос.Кетово";
        sidorov.Dom = " 7 ";
        sidorov.MO = int(mo.ID);
        sidorov.Kurs = 1;
        sidorov.UZ = "Кетовский колледж";
        // This flag replaces the examination part with the reason in RtF. The pediatrician's date
        // and the all-yes answers below are filled in on purpose of the check: neither may appear
        // in the printouts while the flag is set.
        sidorov.DontPass = true;
        sidorov.RtF = "отказ";
        sidorov.DatePediator = day(2026, 9, 1);
        sidorov.Anketa = QString(AnketaLineCount, u'Д');
        m_students["Сидоров"] = addStudent(sidorov);

        TSQLPatients orlov;
        orlov.Fam = "Орлов";
        orlov.Sex = "М";
        orlov.MO = int(mo.ID);
        // A gynaecologist's date on a male student, so the "male student" row can show that the
        // sex, not a missing date, empties that line.
        orlov.DateAkGen = day(2026, 9, 3);
        // Two letters more than the questionnaire has lines. They are expected to print as lines
        // with an empty label, "Ж" as it stands and "Н" as "Нет".
        orlov.Anketa = DefaultAnketa() + "ЖН";
        m_students["Орлов"] = addStudent(orlov);

        // The only two dictionary entries; their ids are what the diagnoses below refer to.
        const qint64 asthma = addCode("J45.0"), gastritis = addCode("K29.3");
        const qint64 petrovaId = m_students["Петрова"];
        addDiagnosis(petrovaId, asthma, "уточненный", "хроническое заболевание", "состоял ранее",
                     "АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ");
        addDiagnosis(petrovaId, gastritis, "предварительный", "функциональные отклонения", "взят впервые",
                     "АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ");
        // No dictionary entry was added for 999, so the card prints this diagnosis with an empty
        // code: "- Код , предварительный, ...". The diagnosis is kept, not dropped.
        addDiagnosis(petrovaId, 999, "предварительный", "функциональные отклонения", "взят впервые", "нет");
        // Repeats the gastritis code with another recommendation. The card lists both diagnoses,
        // while the recommendations are merged: the outpatient one occurs twice but prints once,
        // "нет" is left out, and the result is "АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ, САНАТОРИЙ".
        addDiagnosis(petrovaId, gastritis, "предварительный", "функциональные отклонения", "взят впервые", "САНАТОРИЙ");
    }

    void printouts_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QStringList>("lines");
        // Lines specific to this student, placed between the clinic's heading and the personal
        // details in the card row.
        const QStringList petrova{"Учебное заведение: Курганский государственный университет", "Курс: 2",
                                  "Фамилия, имя, отчество: Петрова Анна Сергеевна"};
        // The student who did not pass comes first, so the next card shows its examination lines again.
        QTest::newRow("card, did not pass")
            << "Сидоров" << true
            << QStringList{"Карта диспансеризации студентов",
                           "Наименование муниципального учреждения: ГБУ «Курганская поликлиника №1»",
                           "Адрес муниципального учреждения: г. Курган, ул. Гоголя, 5",
                           "Не проходил дипансеризацию, причина: отказ",
                           "Учебное заведение: Кетовский колледж",
                           "Курс: 1",
                           "Фамилия, имя, отчество: Сидоров Петр Ильич",
                           "Пол: Мужской",
                           "Дата рождения: 02.11.2004",
                           "Адрес проживания: пос.Кетово, д. 7"}
                   + Signature;
        // Covers the full card in order. The diagnosis wording depends on the stored registration
        // state: "состоял ранее" is followed by "на дисп. учете", while "взят впервые" is followed
        // by "на дисп. учет".
        QTest::newRow("card, passed")
            << "Петрова" << true
            << QStringList{"Карта диспансеризации студентов",
                           "Наименование муниципального учреждения: ГБУ «Курганская поликлиника №1»",
                           "Адрес муниципального учреждения: г. Курган, ул. Гоголя, 5"}
                   + petrova
                   + QStringList{"Пол: Женский",
                                 "Дата рождения: 14.03.2005",
                                 "Адрес проживания: г.Курган, ул. Ленина, д. 12, кв. 5",
                                 "Страховой полис: серия 45 №123456. Страховая компания Росно",
                                 "Дата обследования: 01.09.2026",
                                 "Оценка физического развития: масса 55,5 кг, рост 165 см",
                                 "Артериальное давление: 110/70",
                                 "Диагноз(ы):",
                                 "- Код J45.0, уточненный, хроническое заболевание, состоял ранее на дисп. учете;",
                                 "- Код K29.3, предварительный, функциональные отклонения, взят впервые на дисп. учет;",
                                 "- Код , предварительный, функциональные отклонения, взят впервые на дисп. учет;",
                                 "- Код K29.3, предварительный, функциональные отклонения, взят впервые на дисп. учет;",
                                 "Рекомендаци по дальнейшему лечению: АМБУЛАТОРНО-ПОЛИКЛИНИЧЕСКАЯ СЕТЬ, САНАТОРИЙ",
                                 "Рекомендована высокотехнологическая помощь: не рекомендована",
                                 "Инвалидность: нет",
                                 "Группа здоровья: II",
                                 "Потребность в медико-социальной потребности: нет",
                                 "Направлен в Центр здоровья, профилактический кабинет, кабинет здорового ребенка: да",
                                 "13. Даты осмотров врачей:",
                                 "- педиатора: 01.09.2026",
                                 "- окулиста: 02.09.2026",
                                 "- оториноларинголога: дата не указана",
                                 "- акушера-гинеколога: 03.09.2026",
                                 "Исследования:",
                                 "- анализ крови: 04.09.2026",
                                 "- анализ мочи: 04.09.2026",
                                 "- ЭКГ: 05.09.2026",
                                 "- флюрография: Медотвод",
                                 "- пикфлоуметрия: 06.09.2026"}
                   + Signature;
        // Only the general details follow the reason; the questionnaire's answers are absent
        // although the student has a full string of them. The examination date was never set,
        // hence "дата не указана".
        QTest::newRow("questionnaire, did not pass") << "Сидоров" << false
                                                     << QStringList{"Анамнестическая анкета",
                                                                    "Не проходил дипансеризацию, причина: отказ",
                                                                    "Общие сведения",
                                                                    "Дата обследования: дата не указана",
                                                                    "Учебное заведение: Кетовский колледж, Курс: 1",
                                                                    "Фамилия, имя, отчество: Сидоров Петр Ильич",
                                                                    "Дата рождения: 02.11.2004",
                                                                    "Адрес домашний: пос.Кетово, д. 7"};
    }
    void printouts()
    {
        QFETCH(QString, student);
        QFETCH(bool, card);
        QFETCH(QStringList, lines);
        // Whole lists are compared, so an extra, missing or reordered line fails the row, not just
        // a changed one.
        QCOMPARE(printedLines(print(student, card)), lines);
    }

    void questionnaireShortAndFull()
    {
        // The part above the answers, identical in the short and full forms. Its size is used
        // below to find where the answers begin.
        const QStringList header{"Анамнестическая анкета",
                                 "Общие сведения",
                                 "Дата обследования: 01.09.2026",
                                 "Учебное заведение: Курганский государственный университет, Курс: 2",
                                 "Фамилия, имя, отчество: Петрова Анна Сергеевна",
                                 "Дата рождения: 14.03.2005",
                                 "Адрес домашний: г.Курган, ул. Ленина, д. 12, кв. 5"};
        // The short form keeps only lines whose answer differs from the default. Section headings
        // go too: "Перенесенные заболевания" is not expected above tuberculosis.
        QCOMPARE(
            printedLines(print("Петрова", false, true)),
            (header
             + QStringList{"Туберкулез: Да", "Нарушения зрения: Да", "-  глаукома: Да",
                           "Употребление психоактивных веществ: Эпизодически", "Занятия физической культурой: Да"}));
        const QStringList full = printedLines(print("Петрова", false));
        // The full form prints one line per position, headings included, so its length is the
        // header plus AnketaLineCount. Adding a questionnaire line changes both sides together.
        QCOMPARE(full.size(), header.size() + AnketaLineCount);
        // Positions 0 to 4 right after the header: a section heading, a plain question, a
        // composite question without an answer of its own, and two of its sub-items, which carry a
        // dash.
        QCOMPARE(full.mid(header.size(), 5),
                 (QStringList{"Перенесенные заболевания", "Туберкулез: Да", "Болезни органов кровообращения",
                              "-  гипертоническая болезнь: Нет", "-  варикозное расширение вен: Нет"}));
        QCOMPARE(full.last(), "Занятия физической культурой: Да");
    }

    void questionnaireText_data()
    {
        QTest::addColumn<QString>("answers");
        QTest::addColumn<bool>("shortForm");
        QTest::addColumn<QString>("text");
        // Four letters give four lines. Position 0 is a section heading in bold, position 1 is "Д"
        // and becomes a maroon "Да", position 2 is a composite question with no answer shown, and
        // position 3 is "Н", an italic "Нет" on a dashed sub-item. Output ends with the string,
        // though the questionnaire has more lines, and each line closes with a carriage return.
        QTest::newRow("heading, yes, composite, sub-item no")
            << "-Д-Н" << false
            << "<b>Перенесенные заболевания</b>\r  Туберкулез: <b><font color=Maroon>Да</font></b>\r"
               "  Болезни органов кровообращения\r   -  гипертоническая болезнь: <i>Нет</i>\r";
        // Default answers leave nothing to report, so the short form is empty text, with no
        // headings left behind.
        QTest::newRow("every answer no, short") << DefaultAnketa() << true << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void questionnaireText()
    {
        QFETCH(QString, answers);
        QFETCH(bool, shortForm);
        QFETCH(QString, text);
        QCOMPARE(QuestionnaireText(answers, shortForm), text);
    }

    // Asks the card's provider for single template variables, without preparing a report. Names
    // starting with "m" answer whether a block is shown; the others answer its text.
    void providerAnswers_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QVariant>("value");
        // The same variable as "DPol" in the next row, so lookup must ignore letter case.
        QTest::newRow("name in another case") << "Петрова"
                                              << "dpol" << QVariant("- акушера-гинеколога: 03.09.2026");
        // Expects an empty string, unlike the rows below that expect no value at all.
        QTest::newRow("male student") << "Орлов"
                                      << "DPol" << QVariant(QString());
        // With no diagnoses the heading changes from "Диагноз(ы):" to a single line stating the
        // student is healthy.
        QTest::newRow("no diagnoses") << "Орлов"
                                      << "OZ" << QVariant("Диагноз: Практически здоров");
        QTest::newRow("no recommendations") << "Орлов"
                                            << "Rekomend" << QVariant("Рекомендаци по дальнейшему лечению: нет");
        // The pediatrician's date is stored for this student, so the missing value comes from the
        // did-not-pass flag.
        QTest::newRow("examination of a student who did not pass") << "Сидоров"
                                                                   << "DPed" << QVariant();
        QTest::newRow("reason of a student who passed") << "Петрова"
                                                        << "DontPass" << QVariant();
        QTest::newRow("examination block shown") << "Петрова"
                                                 << "mDPikf" << QVariant(true);
        QTest::newRow("examination block hidden") << "Сидоров"
                                                  << "MNAPRCZ" << QVariant(false);
        QTest::newRow("reason block") << "Сидоров"
                                      << "mDontPass" << QVariant(true);
        QTest::newRow("unknown name") << "Петрова"
                                      << "Nobody" << QVariant();
        // The empty surname is not a key of m_students, so the provider is built for id 0.
        QTest::newRow("no student") << ""
                                    << "FIO" << QVariant();
    }
    void providerAnswers()
    {
        QFETCH(QString, student);
        QFETCH(QString, variable);
        QFETCH(QVariant, value);
        QVariant answer;
        // The provider writes its result into answer, which starts out invalid. Rows expecting
        // QVariant() therefore also hold when the provider leaves it untouched.
        udsCardGetValue(*m_client, m_students.value(student)).provider(variable, 0, answer);
        QCOMPARE(answer, value);
    }

    void questionnaireNeverAndExtraLines()
    {
        // Fetches the formatted answers of the student with the over-long string, without the
        // template around them.
        const auto zabol = [this](bool shortAnketa) {
            QVariant value;
            udsAnketaGetValue(*m_client, m_students["Орлов"], shortAnketa).provider("Zabol", 0, value);
            return value.toString();
        };
        // A default answer to this question reads "Никогда" in italics, not "Нет". The carriage
        // returns on both sides pin it as a complete line.
        QVERIFY(zabol(false).contains("\r  Употребление психоактивных веществ: <i>Никогда</i>\r"));
        // The two surplus letters close the full text, each on a line whose label is empty.
        QVERIFY(zabol(false).endsWith("\r  : <b><font color=Maroon>Ж</font></b>\r  : <i>Нет</i>\r"));
        // The defaults and the surplus "Н" disappear in the short form, leaving just the surplus
        // "Ж". Equality, not a partial match, proves that nothing else is printed.
        QCOMPARE(zabol(true), "  : <b><font color=Maroon>Ж</font></b>\r");
        QVariant hidden;
        // For a student who did not pass, the answers block is switched off as a whole, which is
        // why the printout above ends at the address.
        udsAnketaGetValue(*m_client, m_students["Сидоров"], false).provider("mZabol", 0, hidden);
        QCOMPARE(hidden, QVariant(false));
    }

    // Each file the preview exports, opened back as its reader would, shows the card's text.
    void cardExportsReadBack_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("entry"); // the part holding the text; the PDF is read by pdftotext
        QTest::newRow("pdf") << "pdf"
                             << "";
        QTest::newRow("odt") << "odt"
                             << "content.xml";
        QTest::newRow("ods") << "ods"
                             << "content.xml";
        QTest::newRow("docx") << "docx"
                              << "word/document.xml";
        QTest::newRow("xlsx") << "xlsx"
                              << "xl/sharedStrings.xml";
    }
    void cardExportsReadBack()
    {
        QFETCH(QString, extension);
        QFETCH(QString, entry);
        // The extension is part of the name, so each row writes its own file and cannot read back
        // the result of another.
        const QString path = m_dir.filePath("card." + extension);
        print("Петрова", true).WriteByExtension(path);
        // An empty entry name selects the PDF reader. The other formats are zip archives, and the
        // named XML part is taken out of them and decoded as UTF-8.
        const QString text = entry.isEmpty()
                                 ? testsupport::pdfText(path)
                                 : QString::fromUtf8(testsupport::zipEntry(path, entry.toUtf8().constData()));
        // Samples from the title, the personal details, the examinations and the signature.
        // Searching for each as a substring ignores the markup around it, but the phrase itself
        // must be stored unbroken.
        for (const char *line :
             {"Карта диспансеризации студентов", "Фамилия, имя, отчество: Петрова Анна Сергеевна",
              "Адрес проживания: г.Курган, ул. Ленина, д. 12, кв. 5", "- флюрография: Медотвод", "(подпись)"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);
    }

    void homeAddress_data()
    {
        QTest::addColumn<QStringList>("parts"); // town, settlement, street, house, flat
        QTest::addColumn<QString>("address");
        QTest::newRow("every part") << QStringList{"ЗАРЕЧЕНСК", "", "ЛЕНИНА", "5", "12"}
                                    << "ЗАРЕЧЕНСК, ул. ЛЕНИНА, д. 5, кв. 12";
        QTest::newRow("settlement, no flat")
            << QStringList{"", "пос. Кетово", "Мира", "7", ""} << "пос. Кетово, ул. Мира, д. 7";
        // Parts holding only spaces or tabs count as absent and get no prefix or comma; " 3 " is
        // trimmed, leaving "д. 3".
        QTest::newRow("blank parts skipped") << QStringList{" ", "\t", "", " 3 ", "  "} << "д. 3";
        // Commas and blanks at the end of a part are removed before joining: "г.Курган, " becomes
        // "г.Курган" and "Гоголя ," becomes "Гоголя", so the result has one comma between parts.
        QTest::newRow("separator typed into a part")
            << QStringList{"г.Курган, ", "", "Гоголя ,", "1", ""} << "г.Курган, ул. Гоголя, д. 1";
        QTest::newRow("nothing") << QStringList{"", "", "", "", ""} << "";
    }
    void homeAddress()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, address);
        TSQLPatients student;
        // The indexes follow the column order noted in the data function, and each row must supply
        // all five parts.
        student.Gorod = parts[0];
        student.Poselok = parts[1];
        student.Ulica = parts[2];
        student.Dom = parts[3];
        student.Kv = parts[4];
        QCOMPARE(HomeAddress(student), address);
    }

    void dateText_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("no date") << QDateTime() << "дата не указана";
        QTest::newRow("date") << day(2026, 12, 15) << "15.12.2026";
        // A valid time with a null date makes a QDateTime that is invalid but not null, which
        // separates this row from the "no date" one.
        QTest::newRow("unreadable") << QDateTime(QDate(), QTime(0, 0)) << "ошибка распознавания даты";
    }
    void dateText()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(DateText(date), text);
    }

    void exportNamesCarryTheStudent_data()
    {
        QTest::addColumn<QString>("fam");
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("ot");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("card") << "Иванов"
                              << "Илья"
                              << "Петрович" << true << "Карта диспансеризации студентов - Иванов И. П. 01.09.2026.pdf";
        QTest::newRow("another student's card")
            << "Кузнецова"
            << "Ольга"
            << "Ивановна" << true << "Карта диспансеризации студентов - Кузнецова О. И. 01.09.2026.pdf";
        // An empty patronymic leaves a single initial, with no stray dot or extra space before the
        // date.
        QTest::newRow("questionnaire, no patronymic")
            << "Ахмедов"
            << "Рустам"
            << "" << false << "Анамнестическая анкета - Ахмедов Р. 01.09.2026.pdf";
        // Characters that cannot stand in a file name become underscores one for one:
        // "Римский/Корсаков:" turns into "Римский_Корсаков_".
        QTest::newRow("slash and colon in the surname")
            << "Римский/Корсаков:"
            << "Ян"
            << "" << true << "Карта диспансеризации студентов - Римский_Корсаков_ Я. 01.09.2026.pdf";
    }
    void exportNamesCarryTheStudent()
    {
        QFETCH(QString, fam);
        QFETCH(QString, im);
        QFETCH(QString, ot);
        QFETCH(bool, card);
        QFETCH(QString, fileName);
        TSQLPatients student;
        student.Fam = fam;
        student.Im = im;
        student.Ot = ot;
        student.Sex = "М";
        // Each row stores its own student and uses the returned id directly, leaving m_students as
        // it was.
        const qint64 id = addStudent(student);
        const PreparedReport report =
            card ? ReportEngine::Prepare(CardTemplate, {udsCardGetValue(*m_client, id)})
                 : ReportEngine::Prepare(AnketaTemplate, {udsAnketaGetValue(*m_client, id, false)});
        // The student's name is added to the title the prepared report carries, so the card and
        // the questionnaire get different file names for the same person.
        const QString title = StudentReportTitle(*m_client, id, report.Title());
        // The date is passed in, not taken from the clock, which keeps the expected names fixed.
        const QString path = PreviewDialog::QuickExportPath(m_dir.path(), title, QDate(2026, 9, 1));
        QCOMPARE(QFileInfo(path).fileName(), fileName);
        // A slash left in the surname would move the file into a subdirectory; comparing the
        // directory catches that separately from the name.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
        // Writing the file shows that the file system accepts the generated name.
        report.WriteByExtension(path);
        QVERIFY(QFileInfo::exists(path));
    }

    void emptyListIsRefused()
    {
        // Both a missing list and one without rows must be refused; the list queried from the
        // filled database is the case that allows printing.
        QVERIFY(!CanPrintStudent(nullptr));
        const ResultTable empty;
        QVERIFY(!CanPrintStudent(&empty));
        const ResultTable list = QueryStudentList(*m_client);
        QVERIFY(CanPrintStudent(&list));
        QCOMPARE(NoStudentsMessage, "Добавьте подростков");
    }
};

// The class is declared in a source file, so the generated moc code has to be included after it
// for the slots to be found.
QTEST_MAIN(TestCardReport)
#include "test_cardreport.moc"
