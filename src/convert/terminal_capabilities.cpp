#include "terminal_capabilities.h"

#include <QElapsedTimer>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Last: the terminal database's header defines macros with everyday names.
#include <term.h>

namespace {

// The colour set and read back; one no palette holds, so a terminal that only rounds it to a
// palette entry answers with something else.
constexpr char SetColor[] = "\x1b[48;2;1;2;3m";
constexpr char AskColor[] = "\x1bP$qm\x1b\\";
constexpr char Reset[] = "\x1b[0m";
constexpr char AskAttributes[] = "\x1b[c";

// Reading never blocks: every wait is poll's, bounded by what is left of the time. A Ctrl+C
// or a stop meanwhile waits until the terminal is as it was, or the shell would get it without
// echo.
class TRawTerminal {
public:
    explicit TRawTerminal(int descriptor) : Descriptor(descriptor)
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGHUP})
            sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &Unheld);
        if (tcgetattr(descriptor, &Saved) != 0)
            return;
        termios raw = Saved;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        Ready = tcsetattr(descriptor, TCSANOW, &raw) == 0;
    }
    ~TRawTerminal()
    {
        if (Ready)
            tcsetattr(Descriptor, TCSANOW, &Saved);
        sigprocmask(SIG_SETMASK, &Unheld, nullptr);
    }
    TRawTerminal(const TRawTerminal &) = delete;
    TRawTerminal &operator=(const TRawTerminal &) = delete;

    bool Ready = false;

private:
    int Descriptor;
    termios Saved{};
    sigset_t Unheld{};
};

bool WriteAll(int descriptor, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Whether this process may ask: a job in the background would be stopped for reading.
bool InForeground(int descriptor)
{
    const pid_t foreground = tcgetpgrp(descriptor);
    return foreground >= 0 && foreground == getpgrp();
}

} // namespace

std::optional<TAnsiColors> TerminfoColors(const QString &term)
{
    if (term.isEmpty())
        return std::nullopt;
    int error = 0;
    if (setupterm(term.toLocal8Bit().constData(), -1, &error) != 0) // OK, which only curses.h names
        return std::nullopt;
    const int colors = tigetnum("colors");
    const bool direct = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
    del_curterm(cur_term);
    if (direct || colors >= (1 << 24))
        return TAnsiColors::TrueColor;
    if (colors >= 256)
        return TAnsiColors::Palette256;
    if (colors >= 8)
        return TAnsiColors::Palette16;
    return TAnsiColors::None;
}

QByteArray TerminalQuestion()
{
    return QByteArray(SetColor) + AskColor + Reset + AskAttributes;
}

TTerminalAnswer ReadTerminalAnswer(const QByteArray &answer)
{
    TTerminalAnswer result;
    // The attributes end in "c" after "ESC [ ?"; a status string ends in ST.
    const qsizetype attributes = answer.indexOf("\x1b[?");
    result.Complete = attributes >= 0 && answer.indexOf('c', attributes) >= 0;
    const qsizetype status = answer.indexOf("\x1bP1$r");
    if (status < 0)
        return result;
    const qsizetype end = answer.indexOf("\x1b\\", status);
    QByteArray sgr = answer.mid(status + 5, end < 0 ? -1 : end - status - 5);
    // Terminals answer with colons or semicolons, some with the empty colour space of ISO 8613-6.
    sgr.replace(':', ';').replace(";;", ";");
    result.TrueColor = sgr.contains("48;2;1;2;3");
    return result;
}

std::optional<bool> AskTrueColor(int descriptor, int milliseconds)
{
    if (descriptor < 0 || !isatty(descriptor) || !InForeground(descriptor))
        return std::nullopt;
    const TRawTerminal raw(descriptor);
    if (!raw.Ready || !WriteAll(descriptor, TerminalQuestion()))
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    TTerminalAnswer state;
    while (!state.Complete && answer.size() < 4096) {
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0)
            break;
        pollfd ready{descriptor, POLLIN, 0};
        const int events = poll(&ready, 1, int(left));
        if (events < 0 && errno == EINTR)
            continue;
        if (events <= 0)
            break;
        char piece[256];
        const ssize_t count = read(descriptor, piece, sizeof piece);
        if (count <= 0)
            break;
        answer.append(piece, count);
        state = ReadTerminalAnswer(answer);
    }
    if (!state.Complete)
        return std::nullopt;
    return state.TrueColor;
}

int OpenStandardOutputsTerminal()
{
    // Opened by its own name, as standard output may have been opened for writing only; asked
    // only when it is this session's terminal, whose answers come to this process.
    const char *name = isatty(STDOUT_FILENO) ? ttyname(STDOUT_FILENO) : nullptr;
    if (!name)
        return -1;
    const int descriptor = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    if (tcgetsid(descriptor) != getsid(0)) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}
