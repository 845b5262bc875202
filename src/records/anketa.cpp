/*
 * Holds the fixed table of questionnaire lines and turns answers into the stored string and back,
 * one character per table position. EncodeAnketa writes the first letters of the answer texts, and
 * AnketaAnswerOfMark reads them for both DecodeAnketa and the printout. Parents and sub-lines are
 * not stored apart but worked out from the levels of neighbouring lines. The functions change no
 * shared state: a new set of answers comes back as a new array.
 */
#include "records/anketa.h"

#include <algorithm>

namespace {

using enum AnketaLineKind;

// The texts are those of the printed form the examination follows, its misspellings included.
constexpr std::array<AnketaLine, AnketaLineCount> Lines{{
    {0, Heading, u"Перенесенные заболевания"},
    {1, YesNo, u"Туберкулез"},
    {1, Composite, u"Болезни органов кровообращения"},
    {2, YesNo, u"гипертоническая болезнь"},
    {2, YesNo, u"варикозное расширение вен"},
    {2, YesNo, u"другие"},
    {1, YesNo, u"Ревматизм"},
    {1, YesNo, u"Сахарный диабет"},
    {1, Composite, u"Заболевания желудочно-кишечного тракта"},
    {2, YesNo, u"язвенная болезнь желудка и 12-ти перстной кишки"},
    {2, YesNo, u"гастрит"},
    {2, YesNo, u"хронический холецистит"},
    {2, YesNo, u"другие"},
    {1, Composite, u"Хронические заболевания легких"},
    {2, YesNo, u"бронхит"},
    {2, YesNo, u"пневмония"},
    {2, YesNo, u"эмфизема легких"},
    {2, YesNo, u"бронхиальная астма"},
    {2, YesNo, u"другие"},
    {1, YesNo, u"Заболевания нервной системы"},
    {1, YesNo, u"Болезни почек"},
    {1, YesNo, u"Нарушение слуха"},
    {1, YesNo, u"Нарушения зрения"},
    {2, YesNo, u"глаукома"},
    {1, Composite, u"Операции"},
    {2, YesNo, u"на щитовидной железе"},
    {2, YesNo, u"на органах грудной клетки, брюшной полости"},
    {2, YesNo, u"на придатачных пазухах носа"},
    {2, YesNo, u"на глазах"},
    {2, YesNo, u"удаление миндалин"},
    {2, YesNo, u"другие"},
    {1, Composite, u"Травмы и ушибы"},
    {2, YesNo, u"головы"},
    {2, YesNo, u"позвоночника"},
    {2, YesNo, u"конечностей"},
    {2, YesNo, u"другие"},
    {0, Heading, u"Заболевания родственников (родители, братья, сетры, дедушки, бабушки)"},
    {1, YesNo, u"Кровоизлияние в мозг (инсульт)"},
    {1, YesNo, u"Бронхиальная астма"},
    {1, YesNo, u"Алкоголизм, злоупотребление алкоголем"},
    {1, YesNo, u"Сахарный диабет"},
    {1, YesNo, u"Повышенное кровяное давление (гипертония)"},
    {1, YesNo, u"Инфаркт миокарда"},
    {1, YesNo, u"Стенокардия (сердечный приступ)"},
    {1, YesNo, u"Повышение веса тела (ожирение)"},
    {1, YesNo, u"Глаукома"},
    {1, YesNo, u"Камни желчного пузыря"},
    {1, YesNo, u"Язвенная болезнь желудка и 12-ти перстной кишки"},
    {1, YesNo, u"Болезни щитовидной железы (зоб и тереотоксикоз)"},
    {1, YesNo, u"Аллергические реакции"},
    {1, YesNo, u"Родители, умершие до 60 лет от кровоизлияния в мозг или инфаркта"},
    {0, Heading, u"Образ жизни"},
    {1, YesNo, u"Стрессы и нервные перегрузки"},
    {1, YesNo, u"Курение"},
    {1, Frequency, u"Употребление психоактивных веществ"},
    {1, YesNo, u"Малоподвижный образ жизни"},
    {1, YesNo, u"Занятия физической культурой"},
}};

// In the order of AnketaAnswer.
constexpr QStringView AnswerTexts[] = {u"-", u"Нет", u"Да", u"Никогда", u"Крайне редко", u"Эпизодически", u"Регулярно"};

// "Нет" and "Никогда" both give "Н", so a mark alone does not tell the answer. A new first letter
// in a text would change the stored format.
QChar Mark(AnketaAnswer answer)
{
    return AnswerTexts[int(answer)].front();
}

int ParentLine(int line)
{
    for (int parent = line - 1; parent >= 0; --parent) {
        if (Lines[parent].level < Lines[line].level)
            return parent;
    }
    return -1;
}

// The sub-line of a line that has exactly one, otherwise -1.
int SingleSubLine(int line)
{
    const int sub = line + 1;
    const auto deeper = [&](int next) { return next < AnketaLineCount && Lines[next].level > Lines[line].level; };
    return deeper(sub) && !deeper(sub + 1) ? sub : -1;
}

// The printed questionnaire shows what was stored, so a character without a meaning shows itself.
QString PrintedAnswer(int position, QChar mark)
{
    // Tested first because AnketaAnswerOfMark finds no answer for "-" either, and the dash would
    // then print as itself.
    if (mark == Mark(AnketaAnswer::None))
        return {};
    const std::optional<AnketaAnswer> answer = AnketaAnswerOfMark(position, mark);
    return answer ? AnketaAnswerText(*answer) : QString(mark);
}

} // namespace

const std::array<AnketaLine, AnketaLineCount> &AnketaLines()
{
    return Lines;
}

bool HasOwnAnswer(AnketaLineKind kind)
{
    return kind == YesNo || kind == Frequency;
}

QString AnketaAnswerText(AnketaAnswer answer)
{
    return AnswerTexts[int(answer)].toString();
}

std::optional<AnketaAnswer> AnketaAnswerOfMark(int line, QChar mark)
{
    // "Н" at position 54, the frequency line, becomes Never; a position past the table reads as
    // No.
    if (mark == Mark(AnketaAnswer::No))
        return line < AnketaLineCount && Lines[line].kind == Frequency ? AnketaAnswer::Never : AnketaAnswer::No;
    for (AnketaAnswer answer :
         {AnketaAnswer::Yes, AnketaAnswer::Rarely, AnketaAnswer::Episodically, AnketaAnswer::Regularly}) {
        if (mark == Mark(answer))
            return answer;
    }
    return std::nullopt;
}

AnketaAnswers InitialAnketa()
{
    AnketaAnswers answers;
    // The frequency line starts as No too; it is stored as the same "Н" and reads back as Never.
    for (int line = 0; line < AnketaLineCount; ++line)
        answers[line] = HasOwnAnswer(Lines[line].kind) ? AnketaAnswer::No : AnketaAnswer::None;
    return answers;
}

QString DefaultAnketa()
{
    return EncodeAnketa(InitialAnketa());
}

QString EncodeAnketa(const AnketaAnswers &answers)
{
    QString text;
    for (int line = 0; line < AnketaLineCount; ++line)
        text += Mark(HasOwnAnswer(Lines[line].kind) ? answers[line] : AnketaAnswer::None);
    return text;
}

AnketaAnswers DecodeAnketa(const QString &stored, AnketaAnswers answers)
{
    const QString text = stored.isEmpty() ? DefaultAnketa() : stored;
    for (int line = 0; line < std::min<int>(text.size(), AnketaLineCount); ++line) {
        const std::optional<AnketaAnswer> answer = AnketaAnswerOfMark(line, text[line]);
        if (answer && HasOwnAnswer(Lines[line].kind))
            answers[line] = *answer;
    }
    return answers;
}

AnketaAnswers AnswerAnketaLine(AnketaAnswers answers, int line, AnketaAnswer answer)
{
    answers[line] = answer;
    const int sub = SingleSubLine(line);
    if (answer == AnketaAnswer::No && sub >= 0)
        answers[sub] = AnketaAnswer::No;
    const int parent = ParentLine(line);
    // A parent with several sub-lines fails the SingleSubLine test, so headings and composite
    // lines take no answer from below.
    if (answer == AnketaAnswer::Yes && parent >= 0 && SingleSubLine(parent) == line)
        answers[parent] = AnketaAnswer::Yes;
    return answers;
}

QList<AnketaTextLine> AnketaTextLines(const QString &stored)
{
    QList<AnketaTextLine> lines;
    for (int position = 0; position < stored.size(); ++position) {
        const bool known = position < AnketaLineCount;
        // A 58th character, at position 57, is listed at level 1 without a text, its answer still
        // put into words.
        lines += {known ? Lines[position].level : 1, known ? Lines[position].text.toString() : QString(),
                  PrintedAnswer(position, stored[position])};
    }
    return lines;
}
