#pragma once
// The ZIP packages of the office formats (ODT, ODS, DOCX): a few XML entries in one archive.
#include <QByteArray>
#include <QList>
#include <QString>

struct PackageEntry {
    QString name;
    QByteArray bytes;
};

// Writes the entries in their order; an entry named "mimetype" is stored uncompressed, as
// OpenDocument wants its first entry. The package is written beside the target and takes its
// place only when whole; throws ReportError otherwise, an older file staying as it was.
void WriteZipPackage(const QString &path, const QList<PackageEntry> &entries);

// Every entry of a package held in memory, in its order; throws ReportError for bytes that are no
// ZIP archive.
QList<PackageEntry> ReadZipPackage(const QByteArray &package);
