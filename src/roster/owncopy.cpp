/*
 * Starts the running executable again as a child process, passes its output to a callback and
 * turns every bad ending into an OwnCopyFailure. Pipe, /dev/null, arguments and limits are
 * prepared before the fork, so that the child has only to install them and exec. The parent first
 * reads until the output ends or time runs out, then waits for the exit status; one deadline spans
 * both steps. An exception on the way kills and reaps the child.
 */
#include "roster/owncopy.h"
#include "roster/listlimits.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void Refuse(const QString &detail)
{
    throw OwnCopyFailure(detail.toStdString());
}

// AddressSanitizer keeps terabytes of address space for its shadow memory: a sanitized build leaves
// the address-space limit out and keeps the others.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LimitAddressSpace = false;
#else
constexpr bool LimitAddressSpace = true;
#endif

// Owns one descriptor and closes it once. It can't be copied, since a second owner would close a
// number the system may have given out again.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Get() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Between fork() and exec only calls that take no lock of the parent's threads: the descriptors,
// the signal mask, the limits, then the executable anew.
[[noreturn]] void BecomeCopy(char *const argv[], int input, int output, int errors, const rlimit (&limits)[4])
{
    static constexpr int Resources[] = {RLIMIT_CPU, RLIMIT_FSIZE, RLIMIT_CORE, RLIMIT_AS};
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives exec: a SIGXCPU blocked in the calling thread would stay blocked in
    // the copy.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0)
        _exit(126);
    // The order matches the limits the caller fills in; the address space stands last so that a
    // sanitized build can stop after three.
    for (int at = 0; at < (LimitAddressSpace ? 4 : 3); ++at)
        if (::setrlimit(Resources[at], &limits[at]) != 0)
            _exit(126);
    ::execv("/proc/self/exe", argv);
    // Reached only when execv fails. _exit skips the parent's exit handlers and buffered output,
    // which the forked child shares; Finish reports the code.
    _exit(127);
}

// Waits for the copy's end until the deadline, then kills it; -1 when it cannot be waited for.
int StatusOf(pid_t child, const QDeadlineTimer &deadline, bool &killed)
{
    for (;;) {
        int status = 0;
        // Before the kill the wait returns at once, so the deadline is looked at every 10 ms;
        // after it the wait blocks, as the end is certain.
        const pid_t done = ::waitpid(child, &status, killed ? 0 : WNOHANG);
        if (done == child)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (done == 0 && deadline.hasExpired()) {
            ::kill(child, SIGKILL);
            killed = true;
        } else if (done == 0) {
            ::usleep(10000);
        }
    }
}

class RunningCopy {
public:
    RunningCopy(pid_t child, int output) : m_child(child), m_output(output) {}
    ~RunningCopy()
    {
        if (m_child > 0) { // an exception on its way out
            ::kill(m_child, SIGKILL);
            int status;
            while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {}
        }
    }

    void Read(const CopyLimits &limits, const CopyOutput &output, const QDeadlineTimer &deadline)
    {
        char buffer[64 * 1024];
        qint64 total = 0;
        for (;;) {
            pollfd ready{m_output, POLLIN, 0};
            // The time left is worked out anew for each wait, so slow pieces can't stretch the
            // deadline. A negative timeout would wait without end, hence the floor of 0.
            const int polled = ::poll(&ready, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled == 0) {
                m_late = true;
                return;
            }
            const ssize_t count = ::read(m_output, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;
            total += count;
            // Checked before the piece is passed on: with a limit of 100000, pieces of 65536 and
            // 40000 bytes make 105536, and the callback has seen only the first.
            if (total > limits.outputBytes)
                Refuse(QStringLiteral("чтение выдало больше %1 байт").arg(GroupedNumber(limits.outputBytes)));
            output(buffer, count);
        }
    }

    void Finish(const CopyLimits &limits, const QDeadlineTimer &deadline)
    {
        bool killed = m_late;
        if (killed)
            ::kill(m_child, SIGKILL);
        const int status = StatusOf(m_child, deadline, killed);
        // The child is reaped and its number may be reused, so the destructor must not kill it.
        m_child = -1;
        if (status == -1)
            Refuse(QStringLiteral("не удалось дождаться конца чтения"));
        // Tested before the signals, or running out of time would be reported as signal 9.
        if (killed)
            Refuse(QStringLiteral("чтение не закончилось за %1 с").arg(limits.wallSeconds));
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
            Refuse(QStringLiteral("чтение заняло больше %1 с процессорного времени").arg(limits.processorSeconds));
        if (WIFSIGNALED(status))
            Refuse(QStringLiteral("чтение прервано сигналом %1").arg(WTERMSIG(status)));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Refuse(QStringLiteral("чтение завершилось с кодом %1").arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    }

private:
    pid_t m_child;
    int m_output;
    bool m_late = false;
};

} // namespace

void RunOwnCopy(const char *argument, int input, const CopyLimits &limits, const CopyOutput &output)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        Refuse(QStringLiteral("не удалось создать канал"));
    Descriptor reading(pipeEnds[0]), writing(pipeEnds[1]);
    const Descriptor nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (nowhere.Get() < 0)
        Refuse(QStringLiteral("не открывается /dev/null"));
    QByteArray program("zoriva"), hidden(argument);
    char *const argv[] = {program.data(), hidden.data(), nullptr};
    const auto limit = [](qint64 value) { return rlimit{rlim_t(value), rlim_t(value)}; };
    // The processor limit's soft value sends SIGXCPU, its hard value one second later SIGKILL.
    const rlimit limits4[4] = {{rlim_t(limits.processorSeconds), rlim_t(limits.processorSeconds + 1)},
                               limit(0),
                               limit(0),
                               limit(limits.addressSpaceBytes)};
    const QDeadlineTimer deadline(std::chrono::seconds(limits.wallSeconds));
    const pid_t child = ::fork();
    if (child < 0)
        Refuse(QStringLiteral("не удалось запустить чтение"));
    if (child == 0)
        BecomeCopy(argv, input, writing.Get(), nowhere.Get(), limits4);
    // While the parent holds a writing end, the pipe never reports its end and Read would wait
    // until the deadline.
    writing.Close();
    RunningCopy copy(child, reading.Get());
    copy.Read(limits, output, deadline);
    copy.Finish(limits, deadline);
}
