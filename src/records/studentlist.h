#pragma once
// The student list: every Patients row, in the order the database returns them.
#include "storage/resulttable.h"

#include <QStringList>

class StorageClient;

// Captions of the list's columns, in query order.
const QStringList &StudentListHeaders();

// Runs the list query.
ResultTable QueryStudentList(StorageClient &client);
