#pragma once
// The anamnesis questionnaire: its fixed lines and the string a student's record keeps in
// Patients.Anketa, one character per line in the order of the lines. The printout reads that string
// by position and the merge of databases copies it, so the order, the texts and the characters
// never change.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

enum class AnketaLineKind {
    Heading, // a group of questions, without an answer of its own
    Composite, // a question answered by its sub-questions only
    YesNo, // answered with a check box
    Frequency, // answered with how often, chosen from a menu
};

struct AnketaLine {
    int level; // 0 group heading, 1 question, 2 sub-question
    AnketaLineKind kind;
    QStringView text;
};

constexpr int AnketaLineCount = 57;

// The lines in storage order: each line followed by its sub-lines.
const std::array<AnketaLine, AnketaLineCount> &AnketaLines();

bool HasOwnAnswer(AnketaLineKind kind);

// None is the answer of a heading or a composite line.
enum class AnketaAnswer { None, No, Yes, Never, Rarely, Episodically, Regularly };

// The answer as shown and printed ("-", "Нет", "Да", "Никогда", "Крайне редко", "Эпизодически",
// "Регулярно"); its first character is the one stored.
QString AnketaAnswerText(AnketaAnswer answer);

// The answer a stored character stands for at a line: "Н" is "Никогда" on the frequency line and
// "Нет" elsewhere. Nothing for "-", a space or any character that means no answer.
std::optional<AnketaAnswer> AnketaAnswerOfMark(int line, QChar mark);

// One answer per line, in storage order.
using AnketaAnswers = std::array<AnketaAnswer, AnketaLineCount>;

// The questionnaire nobody has answered: "Нет" on every line that has an answer of its own.
AnketaAnswers InitialAnketa();

// The string of the unanswered questionnaire; an empty Anketa of a record reads as this one.
QString DefaultAnketa();

// Headings and composite lines are written as "-" whatever they hold.
QString EncodeAnketa(const AnketaAnswers &answers);

// Lays a stored string over the answers the tree holds: characters that mean no answer, positions
// of headings and composite lines, and lines past the end of a short string keep what `answers` had.
AnketaAnswers DecodeAnketa(const QString &stored, AnketaAnswers answers = InitialAnketa());

// Gives a line the user's answer. "Нарушения зрения" and its only sub-question "глаукома" stay
// consistent: no sight trouble leaves no glaucoma, and glaucoma makes a sight trouble.
AnketaAnswers AnswerAnketaLine(AnketaAnswers answers, int line, AnketaAnswer answer);

// A position of a stored string as the printed questionnaire lists it.
struct AnketaTextLine {
    int level; // 0 heading, 1 question (also past the known lines), 2 sub-question
    QString text; // empty past the known lines
    QString answer; // empty for "-"; a character that means no answer stands for itself
};

// Every position of the string as it is, without reading an empty string as the default, because
// the printout lists exactly what was stored.
QList<AnketaTextLine> AnketaTextLines(const QString &stored);
