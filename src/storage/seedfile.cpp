/*
 * Reads a seed file into lines and cuts a line into fields. ReadSeedFileLines decodes the bytes as
 * a whole before splitting them, because in UTF-16 a line break is more than one byte.
 * SplitSeedLine then sees one line at a time, so a quoted stretch cannot run on into the next
 * line.
 */
#include "storage/seedfile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The code page of the region's installations, where the seed files are edited.
constexpr char LegacyEncoding[] = "windows-1251";

qsizetype skipBlanks(const QString &line, qsizetype pos)
{
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    return pos;
}

// The position of the ";" that ends the field starting at pos, or the line's length.
qsizetype fieldEnd(const QString &line, qsizetype pos)
{
    QChar openQuote; // null outside a quoted stretch
    // A quote that is never closed keeps the rest of the line in one field.
    for (; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (!openQuote.isNull()) {
            if (c == openQuote)
                openQuote = QChar();
        } else if (c == u';') {
            break;
        } else if (c == u'\'' || c == u'"') {
            openQuote = c;
        }
    }
    return pos;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Checked after the read as well as the open, so a read that breaks off is refused instead of
    // passing for a shorter file.
    if (file.error() != QFileDevice::NoError)
        throw SeedFileError(QStringLiteral("Не удалось открыть файл %1").arg(path));
    return bytes;
}

QString decode(const QByteArray &bytes)
{
    const auto marked = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder = marked ? QStringDecoder(*marked) : QStringDecoder(LegacyEncoding);
    return decoder(bytes); // drops the byte-order mark
}

} // namespace

SeedFileError::SeedFileError(const QString &message) : std::runtime_error(message.toStdString()) {}

QStringList SplitSeedLine(const QString &line)
{
    QStringList fields;
    qsizetype pos = 0;
    while (pos < line.size()) {
        const qsizetype start = skipBlanks(line, pos);
        const qsizetype end = fieldEnd(line, start);
        if (end > start)
            fields.append(line.mid(start, end - start));
        // Steps over the ";": for "A;;B" pos goes 0, 2, 3, 5, and the empty stretch at 2 adds
        // nothing.
        pos = end + 1;
    }
    return fields;
}

QStringList ReadSeedFileLines(const QString &path)
{
    QStringList lines = decode(readBytes(path)).split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // split returns at least one element even for an empty file, so last() is valid and such a
    // file yields no lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
