#include "convert_command.h"
#include "option_table.h"
#include "platform_choice.h"
#include "qt_parts.h"
#include "terminal_capabilities.h"
#include "terminal_report.h"

#include <QStringDecoder>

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

// The characters of --chars are drawn one by one: bytes that are no UTF-8 would silently turn
// into replacement characters, so they are refused while the command line is still bytes.
bool CharsAreUtf8(int argc, char **argv)
{
    const QByteArrayView option("--chars");
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        QByteArrayView value;
        if (argument == option && i + 1 < argc)
            value = argv[++i];
        else if (argument.startsWith(option) && argument.size() > option.size() && argument[option.size()] == '=')
            value = argument.sliced(option.size() + 1);
        else if (argument == "--")
            return true;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(value);
        if (decoder.hasError())
            return false;
    }
    return true;
}

// A terminal that does not answer at once is taken not to answer at all.
constexpr int AnswerMilliseconds = 150;

// The terminal's size, from the terminal itself or, where it does not know it, from the
// variables the shell keeps.
int SizeOrVariable(unsigned short fromTerminal, const char *variable)
{
    if (fromTerminal > 0)
        return fromTerminal;
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : 0;
}

TOutputTerminal StandardOutputTerminal()
{
    TOutputTerminal terminal;
    terminal.IsTerminal = isatty(STDOUT_FILENO) == 1;
    winsize size{};
    if (terminal.IsTerminal) {
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
            size = {};
        terminal.Columns = SizeOrVariable(size.ws_col, "COLUMNS");
        terminal.Rows = SizeOrVariable(size.ws_row, "LINES");
    }
    terminal.ColorTerm = qEnvironmentVariable("COLORTERM");
    terminal.Term = qEnvironmentVariable("TERM");
    terminal.NoColor = !qEnvironmentVariableIsEmpty("NO_COLOR");
    return terminal;
}

void AskTerminal(TOutputTerminal &terminal)
{
    const int descriptor = OpenStandardOutputsTerminal();
    if (descriptor < 0)
        return;
    terminal.TrueColorAnswer = AskTrueColor(descriptor, AnswerMilliseconds);
    close(descriptor);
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
    if (!CharsAreUtf8(argc, argv)) {
        ReportUsageError(stderr, QStringLiteral("--chars is not valid UTF-8 text"));
        return ExitUsage;
    }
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
    TOutputTerminal terminal = StandardOutputTerminal();
    try {
        CheckTerminalOutput(options, terminal);
    } catch (const TUsageError &e) {
        ReportUsageError(stderr, e.Message());
        return ExitUsage;
    }
    if (WorthAskingTerminal(options, terminal))
        AskTerminal(terminal);
    ApplyTerminalDefaults(options, terminal);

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
