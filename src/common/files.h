#pragma once
// The single-file ZIP archives of the backup and of the database unload.
#include <QString>

// A file the user keeps, written under a temporary name beside it and put in its place only when
// whole: until Commit, and whatever fails, a file of the target's name stays as it was, and the
// temporary file goes with this object unless committed.
class FileReplacement {
public:
    explicit FileReplacement(const QString &target);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // The empty temporary file to write; empty when none could be made in the target's folder.
    const QString &TemporaryPath() const { return m_temporary; }
    // Puts the temporary file in the target's place; false when that failed.
    bool Commit();

private:
    QString m_target;
    QString m_temporary;
};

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
