#include "convert_command.h"

#include "animation_run.h"
#include "picture_lines.h"
#include "qt_parts.h"
#include "standard_input.h"
#include "terminal_report.h"
#include "thread_choice.h"

#include <QDir>
#include <cstdio>

namespace {

// Pictures of the text are drawn with the font system; without it none can be made.
bool StartDrawing()
{
    try {
        QtParts().StartDrawing();
        return true;
    } catch (const TError &e) {
        ReportError(stderr, QStringLiteral("pictures of the text"), e.Message());
        return false;
    }
}

// Qt's SVG reader draws text with the font system, which must be started on this thread before the
// batch's threads read anything; a cached glyph table leaves it unstarted. A picture that cannot
// have it is left to fail as its reader reports. Standard input cannot be looked at beforehand.
void StartFontsForReading(const std::vector<TBatchItem> &items)
{
    for (const TBatchItem &item : items)
        if (item.Failure.isEmpty() &&
            (MayNeedFontSystem(item.Picture) || item.Picture == QLatin1String(kStandardInputName))) {
            try {
                QtParts().StartDrawing();
            } catch (const TError &) {
            }
            return;
        }
}

} // namespace

int RunConversion(const TConvertOptions &options, TGlyphTableSource &glyphs, TBatchObserver &observer)
{
    TConvertSettings settings;
    try {
        settings = ResolveSettings(options);
    } catch (const TUsageError &e) {
        ReportUsageError(stderr, e.Message());
        return ExitUsage;
    }
    if (!options.OutputDir.isEmpty() && !QDir().mkpath(options.OutputDir)) {
        ReportError(stderr, options.OutputDir, QStringLiteral("cannot create the directory"));
        return ExitFailed;
    }
    const int jobs = options.Jobs > 0 ? options.Jobs : MachineThreads();
    try {
        // Before the batch's threads start: measuring may first have to start the font system.
        const TGlyphTable table = glyphs.Table(settings.Font, settings.Chars);
        if (!table.FontInstead.isEmpty())
            std::fprintf(stderr, "skribly-convert: no font named '%s'; using '%s'\n", qPrintable(settings.Font.Name),
                         qPrintable(table.FontInstead));
        if (IsPictureFormat(options.Format) && !StartDrawing())
            return ExitFailed;
        if (const std::optional<int> failures = RunAnimations(options, settings, table, observer))
            return *failures == 0 ? ExitDone : ExitFailed;
        const std::vector<TBatchItem> items = PlanBatch(options);
        StartFontsForReading(items);
        const int failures = RunBatch(items, settings, table, options.Format, jobs, observer);
        return failures == 0 ? ExitDone : ExitFailed;
    } catch (const TError &e) {
        // The glyph table could not be built, so no picture can be converted.
        ReportError(stderr, QStringLiteral("%1 %2 pt").arg(settings.Font.Name).arg(settings.Font.Size), e.Message());
        return ExitFailed;
    }
}
