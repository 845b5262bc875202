#pragma once
// The file of a list, opened only when it is a regular file: a named pipe would keep the reading
// waiting for a writer, and a device such as /dev/zero (or a link to one) never ends.
#include <QByteArray>
#include <QString>

class ListFile {
public:
    // Follows links, then throws SheetReadError naming the file when it is missing, unreadable or
    // not a regular file, and ListTooLarge when it is larger than the file limit.
    explicit ListFile(const QString &path);
    ~ListFile();
    ListFile(const ListFile &) = delete;
    ListFile &operator=(const ListFile &) = delete;

    int Descriptor() const { return m_descriptor; }
    qint64 Size() const { return m_size; }
    // The whole file, read no further than the file limit even when it grows meanwhile. Throws as
    // the constructor does.
    QByteArray ReadAll() const;

private:
    QString m_path;
    int m_descriptor = -1;
    qint64 m_size = 0;
};
