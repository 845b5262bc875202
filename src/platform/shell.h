#pragma once
// The desktop shell and the computer's network identity.
#include <QString>

// Opens a file with the application the desktop associates with it; a failure is not reported,
// because the callers (the instruction, the exported workbook) have nothing to fall back to.
void ShellOpen(const QString &path);

// Fully qualified DNS name of this computer; empty when the host name cannot be read.
QString GetComputerDnsName();

// First IPv4 address this computer's host name resolves to, dotted; empty when there is none.
QString GetLocalIPAddress();
