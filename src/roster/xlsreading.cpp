// The child's side of reading an .xls file: freexl 1.0.6 can write outside its buffers on a damaged
// file, so it runs only in a copy of the executable started for that (xlssheet.cpp), which holds
// nothing else. The copy is told by its arguments before main() runs, and leaves with _exit(), so
// nothing of the program itself (Qt, the database) ever starts in it; it uses freexl and write(2)
// alone.
#include "roster/xlsframes.h"

#include <freexl.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

const char XlsReadingArgument[] = "--read-xls-cells";

namespace {

// The cells go out through one buffer; a write that fails ends the copy.
class FrameWriter {
public:
    void Byte(char value) { Put(&value, 1); }
    void Uint32(uint32_t value) { LittleEndian(value, 4); }
    void Uint16(uint16_t value) { LittleEndian(value, 2); }
    void Double(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        LittleEndian(bits, 8);
    }
    void Text(const char *text)
    {
        const size_t length = text ? std::strlen(text) : 0;
        Uint32(uint32_t(length));
        Put(text, length);
    }
    void Flush()
    {
        for (size_t at = 0; at < m_used;) {
            const ssize_t written = ::write(STDOUT_FILENO, m_buffer + at, m_used - at);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                _exit(3);
            at += size_t(written);
        }
        m_used = 0;
    }

private:
    void LittleEndian(uint64_t value, int bytes)
    {
        char out[8];
        for (int at = 0; at < bytes; ++at)
            out[at] = char((value >> (8 * at)) & 0xFF);
        Put(out, size_t(bytes));
    }
    void Put(const char *data, size_t size)
    {
        while (size > 0) {
            if (m_used == sizeof m_buffer)
                Flush();
            const size_t part = size < sizeof m_buffer - m_used ? size : sizeof m_buffer - m_used;
            std::memcpy(m_buffer + m_used, data, part);
            m_used += part;
            data += part;
            size -= part;
        }
    }

    char m_buffer[64 * 1024];
    size_t m_used = 0;
};

void WriteValue(FrameWriter &out, const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        out.Byte(xlsframes::Number);
        out.Double(value.value.int_value);
        return;
    case FREEXL_CELL_DOUBLE:
        out.Byte(xlsframes::Number);
        out.Double(value.value.double_value);
        return;
    case FREEXL_CELL_DATE:
        out.Byte(xlsframes::Date);
        break;
    case FREEXL_CELL_DATETIME:
        out.Byte(xlsframes::DateTime);
        break;
    default: // FREEXL_CELL_TEXT, FREEXL_CELL_SST_TEXT, FREEXL_CELL_TIME
        out.Byte(xlsframes::Text);
        break;
    }
    out.Text(value.value.text_value);
}

// The first sheet's cells; freexl's error code when it cannot read them.
int WriteCells(const void *workbook, FrameWriter &out)
{
    int result = freexl_select_active_worksheet(workbook, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(workbook, &rows, &columns);
    uint32_t sent = 0;
    for (unsigned int row = 0; result == FREEXL_OK && row < rows; ++row)
        for (unsigned short column = 0; result == FREEXL_OK && column < columns; ++column) {
            FreeXL_CellValue value;
            result = freexl_get_cell_value(workbook, row, column, &value);
            if (result != FREEXL_OK || value.type == FREEXL_CELL_NULL)
                continue;
            out.Byte(xlsframes::Cell);
            out.Uint32(row);
            out.Uint16(column);
            WriteValue(out, value);
            ++sent;
        }
    if (result == FREEXL_OK) {
        out.Byte(xlsframes::End);
        out.Uint32(sent);
    }
    return result;
}

[[noreturn]] void ReadXlsCells()
{
    static FrameWriter out; // 64 KiB, better not on the stack freexl may overrun
    const void *workbook = nullptr;
    int result = freexl_open("/proc/self/fd/0", &workbook);
    if (result == FREEXL_OK)
        result = WriteCells(workbook, out);
    if (workbook)
        freexl_close(workbook);
    if (result != FREEXL_OK) {
        out.Byte(xlsframes::Failed);
        out.Uint32(uint32_t(result));
    }
    out.Flush();
    _exit(0);
}

// glibc calls the functions of .init_array with the program's arguments, before main().
void ReadXlsCellsWhenAsked(int argc, char **argv, char **)
{
    if (argc == 2 && std::strcmp(argv[1], XlsReadingArgument) == 0)
        ReadXlsCells();
}

__attribute__((section(".init_array"), used)) void (*ReadXlsCellsAtStart)(int, char **,
                                                                          char **) = ReadXlsCellsWhenAsked;

} // namespace
