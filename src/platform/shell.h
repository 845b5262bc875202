#pragma once
// The desktop shell and the computer's network identity.
#include <QString>

#include <functional>

class QObject;

// Called with the message for the user, in Russian, when a document could not be opened.
using ShellOpenFailed = std::function<void(const QString &message)>;

// Opens a file with the application the desktop associates with its type, without blocking the
// window. The desktop's opener (xdg-open) runs as a child process whose exit code is awaited: it
// may run for as long as the document stays open, and it is left running when the program ends.
// A missing file, an opener that cannot be started and one that exits with a failure or crashes
// call failed with a message naming the file and its full path, so the user can open it by hand;
// a missing file does so at once, the others later on the GUI thread, and not once context is gone.
void ShellOpen(const QString &path, QObject *context, const ShellOpenFailed &failed);

// Fully qualified DNS name of this computer; empty when the host name cannot be read.
QString GetComputerDnsName();

// First IPv4 address this computer's host name resolves to, dotted; empty when there is none.
QString GetLocalIPAddress();
