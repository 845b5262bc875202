#pragma once
struct sqlite3;

// Registers SYSTEMNOCASE and ISO8601 and enables double-quoted string literals on a connection.
// Every connection that opens a database file of the program needs them.
void PrepareConnection(sqlite3 *db);

// The SYSTEMNOCASE order of two UTF-8 texts: case-insensitive, Cyrillic alphabetical with Ё right
// after Е. Answers <0, 0 or >0.
int CompareNoCase(const char *a, int aLength, const char *b, int bLength);
