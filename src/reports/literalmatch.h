#pragma once
// Which of a column's literals a cell's text equals as SYSTEMNOCASE compares them, for counters
// that read the rows and count them in the program instead of asking one condition per literal.
#include "storage/collations.h"
#include "storage/resulttable.h"

#include <QByteArray>
#include <QList>
#include <utility>
#include <vector>

// 1 + the literal's index, 0 for none and for NULL. A column holds a handful of distinct texts, so
// each is compared once and its answer found again by its bytes.
class LiteralMatch {
public:
    explicit LiteralMatch(QList<QByteArray> literals) : m_literals(std::move(literals)) {}

    int Of(const ResultTable &rows, int row, int column)
    {
        if (rows.IsNull(row, column))
            return 0;
        const QByteArrayView text = rows.GetUtf8(row, column);
        for (const auto &[seen, answer] : m_seen)
            if (seen == text)
                return answer;
        const int answer = compare(text);
        if (m_seen.size() < MaxRemembered)
            m_seen.emplace_back(text.toByteArray(), answer);
        return answer;
    }

private:
    static constexpr size_t MaxRemembered = 32;

    int compare(QByteArrayView text) const
    {
        for (int i = 0; i < m_literals.size(); ++i)
            if (CompareNoCase(text.data(), int(text.size()), m_literals[i].constData(), int(m_literals[i].size())) == 0)
                return i + 1;
        return 0;
    }

    QList<QByteArray> m_literals;
    std::vector<std::pair<QByteArray, int>> m_seen;
};
