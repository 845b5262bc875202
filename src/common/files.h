#pragma once
// Files the user keeps, each written whole or not at all, and the single-file ZIP archives of the
// backup and of the database unload.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
struct lxw_workbook;

// A file the user keeps, written under a temporary name beside it and put in its place only when
// whole: until Commit, and whatever fails, a file of the target's name stays as it was, and the
// temporary file goes with this object unless committed. The temporary file is held as in use
// (an advisory lock) for as long as this object has it, so that RemoveStaleReplacements in
// another process leaves it alone.
class FileReplacement {
public:
    explicit FileReplacement(const QString &target);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // The empty temporary file to write; empty when none could be made in the target's folder.
    const QString &TemporaryPath() const { return m_temporary; }
    // Holds the file now under the temporary name as in use: a library that writes a file by name
    // may have put a file of its own there in place of the one reserved.
    void HoldAgain();
    // Puts the temporary file in the target's place; false when that failed.
    bool Commit();

private:
    void Release();

    QString m_target;
    QString m_temporary;
    int m_hold = -1; // a descriptor of the temporary file, locked while this object has it
};

// A file the user keeps, written through a device: the device is the temporary file of a
// FileReplacement, open for writing, and it takes the target's place only when every write, the
// flush and the close succeeded.
class ReplacementFile {
public:
    explicit ReplacementFile(const QString &target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Not open when no temporary file could be made in the target's folder.
    QIODevice &Device();
    // Flushes and closes the device and puts the file in the target's place; false when any write,
    // the flush, the close or the rename failed, an older target then staying as it was.
    bool Commit();
    // Why the file could not be written, in Russian: no folder to take it, or WriteFailureReason
    // with the system's words for the device's first failure.
    QString FailureReason() const;

private:
    class CheckedFile;

    QString m_target;
    FileReplacement m_replacement;
    std::unique_ptr<CheckedFile> m_file;
};

// "Не удалось записать файл <target>: <reason>. Прежний файл с этим именем, если он был, не изменен".
QString FileNotWrittenText(const QString &target, const QString &reason);
// Why a file could not be written, as far as the program can tell: no room or no access, the
// system's or the library's words as the detail where there are any.
QString WriteFailureReason(const QString &detail = {});

// Some libraries write a file by its name and tell of a failed write (a full disk) only by text
// on the console. `write` makes the file at the path it is given, inside a folder of its own in
// the system's temporary folder; its result is then copied into the target's place through a
// ReplacementFile made before `write` runs, so that a folder that cannot take the file fails
// first. Answers false when the copy or the temporary folder failed; what `write` throws passes.
bool WriteAside(const QString &target, const std::function<void(const QString &file)> &write);

// Writes the target as an Excel workbook: `fill` adds the sheets to the workbook libxlsxwriter
// opens, checking each call with CheckXlsx; the workbook is written aside (WriteAside) and put in
// the target's place. Throws XlsxError with the library's reason; answers false when the workbook
// could not be put in place.
bool WriteXlsxWorkbook(const QString &target, const std::function<void(lxw_workbook *)> &fill);

// Removes the temporary files that FileReplacements of an earlier run left in the folder (a
// process killed half-way), for the targets whose file names match one of the wildcards: only
// files of the temporary name pattern, made before this process started, and held by no one.
void RemoveStaleReplacements(const QString &folder, const QStringList &targetNames);

// Writes the archive holding the source as its only entry, named after the source without its
// folder, with the source's modification time; deflated at level 9, or stored when shorter than 64
// bytes. Answers whether the archive is whole: read back, its one entry holds as many bytes as
// the source and matches its checksum. Only a whole archive replaces a file of that name; on
// failure (a source that cannot be read, a full disk) an older file stays as it was.
bool ZipSingleFile(const QString &archive, const QString &source);

// Extracts the archive's first entry, whatever its name, into the target, replacing it. An entry
// larger than 2 GiB, or compressed more than 200 to 1, is refused as a ZIP bomb. On failure
// answers false and leaves an existing target as it was and no partial file behind.
bool UnzipFirstEntry(const QString &archive, const QString &target);

// The size in bytes of a file that can be opened for reading, -1 otherwise.
qint64 FileSizeOf(const QString &fileName);
