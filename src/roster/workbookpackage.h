#pragma once
// The parts of an .xlsx or .ods package, unpacked as they are read and never beyond the list
// limits. liborcus allocates whatever size an archive claims for a part before it unpacks it, so it
// is given an archive of the program's own making instead: the XML parts as they really unpacked,
// stored without compression under their true sizes.
#include <QByteArray>
#include <QString>

#include <memory>
#include <zip.h>

// One part, unpacked piece by piece as it is read: never more than the archive says it holds,
// nor than the part limit.
class PackagePart {
public:
    // Throws ListTooLarge when the part claims more than the part limit, DamagedPartError when it
    // does not open.
    PackagePart(zip_t *zip, const zip_stat_t &stat);
    // Bytes read into `data`, 0 at the part's end. Throws DamagedPartError for data that does not
    // unpack or runs past the size the archive gives.
    qint64 Read(char *data, qint64 size);

private:
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> m_entry;
    QString m_name;
    zip_uint64_t m_claimed;
    zip_uint64_t m_read = 0;
};

class WorkbookPackage {
public:
    // The bytes stay the caller's and must outlive the package. Throws DamagedPartError when they
    // are no ZIP archive, ListTooLarge when it has too many parts.
    explicit WorkbookPackage(const QByteArray &bytes);
    ~WorkbookPackage();
    WorkbookPackage(const WorkbookPackage &) = delete;
    WorkbookPackage &operator=(const WorkbookPackage &) = delete;

    // The part, to be read as it unpacks; null when the package has no such part.
    std::unique_ptr<PackagePart> Part(const char *name) const;
    // Every XML part (.xml, .rels) in an archive that stores them unpacked, in the forms liborcus
    // reads: relationships with relative targets, sheets without inline strings. Throws ListTooLarge for
    // a part, or all of them together, past the limits, DamagedPartError for one that does not
    // unpack.
    QByteArray XmlParts() const;

private:
    zip_t *m_zip;
};
