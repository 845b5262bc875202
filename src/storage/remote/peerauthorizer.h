#pragma once
// What a client of the server may do with its database: what the storage client asks for, the
// reads and writes of the program's tables. Nothing that reaches another file (ATTACH, VACUUM
// INTO), changes how the file is kept (PRAGMA), the schema (which the server keeps up itself) or
// a transaction behind the server's back (BEGIN sent as SQL would take other clients' writes
// into it), and no extension.
#include <QString>

// The reason, beginning "Сервер отклонил запрос: ", why a client's statement may not take the
// action; empty when it may. The arguments are those of SQLite's authorizer.
QString PeerRefusal(int action, const char *first, const char *second);
