/*
 * Evaluates template expressions in two stages and formats the results for print. The lexer cuts
 * the text into tokens, and the parser turns them into nested closures by recursive descent, one
 * method per precedence level from Comparison down to Primary. Nothing is read from the datasets
 * until the outermost closure is called, so a syntax error is thrown before any value is fetched.
 * The closures share one DatasetValues by reference and read whatever record it stands on, which
 * is how SUM can run the same argument over many rows. ValueText is a separate step that turns a
 * result into text.
 */
#include "reports/engine/expression.h"

#include "reports/engine/datasetvalues.h"
#include "reports/engine/reporterror.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <functional>
#include <optional>

namespace {

// Texts that providers answer ("12,50") take part in sums and comparisons as numbers.
std::optional<double> AsNumber(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString) {
        // Qt decides whether a value that is not a text converts: a date gives no number, while
        // the bool of a comparison gives 1 or 0.
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }
    const QString text = value.toString().trimmed();
    bool ok = false;
    // The printing locale is tried first, so with a decimal comma "12,50" becomes 12.5; a text it
    // rejects is read again with a decimal point.
    double number = PrintLocale().toDouble(text, &ok);
    if (!ok)
        number = text.toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// Operands never make arithmetic fail: a missing value or a text that is no number counts as 0, so
// "abc" + 5 gives 5, and + does not join texts.
double Number(const QVariant &value)
{
    return AsNumber(value).value_or(0);
}

struct Token {
    enum Type { End, Number, Text, Name, Symbol };
    Type type = End;
    QString text;
};

class Lexer {
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    QList<Token> Tokens()
    {
        QList<Token> tokens;
        for (Token token = Next(); token.type != Token::End; token = Next())
            tokens.append(token);
        // The closing End token lets the parser look at its current token without a bounds check,
        // since no rule moves past End without throwing.
        tokens.append(Token{});
        return tokens;
    }

private:
    Token Next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        if (m_pos >= m_text.size())
            return {};
        const QChar c = m_text[m_pos];
        if (c.isDigit())
            return Take(Token::Number, [](QChar ch) { return ch.isDigit() || ch == u'.'; });
        // A name stops at a point, so pril3."PlanAll" becomes the name pril3, the symbol . and the
        // text PlanAll, which is the sequence Reference expects.
        if (c.isLetter() || c == u'_')
            return Take(Token::Name, [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; });
        if (c == u'"' || c == u'\'')
            return Quoted(c);
        // The pairs must be tried before single characters, or "<=" would arrive as "<" followed
        // by "=".
        for (const char *pair : {"<=", ">=", "<>"}) {
            if (QStringView(m_text).mid(m_pos).startsWith(QLatin1String(pair))) {
                m_pos += 2;
                return {Token::Symbol, QLatin1String(pair)};
            }
        }
        ++m_pos;
        return {Token::Symbol, QString(c)};
    }

    template <class Pred>
    Token Take(Token::Type type, Pred belongs)
    {
        const int start = m_pos;
        while (m_pos < m_text.size() && belongs(m_text[m_pos]))
            ++m_pos;
        return {type, m_text.mid(start, m_pos - start)};
    }

    // A quote is doubled inside the text.
    Token Quoted(QChar quote)
    {
        QString text;
        // Starts after the opening quote and drops one of two doubled quotes: "a""b" gives a"b. A
        // single quote ends the text with m_pos still on it, which tells a closed text from one
        // that ran to the end.
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            if (m_text[m_pos] == quote) {
                if (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != quote)
                    break;
                ++m_pos;
            }
            text += m_text[m_pos];
        }
        if (m_pos >= m_text.size())
            return {Token::Symbol, QString(quote)}; // an unclosed text is a syntax error
        ++m_pos;
        return {Token::Text, text};
    }

    // Held by reference, so the text must outlive the lexer.
    const QString &m_text;
    int m_pos = 0;
};

using Eval = std::function<QVariant()>;

// Builds the expression as closures, so that SUM can evaluate its argument once per row and IIF
// evaluates only the branch it takes.
class Parser {
public:
    Parser(const QString &expression, DatasetValues &values)
        : m_expression(expression), m_tokens(Lexer(expression).Tokens()), m_values(values)
    {
    }

    Eval Parse()
    {
        Eval eval = Comparison();
        Expect(Token::End, {});
        return eval;
    }

private:
    // The lowest level takes at most one comparison: in a < b < c the second < is left over, and
    // the caller's Expect throws. Parentheses are needed to compare a comparison.
    Eval Comparison()
    {
        Eval left = Additive();
        for (const char *op : {"=", "<>", "<", ">", "<=", ">="}) {
            if (Accept(QLatin1String(op)))
                return Compare(left, Additive(), QLatin1String(op));
        }
        return left;
    }

    static Eval Compare(Eval left, Eval right, const QString &op)
    {
        // Captures copies, because the closure runs after Compare has returned. Both sides are
        // compared as numbers only if both are numbers, so "10" > "9" holds; otherwise their texts
        // are compared, and two dates keep their order as ISO texts.
        return [=]() -> QVariant {
            const QVariant a = left(), b = right();
            const auto x = AsNumber(a), y = AsNumber(b);
            const int order = x && y ? (*x < *y ? -1 : *x > *y ? 1 : 0) : a.toString().compare(b.toString());
            if (op == u"=")
                return order == 0;
            if (op == u"<>")
                return order != 0;
            if (op == u"<")
                return order < 0;
            if (op == u">")
                return order > 0;
            return op == u"<=" ? order <= 0 : order >= 0;
        };
    }

    Eval Additive()
    {
        Eval eval = Term();
        for (;;) {
            // Each turn wraps the closure built so far as the left operand, which makes the
            // operators group from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
            if (Accept(QStringLiteral("+")))
                eval = [left = eval, right = Term()]() -> QVariant { return Number(left()) + Number(right()); };
            else if (Accept(QStringLiteral("-")))
                eval = [left = eval, right = Term()]() -> QVariant { return Number(left()) - Number(right()); };
            else
                return eval;
        }
    }

    Eval Term()
    {
        Eval eval = Unary();
        for (;;) {
            if (Accept(QStringLiteral("*")))
                eval = [left = eval, right = Unary()]() -> QVariant { return Number(left()) * Number(right()); };
            else if (Accept(QStringLiteral("/")))
                eval = [left = eval, right = Unary()]() -> QVariant { return Number(left()) / Number(right()); };
            else
                return eval;
        }
    }

    Eval Unary()
    {
        // Calls itself, so repeated signs work (--2 is 2), and a sign binds tighter than * and /.
        if (Accept(QStringLiteral("-")))
            return [operand = Unary()]() -> QVariant { return -Number(operand()); };
        return Primary();
    }

    Eval Primary()
    {
        const Token token = m_tokens[m_pos++];
        switch (token.type) {
        case Token::Number: {
            const double number = token.text.toDouble();
            return [number]() -> QVariant { return number; };
        }
        case Token::Text:
            return [text = token.text]() -> QVariant { return text; };
        case Token::Name:
            return Named(token.text);
        case Token::Symbol:
            if (token.text == u"(") {
                Eval inner = Comparison();
                Expect(Token::Symbol, QStringLiteral(")"));
                return inner;
            }
            // Here an operand is due, so < can only open a reference; a < that follows an operand
            // is taken by Comparison.
            if (token.text == u"<") {
                Eval reference = Reference(Expect(Token::Name, {}));
                Expect(Token::Symbol, QStringLiteral(">"));
                return reference;
            }
            break;
        case Token::End:
            break;
        }
        throw Error();
    }

    Eval Named(const QString &name)
    {
        if (Peek(QStringLiteral(".")))
            return Reference(name);
        if (Accept(QStringLiteral("(")))
            return Call(name);
        if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return []() -> QVariant { return QDate::currentDate(); };
        throw Error();
    }

    Eval Reference(const QString &dataset)
    {
        Expect(Token::Symbol, QStringLiteral("."));
        const QString variable = Expect(Token::Text, {});
        // Recorded while parsing, so that Call can tell which dataset its argument names.
        m_referenced.append(dataset);
        return [&values = m_values, dataset, variable] { return values.Value(dataset, variable); };
    }

    Eval Call(const QString &function)
    {
        // References from this index on belong to this call. In <a."x"> + SUM(<b."y">) the list
        // holds a when the call begins, so index 1 yields b and the sum runs over b, not a.
        const qsizetype firstReference = m_referenced.size();
        QList<Eval> arguments{Comparison()};
        while (Accept(QStringLiteral(",")))
            arguments.append(Comparison());
        Expect(Token::Symbol, QStringLiteral(")"));
        if (function.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0 && arguments.size() == 1)
            return Sum(arguments[0], m_referenced.value(firstReference));
        // All three arguments are parsed and must be valid, but only the condition and the chosen
        // branch are evaluated.
        if (function.compare(QLatin1String("IIF"), Qt::CaseInsensitive) == 0 && arguments.size() == 3)
            return [arguments]() { return arguments[0]().toBool() ? arguments[1]() : arguments[2](); };
        throw Error();
    }

    // The sum of the argument over the rows of the master band of the dataset it names.
    Eval Sum(Eval argument, const QString &dataset)
    {
        // The argument reads through the same DatasetValues, so moving the record changes what it
        // returns. The former record is put back afterwards because the rest of the expression
        // reads it too. A dataset without rows gives 0.
        return [&values = m_values, argument, dataset]() -> QVariant {
            const int current = values.Record(dataset);
            double total = 0;
            for (int row = 0; row < values.RowCount(dataset); ++row) {
                values.SetRecord(dataset, row);
                total += Number(argument());
            }
            values.SetRecord(dataset, current);
            return total;
        };
    }

    bool Peek(const QString &symbol) const
    {
        return m_tokens[m_pos].type == Token::Symbol && m_tokens[m_pos].text == symbol;
    }

    bool Accept(const QString &symbol)
    {
        if (!Peek(symbol))
            return false;
        ++m_pos;
        return true;
    }

    // The token's text; a symbol must also be the given one.
    QString Expect(Token::Type type, const QString &symbol)
    {
        const Token &token = m_tokens[m_pos];
        if (token.type != type || (type == Token::Symbol && token.text != symbol))
            throw Error();
        // End stays current, so m_pos remains within the token list.
        if (type != Token::End)
            ++m_pos;
        return token.text;
    }

    ReportError Error() const
    {
        return ReportError(QStringLiteral("Ошибка в выражении шаблона отчета: [%1]").arg(m_expression));
    }

    const QString &m_expression;
    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    DatasetValues &m_values;
    QStringList m_referenced; // datasets in the order the expression names them
};

QString FormattedNumber(double number, const QString &format)
{
    // Accepts a width but does not apply it: "%2.2f" captures only the precision 2 and the kind f,
    // so 12.5 prints as 12,50 with a decimal comma.
    static const QRegularExpression pattern(QStringLiteral("^%\\d*(?:\\.(\\d+))?([dfg])$"));
    const QRegularExpressionMatch match = pattern.match(format);
    if (!match.hasMatch())
        throw ReportError(QStringLiteral("Неизвестный формат числа в шаблоне отчета: %1").arg(format));
    const QString kind = match.captured(2);
    if (kind == u"d")
        return QString::number(qRound64(number));
    // Without a precision, f prints six decimals, as printf does.
    if (kind == u"f")
        return PrintLocale().toString(number, 'f', match.hasCaptured(1) ? match.captured(1).toInt() : 6);
    // The g kind prints the fewest digits that identify the number and no exponent, so 12.50 loses
    // its last zero.
    return PrintLocale().toString(number, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QLocale PrintLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QVariant EvaluateExpression(const QString &expression, DatasetValues &values)
{
    return Parser(expression, values).Parse()();
}

QString ValueText(const QVariant &value, const QString &format)
{
    if (!value.isValid())
        return {};
    // Dates are handled before the format is looked at, so a number format leaves them alone.
    if (value.typeId() == QMetaType::QDate)
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    // A numeric text is reformatted only when a format is given; without one it prints exactly as
    // the provider answered it.
    const std::optional<double> number = AsNumber(value);
    if (!format.isEmpty() && number)
        return FormattedNumber(*number, format);
    if (value.typeId() == QMetaType::Double)
        return FormattedNumber(value.toDouble(), QStringLiteral("%g"));
    return value.toString();
}
