/*
 * Converts access keys between raw bytes and grouped hexadecimal text, and keeps them in two files
 * of a given folder, one for the server's own key and one for a key entered as text. Both files
 * share the same writing and reading helpers, and reading goes through the same parser as entered
 * text. A new server key is only returned; SaveServerKey() has to be called to keep it.
 */
#include "storage/remote/accesskey.h"

#include "storage/storageclient.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <array>

namespace {

constexpr int GroupDigits = 4;

QString accessKeyFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("access.key"));
}

// Written anew with the owner's permissions from the start, so the key is never readable by
// others, not even for a moment.
void writeKey(const QString &path, const QByteArray &key)
{
    // NewOnly refuses an existing file, and the permissions given to open() apply only to a file
    // it creates, so the old one has to go first.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(AccessKeyText(key).toLatin1() + '\n') < 0 || !file.flush())
        throw StorageError(QStringLiteral("Не удалось сохранить ключ доступа в файл %1").arg(path).toStdString());
}

QByteArray readKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("Не удалось прочитать ключ доступа из файла %1").arg(path).toStdString());
    // The parser's message speaks of the digits a key must have; here it is replaced by one naming
    // the damaged file.
    try {
        return ParseAccessKey(QString::fromLatin1(file.readAll()));
    } catch (const StorageError &) {
        throw StorageError(QStringLiteral("Файл ключа доступа %1 повреждён").arg(path).toStdString());
    }
}

} // namespace

QString AccessKeyText(const QByteArray &key)
{
    const QString digits = QString::fromLatin1(key.toHex());
    QStringList groups;
    // A key of 64 digits gives 16 groups joined by 15 dashes, 79 characters in all.
    for (qsizetype i = 0; i < digits.size(); i += GroupDigits)
        groups << digits.mid(i, GroupDigits);
    return groups.join(QLatin1Char('-'));
}

QByteArray ParseAccessKey(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[-\\s]"));
    static const QRegularExpression wholeKey(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Dashes and whitespace are dropped wherever they stand, so the line end that writeKey() adds
    // does no harm.
    const QString digits = QString(text).remove(separators);
    if (!wholeKey.match(digits).hasMatch())
        throw StorageError("Ключ доступа должен состоять из 64 шестнадцатеричных цифр");
    return QByteArray::fromHex(digits.toLatin1());
}

QString ServerKeyFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("server.key"));
}

ServerKey ReadOrMakeServerKey(const QString &folder)
{
    if (QFile::exists(ServerKeyFile(folder)))
        return {readKey(ServerKeyFile(folder)), false};
    // AccessKeyBytes has to be a multiple of 4: the division would otherwise round down and the
    // copy below read past the array.
    std::array<quint32, AccessKeyBytes / sizeof(quint32)> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return {QByteArray(reinterpret_cast<const char *>(words.data()), AccessKeyBytes), true};
}

void SaveServerKey(const QString &folder, const QByteArray &key)
{
    writeKey(ServerKeyFile(folder), key);
}

void StoreAccessKey(const QString &folder, const QString &text)
{
    // The text is parsed before writeKey() runs, so a malformed key throws while the old file is
    // still in place.
    writeKey(accessKeyFile(folder), ParseAccessKey(text));
}

QByteArray LoadAccessKey(const QString &folder)
{
    // A missing file gives an empty key; an unreadable or damaged one throws.
    return QFile::exists(accessKeyFile(folder)) ? readKey(accessKeyFile(folder)) : QByteArray();
}
