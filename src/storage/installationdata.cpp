/*
 * Reads small text files that an installation may replace. Everything passes through
 * ReadInstallationList, which asks FolderHolding for each file separately, so one file can come
 * from the program folder and another from the installed data. Plain lists use the lines as they
 * are, while settingsFile splits them into keys and values for the region names and the centre.
 * Nothing is cached, so a changed file counts from the next call.
 */
#include "storage/installationdata.h"

#include "common/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString InstalledDataFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/zoriva"));
}

QString FolderHolding(const QString &folder, const QString &fileName)
{
    if (QFileInfo::exists(QDir(folder).filePath(fileName)))
        return folder;
    const QString installed = InstalledDataFolder();
    // When neither folder has the file the given one is returned; opening then fails there and the
    // reader answers an empty list.
    return QFileInfo::exists(QDir(installed).filePath(fileName)) ? QDir::cleanPath(installed) : folder;
}

QStringList ReadInstallationList(const QString &programFolder, const QString &fileName)
{
    QFile file(QDir(FolderHolding(programFolder, fileName)).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        QString trimmed = line.trimmed();
        // A byte order mark is not white space, so trimmed() keeps it. Left in, it would become
        // part of the first name or key, and "centre" would no longer match.
        if (trimmed.startsWith(QChar(0xFEFF)))
            trimmed.remove(0, 1);
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

QStringList Institutions(const QString &programFolder)
{
    return ReadInstallationList(programFolder, QStringLiteral("institutions.txt"));
}

QStringList ContractedHospitalChoices(const QString &programFolder)
{
    // The empty choice holds position 0, so the first hospital in sorted order is 1. Stored
    // positions depend on this order and on the empty entry.
    return QStringList{QString()}
           + SortedCaseInsensitive(ReadInstallationList(programFolder, QStringLiteral("hospitals.txt")));
}

namespace {

// Lines "key=value" of an installation file.
QHash<QString, QString> settingsFile(const QString &programFolder, const QString &fileName)
{
    QHash<QString, QString> values;
    for (const QString &line : ReadInstallationList(programFolder, fileName)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A position of -1 means no "=", and 0 an empty key; both are skipped. Only the first "="
        // splits, so "a=b=c" gives "a" → "b=c", and a repeated key keeps its last value. "#" marks
        // a comment only here; in the plain lists such a line is an entry.
        if (equals > 0 && !line.startsWith(QLatin1Char('#')))
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace

QHash<QString, QString> RegionNames(const QString &programFolder)
{
    return settingsFile(programFolder, QStringLiteral("region.txt"));
}

std::optional<CentreOrganisation> CentreOrganisationOf(const QString &programFolder)
{
    const QHash<QString, QString> settings = settingsFile(programFolder, QStringLiteral("installation.txt"));
    // A missing file or key gives an empty text, which differs from "1" just as "true" or "yes"
    // would.
    if (settings.value(QStringLiteral("centre")) != QLatin1String("1"))
        return std::nullopt;
    return CentreOrganisation{settings.value(QStringLiteral("centre_name")),
                              settings.value(QStringLiteral("centre_address"))};
}
