#pragma once
// What a merge at the centre would take from the import folder, and why it leaves the rest out:
// judged before the user is asked, so that the question names both.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class FileReplacement;

inline const QString NothingToMergeText = QStringLiteral("Файлов для объединения не найдено");

// One file of the import folder as the merge judges it.
struct JudgedUnload {
    QString file; // the database read: the unload itself, or the copy its archive is extracted to
    QString shownName; // the file that was sent, "<name>.db3" or "<name>.zip"
    QString logName; // its name without folder and extension, as log.txt names it
    QDateTime time; // the modification time of the file that was sent
    QList<int> mo; // as UnloadCheck
    QStringList moNames;
    QString refusal; // why it is left out; empty when it is merged
    // The extracted copy until it is put beside the archive under the archive's name.
    std::shared_ptr<FileReplacement> extraction;
    QString extractionTarget;
};

class MergePlan {
public:
    // Judges every "*.zip" and "*.db3" file directly in the import folder. An archive is extracted
    // to a temporary file beside its target and read there; nothing of the folder changes before
    // PlaceExtractions. Throws ConversionError for an unload whose version is not a number.
    MergePlan(const QString &importFolder, const QString &databaseFile);

    // The files to merge, in the order of the listing.
    QStringList MergedFiles() const;
    int MergedCount() const;
    int LeftOutCount() const;

    // The question before the merge, first line "Объеденить базы?"; each list names at most
    // `listedFiles` files, then how many more.
    QString Question(int listedFiles) const;
    // "<file> — <reason>" for each file left out, shortened as in the question.
    QStringList LeftOutLines(int listedFiles) const;
    // The line of each file judged, in the order judged: the acceptance message, for a file left
    // out followed by its reason.
    QStringList LogLines() const;

    // Puts the extracted copy of each archive to merge beside it as "<archive name>.db3", in place
    // of an older file of that name; the merge reads it from there.
    void PlaceExtractions();

private:
    void judgeArchives(const QString &importFolder, const QString &databaseFile, QStringList &decidedNames);
    void leaveOutRepeatedMO();

    QList<JudgedUnload> m_unloads; // in the order judged
};

// The first `listed` lines, then "и ещё N" for the rest.
QStringList Shortened(const QStringList &lines, int listed);
