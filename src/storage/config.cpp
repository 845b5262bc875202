/*
 * Turns the connection settings into a small XML document and back. LoadConfig gathers the
 * children of the first "connection" element into a hash before converting any, so their order in
 * the file does not matter. SaveConfig builds the document in memory and only then touches the
 * disk. The chosen position travels as a separate argument because ConnectionSettings has no field
 * for it.
 */
#include "storage/config.h"

#include "storage/storageclient.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

int integerOr(const QString &text, int fallback, int highest)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text that is no number, including the empty text of a missing child, leaves ok false. The
    // upper bound keeps the later enum casts on named values: with highest 2, "3" gives the
    // fallback.
    return ok && value >= 0 && value <= highest ? value : fallback;
}

// Reads the children of the element the reader stands on, as name → text.
QHash<QString, QString> childTexts(QXmlStreamReader &xml)
{
    QHash<QString, QString> texts;
    // readElementText moves past each child's end tag, so the loop stops at the parent's end. Of
    // two children with the same name the later one wins.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        texts.insert(name, xml.readElementText(QXmlStreamReader::SkipChildElements));
    }
    return texts;
}

} // namespace

ConnectionSettings LoadConfig(const QString &path)
{
    ConnectionSettings settings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement()) // the root, whatever its name
        return settings;
    QHash<QString, QString> values;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("connection")) {
            values = childTexts(xml);
            break;
        }
        // Without this the next readNextStartElement would descend into the foreign element's
        // children.
        xml.skipCurrentElement();
    }
    // Checked before the first assignment, so values gathered ahead of an error are dropped and
    // the defaults returned.
    if (xml.hasError())
        return settings; // a damaged file counts as no file
    settings.type = ConnectionType(integerOr(values.value(QStringLiteral("ConnectionType")), 0, 2));
    settings.mode = ConnectionMode(integerOr(values.value(QStringLiteral("ConnectionMode")), 0, 2));
    settings.server = values.value(QStringLiteral("ConnectionString"));
    return settings;
}

void SaveConfig(const QString &path, const ConnectionSettings &settings, int selectedMO)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab per level
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("config"));
    xml.writeStartElement(QStringLiteral("connection"));
    xml.writeTextElement(QStringLiteral("ConnectionType"), QString::number(int(settings.type)));
    xml.writeTextElement(QStringLiteral("ConnectionMode"), QString::number(int(settings.mode)));
    xml.writeTextElement(QStringLiteral("ConnectionString"), settings.server);
    xml.writeTextElement(QStringLiteral("SelectedMO"), QString::number(selectedMO));
    // Also closes the two elements still open, "connection" and "config".
    xml.writeEndDocument();
    // The writer ends lines with "\n" alone, and the file below is opened without text mode, which
    // could otherwise add a second "\r".
    text.replace("\n", "\r\n");

    QSaveFile file(path); // the old file stays whole until the new one is complete
    // The order matters: commit replaces the old file and is reached only after a full write.
    // Without it QSaveFile discards the new content.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw StorageError(QStringLiteral("Не удалось записать файл %1").arg(path).toStdString());
}
