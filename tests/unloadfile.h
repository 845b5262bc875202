#pragma once
// Unloads as an installation writes them, for the tests of the merge.
#include "storage/localclient.h"

#include <QString>

namespace testsupport {

// Old IDs with gaps, as deletions leave them.
inline qint64 unloadStudentId(int student)
{
    return 100 + 3 * student;
}

// The name of the МО of that ID in the MO table of an unload.
inline QString unloadMOName(int mo)
{
    return QString("Район %1").arg(mo);
}

// "<folder>/<name>.db3" of the МО `mo`: students with their surnames "<name>-<n>", each with one
// diagnosis (Dest 5) whose Harakter repeats the surname, and a statistic row commented with the name.
inline QString writeUnload(const QString &folder, const QString &name, int students, const QString &version = "3,32",
                           int mo = 1)
{
    const QString path = folder + "/" + name + ".db3";
    LocalClient db(path);
    db.TransactionBegin(TSQLPatients::tableInfo());
    db.Execute("INSERT INTO Options(Name, Value) VALUES('Version', ?)", {version});
    db.Execute("INSERT INTO MO(ID, Name) VALUES(?, ?)", {mo, unloadMOName(mo)});
    for (int i = 1; i <= students; ++i) {
        const QString fam = QString("%1-%2").arg(name).arg(i);
        db.Execute("INSERT INTO Patients(ID, MO, Fam, Sex, DateUrolog) VALUES(?, ?, ?, 'Ж', '2026-01-01')",
                   {unloadStudentId(i), mo, fam});
        db.Execute("INSERT INTO PersonDiagnoses(Source, Dest, Harakter) VALUES(?, 5, ?)", {unloadStudentId(i), fam});
    }
    db.Execute("INSERT INTO Statistic(MO, Name, Value, Comments) VALUES(?, 'Comment', -1, ?)", {mo, name});
    db.Commit();
    return path;
}

} // namespace testsupport
