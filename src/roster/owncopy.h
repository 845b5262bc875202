#pragma once
// A copy of the running executable (/proc/self/exe, whatever its name or place) started to do one
// risky piece of work, in its own memory and under limits, its output read back through a pipe.
#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

struct CopyLimits {
    qint64 addressSpaceBytes; // the copy's memory, as its address space
    int processorSeconds;
    int wallSeconds; // the copy is killed when it has not finished by then
    qint64 outputBytes; // the copy is killed when it writes more
};

// What the copy wrote, piece by piece; a throw stops it and is passed on.
using CopyOutput = std::function<void(const char *data, qint64 size)>;

// A copy that did not finish its work; what() tells in Russian how it ended (UTF-8).
class OwnCopyFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the copy with `argument` as its only argument and `input` as its standard input; its errors
// go nowhere. Throws OwnCopyFailure when it cannot start, is killed by a signal or a limit, or exits
// with another code than 0.
void RunOwnCopy(const char *argument, int input, const CopyLimits &limits, const CopyOutput &output);
