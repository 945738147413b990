#include "terminal_report.h"

#include "standard_input.h"

#include <unistd.h>

namespace {

// Work that ends sooner than this shows no progress line at all.
constexpr qint64 QuietMilliseconds = 500;

} // namespace

// A reason passed on from a library may hold line breaks of its own; scripts read one line a failure.
void ReportError(std::FILE *stream, const QString &subject, const QString &why)
{
    std::fprintf(stream, "skribly-convert: %s: %s\n", qPrintable(subject), qPrintable(why.simplified()));
    std::fflush(stream);
}

void ReportUsageError(std::FILE *stream, const QString &why)
{
    std::fprintf(stream, "skribly-convert: %s\n%s", qPrintable(why), qPrintable(ConvertUsageText()));
    std::fflush(stream);
}

TTerminalReport::TTerminalReport(std::FILE *stream) : Stream(stream), IsTerminal(isatty(fileno(stream)) == 1)
{
    // The quiet time counts from construction, not from the first progress call.
    Clock.start();
}

void TTerminalReport::Failed(const QString &picture, const QString &why)
{
    ClearProgressLine();
    ReportError(Stream, PictureName(picture), why);
}

void TTerminalReport::Progress(int done, int total, int percent)
{
    if (!IsTerminal || Clock.elapsed() < QuietMilliseconds)
        return;
    // The carriage return goes back to the line's start and the escape code erases what a longer
    // text left behind.
    if (total == 1)
        std::fprintf(Stream, "\rskribly-convert: %d%%\x1b[K", percent);
    else
        std::fprintf(Stream, "\rskribly-convert: %d of %d pictures, %d%%\x1b[K", done, total, percent);
    std::fflush(Stream);
    LineShown = true;
}

void TTerminalReport::Finished()
{
    ClearProgressLine();
}

void TTerminalReport::ClearProgressLine()
{
    // LineShown is set only on a terminal, so a redirected stream gets no escape codes.
    if (!LineShown)
        return;
    std::fputs("\r\x1b[K", Stream);
    std::fflush(Stream);
    LineShown = false;
}
