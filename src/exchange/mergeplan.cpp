#include "exchange/mergeplan.h"

#include "common/files.h"
#include "exchange/unloadcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <filesystem>

namespace {

constexpr QDir::SortFlags ListingOrder = QDir::Name | QDir::IgnoreCase;

const QString QuestionText = QStringLiteral("Объеденить базы?");
const QString WorkingDatabaseText = QStringLiteral("это рабочая база программы");
const QString OverWorkingDatabaseText = QStringLiteral("его распаковка заменила бы рабочую базу программы");
const QString DamagedArchiveText = QStringLiteral("повреждённый архив");
const QString NoExtractionText = QStringLiteral("не удалось распаковать архив: в папку нельзя записать файл");

QString refusalText(const UnloadCheck &check)
{
    switch (check.refusal) {
    case UnloadRefusal::None:
        return {};
    case UnloadRefusal::OldVersion:
        return QStringLiteral("старая версия программы");
    case UnloadRefusal::NoVersion:
        return QStringLiteral("не указана версия программы");
    case UnloadRefusal::NotProgramDatabase:
        return QStringLiteral("не база программы");
    case UnloadRefusal::DamagedDatabase:
        return QStringLiteral("повреждённая база");
    case UnloadRefusal::WrongValue:
        return check.wrongValue;
    }
    return {};
}

// The same file as the working database, through a link or under another name.
bool isWorkingDatabase(const QFileInfo &file, const QString &databaseFile)
{
    std::error_code error;
    return std::filesystem::equivalent(file.filesystemAbsoluteFilePath(),
                                       QFileInfo(databaseFile).filesystemAbsoluteFilePath(), error);
}

JudgedUnload sent(const QFileInfo &file, const QString &refusal = {})
{
    return {file.absoluteFilePath(),
            file.fileName(),
            file.completeBaseName(),
            file.lastModified(),
            {},
            {},
            refusal,
            {},
            {}};
}

void readUnload(JudgedUnload &unload)
{
    const UnloadCheck check = CheckUnload(unload.file);
    unload.refusal = refusalText(check);
    unload.mo = check.mo;
    unload.moNames = check.moNames;
}

// The archive's first entry extracted to a temporary file beside `target` and read there. The copy
// carries the archive's time, so that the next merge knows it for this archive's own copy.
JudgedUnload extracted(const QFileInfo &archive, const QString &target)
{
    JudgedUnload unload = sent(archive);
    auto extraction = std::make_shared<FileReplacement>(target);
    const QString copy = extraction->TemporaryPath();
    if (copy.isEmpty()) {
        unload.refusal = NoExtractionText;
        return unload;
    }
    if (!UnzipFirstEntry(archive.absoluteFilePath(), copy)) {
        unload.refusal = DamagedArchiveText;
        return unload;
    }
    // Without its time the copy only passes for a newer unload of the same rows next time.
    QFile written(copy);
    if (written.open(QIODevice::ReadWrite))
        written.setFileTime(unload.time, QFileDevice::FileModificationTime);
    written.close();
    unload.file = copy;
    unload.extraction = extraction;
    unload.extractionTarget = target;
    readUnload(unload);
    return unload;
}

QString moName(const JudgedUnload &unload, qsizetype index)
{
    const QString name = unload.moNames.value(index);
    return QStringLiteral("«%1»").arg(name.isEmpty() ? QStringLiteral("№%1").arg(unload.mo[index]) : name);
}

QString moList(const JudgedUnload &unload)
{
    if (unload.mo.isEmpty())
        return QStringLiteral("МО не указано");
    QStringList names;
    for (qsizetype i = 0; i < unload.mo.size(); ++i)
        names << moName(unload, i);
    return QStringLiteral("МО ") + names.join(QStringLiteral(", "));
}

// The name a ".db3" listing gives the unload: its own, or the one its archive is extracted to.
QString listedName(const JudgedUnload &unload)
{
    return unload.logName + QStringLiteral(".db3");
}

} // namespace

MergePlan::MergePlan(const QString &importFolder, const QString &databaseFile)
{
    const QDir import(importFolder);
    QStringList decidedNames; // the ".db3" files judged with their archives
    judgeArchives(importFolder, databaseFile, decidedNames);
    for (const QFileInfo &file : import.entryInfoList({QStringLiteral("*.db3")}, QDir::Files, ListingOrder)) {
        if (decidedNames.contains(file.fileName()))
            continue;
        JudgedUnload unload = sent(file);
        if (isWorkingDatabase(file, databaseFile))
            unload.refusal = WorkingDatabaseText;
        else
            readUnload(unload);
        m_unloads << unload;
    }
    // The unloads are merged in the order of their ".db3" names, extracted ones among them.
    std::stable_sort(m_unloads.begin(), m_unloads.end(), [](const JudgedUnload &a, const JudgedUnload &b) {
        return QString::compare(listedName(a), listedName(b), Qt::CaseInsensitive) < 0;
    });
    leaveOutRepeatedMO();
}

// An archive and an unload of one name stand for one unload: the newer of the two is merged. Each
// is timed by its own modification time, the time it came into the folder as the МО sent it; the
// time ZIP keeps for the archive's entry is not used, being kept to two seconds and without a
// time zone. An unload as old as the archive is the copy an earlier merge extracted from it.
void MergePlan::judgeArchives(const QString &importFolder, const QString &databaseFile, QStringList &decidedNames)
{
    const QDir import(importFolder);
    for (const QFileInfo &archive : import.entryInfoList({QStringLiteral("*.zip")}, QDir::Files, ListingOrder)) {
        const QFileInfo target(import.filePath(archive.completeBaseName() + QStringLiteral(".db3")));
        if (isWorkingDatabase(target, databaseFile)) {
            decidedNames << target.fileName();
            m_unloads << sent(archive, OverWorkingDatabaseText);
            continue;
        }
        const bool hasUnload = target.exists();
        if (hasUnload && target.lastModified() > archive.lastModified()) {
            m_unloads << sent(archive, QStringLiteral("устаревший архив: файл %1 новее").arg(target.fileName()));
            continue;
        }
        decidedNames << target.fileName();
        m_unloads << extracted(archive, target.absoluteFilePath());
        if (hasUnload && target.lastModified() < archive.lastModified())
            m_unloads << sent(target, QStringLiteral("устаревшая выгрузка: архив %1 новее").arg(archive.fileName()));
    }
}

// Two unloads that hold one МО would count its students and general data twice: the newest is
// merged, and of two as old as each other the one listed first.
void MergePlan::leaveOutRepeatedMO()
{
    QList<qsizetype> merged;
    for (qsizetype i = 0; i < m_unloads.size(); ++i)
        if (m_unloads[i].refusal.isEmpty())
            merged << i;
    std::stable_sort(merged.begin(), merged.end(),
                     [this](qsizetype a, qsizetype b) { return m_unloads[a].time > m_unloads[b].time; });
    QHash<int, qsizetype> mergedFor; // МО → the unload merged for it
    for (const qsizetype i : std::as_const(merged)) {
        JudgedUnload &unload = m_unloads[i];
        const auto repeated =
            std::find_if(unload.mo.cbegin(), unload.mo.cend(), [&mergedFor](int mo) { return mergedFor.contains(mo); });
        if (repeated == unload.mo.cend()) {
            for (const int mo : std::as_const(unload.mo))
                mergedFor.insert(mo, i);
            continue;
        }
        const JudgedUnload &kept = m_unloads[mergedFor.value(*repeated)];
        unload.refusal =
            QStringLiteral("повтор МО %1: принят %2 файл %3")
                .arg(moName(unload, repeated - unload.mo.cbegin()),
                     kept.time == unload.time ? QStringLiteral("такой же по времени") : QStringLiteral("более новый"),
                     kept.shownName);
    }
}

QStringList MergePlan::MergedFiles() const
{
    QStringList files;
    for (const JudgedUnload &unload : m_unloads)
        if (unload.refusal.isEmpty())
            files << unload.file;
    return files;
}

int MergePlan::MergedCount() const
{
    return int(MergedFiles().size());
}

int MergePlan::LeftOutCount() const
{
    return int(m_unloads.size()) - MergedCount();
}

QString MergePlan::Question(int listedFiles) const
{
    QStringList merged;
    for (const JudgedUnload &unload : m_unloads)
        if (unload.refusal.isEmpty())
            merged << unload.shownName + QStringLiteral(" — ") + moList(unload);
    QStringList text{QuestionText, QString()};
    if (merged.isEmpty())
        text << NothingToMergeText;
    else
        text << QStringLiteral("Будут объединены файлы (%1):").arg(merged.size()) << Shortened(merged, listedFiles);
    if (LeftOutCount() > 0)
        text << QString() << QStringLiteral("Не будут объединены (%1):").arg(LeftOutCount())
             << LeftOutLines(listedFiles);
    return text.join(QLatin1Char('\n'));
}

QStringList MergePlan::LeftOutLines(int listedFiles) const
{
    QStringList lines;
    for (const JudgedUnload &unload : m_unloads)
        if (!unload.refusal.isEmpty())
            lines << unload.shownName + QStringLiteral(" — ") + unload.refusal;
    return Shortened(lines, listedFiles);
}

QStringList MergePlan::LogLines() const
{
    QStringList lines;
    for (const JudgedUnload &unload : m_unloads)
        lines << QStringLiteral("Выгрузка от ") + unload.logName
                     + (unload.refusal.isEmpty() ? QStringLiteral(" принята.")
                                                 : QStringLiteral(" не принята. — ") + unload.refusal);
    return lines;
}

void MergePlan::PlaceExtractions()
{
    // A copy that cannot be put in place is still read from where it was extracted.
    for (JudgedUnload &unload : m_unloads)
        if (unload.extraction && unload.refusal.isEmpty() && unload.extraction->Commit())
            unload.file = unload.extractionTarget;
}

QStringList Shortened(const QStringList &lines, int listed)
{
    if (lines.size() <= listed)
        return lines;
    return lines.mid(0, listed) << QStringLiteral("и ещё %1").arg(lines.size() - listed);
}
