#pragma once
// The single-file ZIP archives of the backup and of the database unload.
#include <QString>

// Writes the archive anew (replacing a file of that name) holding the source as its only entry,
// named after the source without its folder, with the source's modification time; deflated at
// level 9, or stored when shorter than 64 bytes. A source that cannot be opened adds no entry,
// and an archive without entries is not kept on disk. Answers whether the source is larger than
// 250000 bytes (the unload's test of a database worth sending), whether the archive was written
// or not.
bool ZipSingleFile(const QString &archive, const QString &source);

// Extracts the archive's first entry, whatever its name, into the target, replacing it. An entry
// larger than 2 GiB, or compressed more than 200 to 1, is refused as a ZIP bomb. On failure
// answers false and leaves an existing target as it was and no partial file behind.
bool UnzipFirstEntry(const QString &archive, const QString &target);

// The size in bytes of a file that can be opened for reading, -1 otherwise.
qint64 FileSizeOf(const QString &fileName);
