// The parent's side: the copy's answer is taken as untrusted input, read as it arrives and checked
// frame by frame before any of it becomes a cell.
#include "roster/xlssheet.h"
#include "roster/listlimits.h"
#include "roster/owncopy.h"
#include "roster/sheetcells.h"
#include "roster/xlsframes.h"

#include <QTime>

#include <cstring>
#include <optional>

namespace {

// Far more than freexl needs for the largest file the limits let through.
constexpr CopyLimits ReadingLimits{2048 * MiB, 30, 60, MaxTextBytes + 256 * MiB};

[[noreturn]] void Refuse(const QString &detail)
{
    throw ListRefusal(QStringLiteral("файл .xls повреждён или не читается (%1)").arg(detail).toStdString());
}

// freexl gives a date as "YYYY-MM-DD", a date and time as "YYYY-MM-DD HH:MM:SS".
std::optional<double> SerialDay(const QString &value)
{
    const QDate date = QDate::fromString(value.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(value.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    return DateCell(date, time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0).number;
}

// The frames as they come in, whatever the pieces they arrive in.
class FrameReader {
public:
    explicit FrameReader(SheetRows &rows) : m_rows(rows) {}

    void Add(const char *data, qint64 size)
    {
        m_pending.append(data, qsizetype(size));
        qsizetype used = 0;
        while (const qsizetype frame = NextFrame(used))
            used += frame;
        m_pending.remove(0, used);
    }

    // Throws unless the whole sheet came, and nothing after it.
    void Finish() const
    {
        if (m_failure)
            Refuse(QStringLiteral("freexl: код ошибки %1").arg(*m_failure));
        if (!m_ended || !m_pending.isEmpty())
            Refuse(QStringLiteral("ответ чтения оборван"));
    }

private:
    // The length of the frame at `at` once it is whole, after taking it in; 0 while it is not.
    qsizetype NextFrame(qsizetype at)
    {
        Cursor cursor{m_pending, at};
        if (!cursor.Has(1))
            return 0;
        if (m_ended || m_failure)
            Refuse(QStringLiteral("данные после конца листа"));
        switch (cursor.Byte()) {
        case xlsframes::End:
            if (!cursor.Has(4))
                return 0;
            if (cursor.Uint32() != m_cells)
                Refuse(QStringLiteral("число ячеек не сходится"));
            m_ended = true;
            break;
        case xlsframes::Failed:
            if (!cursor.Has(4))
                return 0;
            m_failure = int32_t(cursor.Uint32());
            break;
        case xlsframes::Cell:
            if (!TakeCell(cursor))
                return 0;
            break;
        default:
            Refuse(QStringLiteral("неизвестный кадр ответа"));
        }
        return cursor.at - at;
    }

    struct Cursor {
        const QByteArray &bytes;
        qsizetype at;
        bool Has(qint64 count) const { return bytes.size() - at >= count; }
        char Byte() { return bytes[at++]; }
        uint64_t LittleEndian(int count)
        {
            uint64_t value = 0;
            for (int shift = 0; shift < count; ++shift)
                value |= uint64_t(uchar(bytes[at++])) << (8 * shift);
            return value;
        }
        uint32_t Uint32() { return uint32_t(LittleEndian(4)); }
        std::string_view Text(uint32_t length)
        {
            const std::string_view text(bytes.constData() + at, length);
            at += length;
            return text;
        }
    };

    bool TakeCell(Cursor &cursor)
    {
        if (!cursor.Has(4 + 2 + 1))
            return false;
        const uint32_t row = cursor.Uint32();
        const auto column = uint16_t(cursor.LittleEndian(2));
        const char kind = cursor.Byte();
        if (kind == xlsframes::Number) {
            if (!cursor.Has(8))
                return false;
            const uint64_t bits = cursor.LittleEndian(8);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            Place(row, column);
            m_rows.addNumber(column, value);
            return true;
        }
        if (kind != xlsframes::Date && kind != xlsframes::DateTime && kind != xlsframes::Text)
            Refuse(QStringLiteral("неизвестный вид ячейки"));
        if (!cursor.Has(4))
            return false;
        const uint32_t length = cursor.Uint32();
        if (length > MaxTextBytes)
            CheckTextSize(length);
        if (!cursor.Has(length))
            return false;
        const std::string_view text = cursor.Text(length);
        Place(row, column);
        const std::optional<double> day =
            kind == xlsframes::Text ? std::nullopt : SerialDay(QString::fromUtf8(text.data(), qsizetype(length)));
        if (day)
            m_rows.addDate(column, *day);
        else
            m_rows.addText(column, text);
        return true;
    }

    // Cells come row after row, each row's in the order of its columns.
    void Place(uint32_t row, uint16_t column)
    {
        const bool first = m_cells == 0;
        if (!first && (row < m_row || (row == m_row && column <= m_column)))
            Refuse(QStringLiteral("ячейки не по порядку"));
        CheckRowCount(qint64(row) + 1);
        while (m_rows.size() <= qsizetype(row))
            m_rows.startRow();
        m_row = row;
        m_column = column;
        ++m_cells;
    }

    SheetRows &m_rows;
    QByteArray m_pending;
    uint32_t m_cells = 0;
    uint32_t m_row = 0;
    uint16_t m_column = 0;
    bool m_ended = false;
    std::optional<int> m_failure;
};

} // namespace

SheetTable ReadXlsSheet(int descriptor)
{
    SheetTable table;
    FrameReader frames(table.rows);
    try {
        RunOwnCopy(XlsReadingArgument, descriptor, ReadingLimits,
                   [&](const char *data, qint64 size) { frames.Add(data, size); });
    } catch (const OwnCopyFailure &failure) {
        Refuse(QString::fromUtf8(failure.what()));
    }
    frames.Finish();
    return table;
}
