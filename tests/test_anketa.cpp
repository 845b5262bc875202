// The questionnaire string: reading, writing, the sight coupling and the lines of the printout.
#include "records/anketa.h"

#include <QTest>

namespace {

// 57 characters, one for each questionnaire line. A hyphen stands where the line takes no answer
// of its own, such as the heading at 1 or the composite line at 3; Н stands on the others.
const QString Unanswered = QStringLiteral("-Н-ННННН-НННН-НННННННННН-НННННН-НННН-НННННННННННННН-ННННН");

// The unanswered string with the given characters at the given positions, counted from 1.
QString Marked(std::initializer_list<std::pair<int, QChar>> marks, QString text = Unanswered)
{
    for (const auto &[position, mark] : marks) {
        // A mark past the end pads the gap with spaces first. With "-Н-Н" and a mark at 8,
        // positions 5 to 7 become blanks, which decoding treats as not answered.
        if (position > text.size())
            text.resize(position, u' ');
        text[position - 1] = mark;
    }
    return text;
}

} // namespace

// Registers the enum with Qt's type system, which the test table's columns use to store and fetch
// it. It stands outside the unnamed namespace and ahead of the first use.
Q_DECLARE_METATYPE(AnketaAnswer)

class TestAnketa : public QObject {
    Q_OBJECT

private slots:
    void unansweredString() { QCOMPARE(DefaultAnketa(), Unanswered); }

    // Each row gives a stored string, one position to look at with the answer expected there, and
    // the string expected after encoding all answers again. Qt Test pairs this with the test of
    // the same name without _data.
    void decodeThenEncode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<AnketaAnswer>("answer");
        QTest::addColumn<QString>("encoded");

        using enum AnketaAnswer;
        const QString tuberculosis = Marked({{2, u'Д'}});
        QTest::newRow("unanswered") << Unanswered << 2 << No << Unanswered;
        // The same letter decodes by line: Н is No at position 2 but Never at 55, where the
        // question asks how often.
        QTest::newRow("Н on the frequency line") << Unanswered << 55 << Never << Unanswered;
        QTest::newRow("empty is unanswered") << QString() << 55 << Never << Unanswered;
        QTest::newRow("Д at 2 only") << tuberculosis << 2 << Yes << tuberculosis;
        QTest::newRow("Э at 55") << Marked({{55, u'Э'}}) << 55 << Episodically << Marked({{55, u'Э'}});
        // Lines without an answer of their own decode to None whatever character they hold, and
        // encoding puts the hyphen back.
        QTest::newRow("Д on a composite line") << Marked({{3, u'Д'}}) << 3 << None << Unanswered;
        QTest::newRow("Д on a heading") << Marked({{1, u'Д'}}) << 1 << None << Unanswered;
        // Four characters are enough: the lines beyond them count as unanswered, and encoding
        // restores the full 57.
        QTest::newRow("short string") << "-Д-Д" << 4 << Yes << Marked({{2, u'Д'}, {4, u'Д'}});
        QTest::newRow("meaningless characters") << Marked({{2, u'X'}, {4, u'-'}, {5, u' '}}) << 2 << No << Unanswered;
        // The character at 58 belongs to no line, so it is lost in encoding; position 57 is
        // checked to show that the last real line is unaffected.
        QTest::newRow("longer string") << Marked({{58, u'Д'}}) << 57 << No << Unanswered;
    }
    void decodeThenEncode()
    {
        QFETCH(QString, stored);
        QFETCH(int, position);
        QFETCH(AnketaAnswer, answer);
        QFETCH(QString, encoded);

        const AnketaAnswers answers = DecodeAnketa(stored);
        // Positions count from 1 like the lines, the answers from 0.
        QCOMPARE(answers[position - 1], answer);
        QCOMPARE(EncodeAnketa(answers), encoded);
    }

    // A short string or a meaningless character leaves the answers the tree already held.
    void decodeKeepsWhatItDoesNotRead()
    {
        const AnketaAnswers held = DecodeAnketa(Marked({{2, u'Д'}, {8, u'Д'}}));
        // Position 2 is read as Н and replaces the held Д. Positions 5 to 7 are blank, 8 is
        // meaningless and the rest is absent, so those keep what was held, and the Д at 8
        // survives.
        QCOMPARE(EncodeAnketa(DecodeAnketa(Marked({{8, u'?'}}, "-Н-Н"), held)), Marked({{8, u'Д'}}));
    }

    void sightCoupling_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<AnketaAnswer>("answer");
        QTest::addColumn<QString>("after");

        using enum AnketaAnswer;
        const QString both = Marked({{23, u'Д'}, {24, u'Д'}});
        QTest::newRow("glaucoma checks sight") << Unanswered << 24 << Yes << both;
        QTest::newRow("no sight trouble unchecks glaucoma") << both << 23 << No << Unanswered;
        QTest::newRow("no glaucoma keeps sight") << both << 24 << No << Marked({{23, u'Д'}});
        QTest::newRow("sight alone") << Unanswered << 23 << Yes << Marked({{23, u'Д'}});
        QTest::newRow("another sub-question") << Unanswered << 4 << Yes << Marked({{4, u'Д'}});
        // Glaucoma among relatives, at 46, is a separate line and must not set the patient's own
        // sight trouble at 23.
        QTest::newRow("relatives' glaucoma") << Unanswered << 46 << Yes << Marked({{46, u'Д'}});
    }
    void sightCoupling()
    {
        QFETCH(QString, before);
        QFETCH(int, position);
        QFETCH(AnketaAnswer, answer);
        QFETCH(QString, after);

        QCOMPARE(EncodeAnketa(AnswerAnketaLine(DecodeAnketa(before), position - 1, answer)), after);
    }

    void printedLines_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");

        QTest::newRow("heading") << Unanswered << 1 << 0 << "Перенесенные заболевания"
                                 << "";
        // The text is compared letter for letter, so it has to change together with the wording in
        // the questionnaire's own table.
        QTest::newRow("misspelt heading")
            << Unanswered << 37 << 0 << "Заболевания родственников (родители, братья, сетры, дедушки, бабушки)"
            << "";
        QTest::newRow("sub-question") << Unanswered << 28 << 2 << "на придатачных пазухах носа"
                                      << "Нет";
        QTest::newRow("frequency") << Unanswered << 55 << 1 << "Употребление психоактивных веществ"
                                   << "Никогда";
        QTest::newRow("yes") << Marked({{49, u'Д'}}) << 49 << 1 << "Болезни щитовидной железы (зоб и тереотоксикоз)"
                             << "Да";
        QTest::newRow("Д on a composite line") << Marked({{3, u'Д'}}) << 3 << 1 << "Болезни органов кровообращения"
                                               << "Да";
        // A character with no meaning is printed as it is, while decoding drops it.
        QTest::newRow("meaningless character") << Marked({{2, u'X'}}) << 2 << 1 << "Туберкулез"
                                               << "X";
        // A position beyond the 57 known lines still gives a line, at level 1 with no text, and
        // its answer is spelled out.
        QTest::newRow("past the lines") << Marked({{58, u'Р'}}) << 58 << 1 << ""
                                        << "Регулярно";
    }
    void printedLines()
    {
        QFETCH(QString, stored);
        QFETCH(int, position);
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(QString, answer);

        const QList<AnketaTextLine> lines = AnketaTextLines(stored);
        // One line comes out for each stored character. A mismatch ends the test here, before the
        // index below could run past the list.
        QCOMPARE(lines.size(), stored.size());
        const AnketaTextLine &line = lines[position - 1];
        QCOMPARE(line.level, level);
        QCOMPARE(line.text, text);
        QCOMPARE(line.answer, answer);
    }
};

// These tests need no window system, so the application object is created without one. The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAnketa)
#include "test_anketa.moc"
