#include "convert_command.h"
#include "option_table.h"
#include "platform_choice.h"
#include "qt_parts.h"
#include "terminal_report.h"

#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Standard error belongs to the converter's own lines, which scripts read. Qt's notes about the
// environment (a missing XDG_RUNTIME_DIR, font fallbacks) say nothing about the pictures.
void KeepQtQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "skribly-convert: %s\n", qPrintable(message));
}

TOutputTerminal StandardOutputTerminal()
{
    TOutputTerminal terminal;
    terminal.IsTerminal = isatty(STDOUT_FILENO) == 1;
    winsize size{};
    if (terminal.IsTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        terminal.Columns = size.ws_col;
    terminal.ColorTerm = qEnvironmentVariable("COLORTERM");
    terminal.Term = qEnvironmentVariable("TERM");
    return terminal;
}

} // namespace

int main(int argc, char **argv)
{
    // Past the file size limit (ulimit -f) the kernel would end the whole batch without a word;
    // ignored, the write fails with "File too large" and the other pictures are still converted.
    std::signal(SIGXFSZ, SIG_IGN);

    // Read before Qt sees the command line: the converter's arguments are not Qt's to take.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    TConvertOptions options;
    try {
        options = ParseConvertOptions(arguments);
    } catch (const TUsageError &e) {
        ReportUsageError(stderr, e.Message());
        return ExitUsage;
    }
    if (options.Help || options.Version) {
        std::fputs(qPrintable(options.Help ? ConvertHelpText() : ConvertVersionText()), stdout);
        return ExitDone;
    }
    ApplyTerminalDefaults(options, StandardOutputTerminal());

    qputenv("QT_QPA_PLATFORM", PlatformsThatCanStart(qgetenv("QT_QPA_PLATFORM")));
    qInstallMessageHandler(KeepQtQuiet);
    TFontsOnDemand fonts(argv[0]);
    // The offscreen platform draws at 96 dots per inch whatever the environment; on another the
    // resolution is known only once the platform has started, so every run measures.
    const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    TGlyphCache cache(offscreen ? GlyphCacheDir() : QString(), 96.0, fonts, fonts);

    TTerminalReport report(stderr);
    return RunConversion(options, cache, report);
}
