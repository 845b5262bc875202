#pragma once
// Students as the storage tests write and count them.
#include "storage/storageclient.h"

namespace testsupport {

inline TSQLPatients student(const QString &fam)
{
    TSQLPatients s;
    s.Fam = fam;
    s.Im = QStringLiteral("Иван");
    return s;
}

inline qint64 countOf(StorageClient &client, const QString &fam)
{
    return client.ExecuteList(QStringLiteral("SELECT count(*) FROM Patients WHERE Fam = ?"), {fam}).GetInt(1, 0);
}

} // namespace testsupport
