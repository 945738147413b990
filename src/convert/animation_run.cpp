#include "animation_run.h"

#include "file_writer.h"
#include "frame_painter.h"
#include "frame_queue.h"
#include "html_animation.h"
#include "picture_converter.h"
#include "png_animation.h"
#include "standard_input.h"
#include "still_cells.h"
#include "thread_choice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <deque>
#include <sys/ioctl.h>
#include <unistd.h>

// Enough to keep up with the frames' matching, while each decoder reads the whole file.
constexpr int kFrameDecoders = 4;

void ConvertEachFrame(TAnimationFrames &frames, TPictureConverter &converter,
                      const std::function<void(TConvertedFrame &)> &each)
{
    TFrameMemory memory;
    converter.SetFrameMemory(&memory);
    const auto forget = qScopeGuard([&] { converter.SetFrameMemory(nullptr); });
    if (converter.ThreadCount() >= 2)
        frames.DecodeAhead(std::min(converter.ThreadCount(), kFrameDecoders));
    TFrameQueue queue(
        frames, [&](const TRgbPicture &frame) { return converter.ScaledFrame(frame); }, converter.ThreadCount() >= 2);
    TConvertedFrame converted;
    converted.Count = queue.Count();
    // The delays and loop counts of the frames sent and not yet received.
    std::deque<std::pair<int, int>> sent;
    for (;;) {
        while (sent.size() < size_t(TFrameStripes::kFramesAhead)) {
            std::optional<TFrameQueue::TReadyFrame> frame = queue.Next();
            if (!frame)
                break;
            sent.emplace_back(frame->DelayMs, frame->Plays);
            converter.SendFrame(std::move(frame->Picture));
        }
        if (sent.empty())
            break;
        converted.Cells = converter.ReceiveFrame();
        converted.Cells.DelayMs = sent.front().first;
        converted.Plays = sent.front().second;
        sent.pop_front();
        each(converted);
        ++converted.Index;
    }
    if (converted.Index == 0)
        throw TError(QStringLiteral("The animation has no frames"));
}

TPaintedAnimation PaintAnimation(TAnimationFrames &frames, TPictureConverter &converter, TAnsiColors colors,
                                 const TAnimationOptions &options, const std::function<void(int)> &progress)
{
    TAnimationPainter painter(colors);
    ConvertEachFrame(frames, converter, [&](TConvertedFrame &frame) {
        frame.Cells.DelayMs = options.ShownMs(frame.Cells.DelayMs);
        painter.Add(frame.Cells);
        if (progress)
            frame.ReportProgress(progress);
    });
    return painter.Finish();
}

namespace {

const QByteArray HideCursor = "\x1b[?25l";
const QByteArray ShowCursor = "\x1b[?25h";

TPlayLength PlayLengthOf(const TAnimationOptions &options)
{
    return {options.Loops.value_or(0), options.DurationSeconds};
}

} // namespace

QByteArray CastRecording(const TPaintedAnimation &animation, const TAnimationOptions &options)
{
    TPlayLength once = PlayLengthOf(options);
    if (!options.Loops && !options.DurationSeconds)
        once.Loops = 1;
    return CastRecording(animation, once);
}

namespace {

volatile std::sig_atomic_t StopSignal = 0;
volatile std::sig_atomic_t ResizeSignal = 0;

void NoteStop(int signal)
{
    StopSignal = signal;
}

void NoteResize(int /*signal*/)
{
    ResizeSignal = 1;
}

// Thrown out of a conversion for a new terminal size when a stop signal arrives meanwhile.
struct TPlaybackStopped {};

bool WriteAll(int descriptor, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec After(timespec start, double seconds)
{
    const long long nanoseconds = start.tv_nsec + static_cast<long long>(seconds * 1e9);
    start.tv_sec += time_t(nanoseconds / 1000000000);
    start.tv_nsec = long(nanoseconds % 1000000000);
    return start;
}

double SecondsBetween(const timespec &from, const timespec &to)
{
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
}

// The signals a playback catches while it plays: those that stop it, so that the terminal is
// left whole, and the terminal's change of size.
class TPlaybackSignals {
public:
    TPlaybackSignals()
    {
        struct sigaction action {};
        action.sa_handler = NoteStop;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: the sleep between frames ends at once.
        action.sa_flags = 0;
        sigaction(SIGINT, &action, &OldInt);
        sigaction(SIGTERM, &action, &OldTerm);
        action.sa_handler = NoteResize;
        sigaction(SIGWINCH, &action, &OldWinch);
    }
    ~TPlaybackSignals()
    {
        sigaction(SIGINT, &OldInt, nullptr);
        sigaction(SIGTERM, &OldTerm, nullptr);
        sigaction(SIGWINCH, &OldWinch, nullptr);
    }

private:
    struct sigaction OldInt {};
    struct sigaction OldTerm {};
    struct sigaction OldWinch {};
};

// One playing of an animation on a terminal, frame after frame at their times. After the
// terminal changes size the screen is cleared and the frame on it drawn again whole, converted
// anew for the size where the caller gives a new conversion; the playing then goes on from that
// frame, the time the conversion took left out.
class TTerminalPlayback {
public:
    TTerminalPlayback(const TPaintedAnimation &animation, const TAnimationOptions &options, int descriptor,
                      const TResizedAnimation &resized)
        : Animation(&animation), Options(options), Descriptor(descriptor), Resized(resized), Start(Now())
    {
    }

    void Play()
    {
        // The terminal may have changed size while the frames were converted.
        if (ConvertForSize() == TSizeOutcome::Stopped)
            return;
        const int loops = Options.Loops.value_or(0);
        double time = 0;
        for (int loop = 0; loops == 0 || loop < loops; ++loop)
            for (size_t i = 0; i < Animation->Frames.size(); ++i) {
                if (Options.DurationSeconds && time >= *Options.DurationSeconds) {
                    Wait(*Options.DurationSeconds);
                    return;
                }
                if (!Wait(time) || !Show(loop > 0 && i == 0 ? Animation->LoopBack : Animation->Frames[i].Paint, i))
                    return;
                time += Animation->Frames[i].ShownMs / 1000.0;
            }
        Wait(Options.DurationSeconds ? std::min(time, *Options.DurationSeconds) : time);
    }

private:
    bool Show(const QByteArray &paint, size_t index)
    {
        const bool ok = WriteAll(Descriptor, Shown ? paint : HideCursor + paint);
        Shown = index;
        return ok && !StopSignal;
    }

    // Sleeps until `time` into the animation; false when a stop signal arrived.
    bool Wait(double time)
    {
        for (;;) {
            const timespec deadline = After(Start, time);
            while (!StopSignal && !ResizeSignal &&
                   clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            }
            if (StopSignal)
                return false;
            if (!ResizeSignal)
                return true;
            ResizeSignal = 0;
            FollowSize();
        }
    }

    void FollowSize()
    {
        if (!Shown)
            return;
        const timespec began = Now();
        Redraw();
        if (ConvertForSize() == TSizeOutcome::Converted)
            Redraw();
        Start = After(Start, SecondsBetween(began, Now()));
    }

    enum class TSizeOutcome { Kept, Converted, Stopped };

    // The animation converted anew where the caller converts it for the terminal's size now.
    TSizeOutcome ConvertForSize()
    {
        winsize size{};
        if (!Resized || ioctl(Descriptor, TIOCGWINSZ, &size) != 0)
            return TSizeOutcome::Kept;
        try {
            std::optional<TPaintedAnimation> again = Resized(QSize(size.ws_col, size.ws_row));
            if (!again)
                return TSizeOutcome::Kept;
            Replaced = std::move(again);
            Animation = &*Replaced;
            return TSizeOutcome::Converted;
        } catch (const TError &) {
            // The frames were converted once; the playing goes on as it was.
            return TSizeOutcome::Kept;
        } catch (const TPlaybackStopped &) {
            return TSizeOutcome::Stopped;
        }
    }

    // The frame on the screen, drawn whole from the top of a cleared screen: the first frame
    // and the changes up to it.
    void Redraw() const
    {
        QByteArray paint = "\x1b[0m\x1b[H\x1b[2J";
        for (size_t i = 0; i <= *Shown && i < Animation->Frames.size(); ++i)
            paint += Animation->Frames[i].Paint;
        WriteAll(Descriptor, paint);
    }

    const TPaintedAnimation *Animation;
    std::optional<TPaintedAnimation> Replaced;
    const TAnimationOptions &Options;
    int Descriptor;
    const TResizedAnimation &Resized;
    timespec Start;
    // The frame on the screen; none before the first.
    std::optional<size_t> Shown;
};

} // namespace

void PlayOnTerminal(const TPaintedAnimation &animation, const TAnimationOptions &options, int descriptor,
                    const TResizedAnimation &resized)
{
    StopSignal = 0;
    ResizeSignal = 0;
    {
        const TPlaybackSignals caught;
        TTerminalPlayback(animation, options, descriptor, resized).Play();
        // Each paint ends below the picture, so only the colours and the cursor are left to restore.
        WriteAll(descriptor, "\x1b[0m" + ShowCursor);
    }
    if (const int signal = StopSignal) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

bool MayBeAnimated(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.peek(12);
    return start.startsWith("GIF8") || (start.startsWith("RIFF") && start.mid(8, 4) == "WEBP") || IsAnimatedPng(file);
}

namespace {

// A still in a recording: its one frame, shown as long as the recording lasts.
class TStillFrames : public TAnimationFrames {
public:
    explicit TStillFrames(std::unique_ptr<TReadPicture> picture) : Picture(std::move(picture)) {}
    QSize Size() const override { return Picture->Size(); }
    int Count() const override { return 1; }
    int Plays() const override { return 1; }
    std::optional<TFrame> Next() override
    {
        if (Given)
            return std::nullopt;
        Given = true;
        return TFrame{Picture->Opaque(), 1000};
    }
    void Rewind() override { Given = false; }

private:
    std::unique_ptr<TReadPicture> Picture;
    bool Given = false;
};

std::unique_ptr<TAnimationFrames> FramesOf(const QString &fileName)
{
    // Standard input is read once, whole, as a still.
    if (fileName == QLatin1String(kStandardInputName))
        return std::make_unique<TStillFrames>(QtParts().ReadPictureData(ReadStandardInput()));
    std::unique_ptr<TAnimationFrames> frames = QtParts().ReadFrames(fileName);
    if (!frames)
        frames = std::make_unique<TStillFrames>(QtParts().ReadPicture(fileName));
    return frames;
}

// The frames of an animation that a page plays; none for a still, which has the still's page.
std::unique_ptr<TAnimationFrames> PageFramesOf(const QString &fileName)
{
    if (fileName == QLatin1String(kStandardInputName) || !MayBeAnimated(fileName))
        return nullptr;
    return QtParts().ReadFrames(fileName);
}

// A still among animations, converted as the batch converts it.
void WriteStill(const TBatchItem &item, TPictureConverter &converter, const TConvertSettings &settings)
{
    const QByteArray result = converter.ConvertInput(OpenPictureInput(item.Picture, settings), item.Output);
    if (item.Output.isEmpty() && !WriteAll(STDOUT_FILENO, result))
        throw TError(QStringLiteral("cannot write to standard output"));
}

// The frames drawn as pictures of the text and encoded as one animation, played as many times as
// --loops says, else as the file asks.
QByteArray AnimationPicture(TAnimationFrames &frames, TPictureConverter &converter, const TConvertOptions &options,
                            const TConvertSettings &settings, const std::function<void(int)> &progress)
{
    const TAnimationFormat format =
        options.Format == TOutputFormat::Gif ? TAnimationFormat::Gif : TAnimationFormat::Apng;
    std::unique_ptr<TAnimationPicture> picture;
    ConvertEachFrame(frames, converter, [&](const TConvertedFrame &frame) {
        // A GIF's loop count is read with its first frame.
        if (!picture)
            picture = QtParts().NewAnimationPicture(format, options.Animation.Loops.value_or(frame.Plays),
                                                    settings.HtmlBgColor, settings.Font);
        picture->Add(frame.Cells.Rows, frame.Cells.Backgrounds, options.Animation.ShownMs(frame.Cells.DelayMs));
        frame.ReportProgress(progress);
    });
    return picture->Finish();
}

// The recording CastRecording makes of an animation played once, each frame's event written as it
// is converted, while the next frames are under way, and no frame's changes kept past it.
QByteArray CastPlayedOnce(TAnimationFrames &frames, TPictureConverter &converter, TAnsiColors colors,
                          const TAnimationOptions &options, const std::function<void(int)> &progress)
{
    TFramePainter painter(colors);
    TCastRecorder recorder;
    double time = 0;
    int width = 0, height = 0;
    ConvertEachFrame(frames, converter, [&](const TConvertedFrame &frame) {
        const QByteArray paint = painter.Paint(frame.Cells);
        if (frame.Index == 0) {
            width = painter.Width();
            height = painter.Height();
        }
        recorder.AddFrame(time, paint);
        if (recorder.Size() > kMaxAnimationPaintBytes)
            throw TError(QStringLiteral("The animation's text would take more than %1 MiB").arg(kMaxAnimationPaintBytes >> 20));
        time += options.ShownMs(frame.Cells.DelayMs) / 1000.0;
        frame.ReportProgress(progress);
    });
    return recorder.Finish(time, width, height);
}

// The page that plays the frames, played as many times as --loops says, else as the file asks.
QByteArray AnimationPage(TAnimationFrames &frames, TPictureConverter &converter, const TConvertOptions &options,
                         const TConvertSettings &settings, const std::function<void(int)> &progress)
{
    std::optional<THtmlAnimation> page;
    ConvertEachFrame(frames, converter, [&](const TConvertedFrame &frame) {
        // A GIF's loop count is read with its first frame.
        if (!page)
            page.emplace(options.Animation.Loops.value_or(frame.Plays));
        page->Add(frame.Cells.Rows, frame.Cells.Backgrounds, options.Animation.ShownMs(frame.Cells.DelayMs));
        frame.ReportProgress(progress);
    });
    return page->Page(settings.HtmlTitle, settings.HtmlBgColor, settings.HtmlBackground, converter.HtmlFaceName(),
                      QDateTime::currentDateTime());
}

QByteArray Recording(TAnimationFrames &frames, TPictureConverter &converter, const TConvertOptions &options,
                     const TConvertSettings &settings, const std::function<void(int)> &progress)
{
    if (options.Format == TOutputFormat::Html)
        return AnimationPage(frames, converter, options, settings, progress);
    if (IsAnimationPictureFormat(options.Format))
        return AnimationPicture(frames, converter, options, settings, progress);
    if (options.Animation.Loops.value_or(1) == 1 && !options.Animation.DurationSeconds)
        return CastPlayedOnce(frames, converter, settings.AnsiColors, options.Animation, progress);
    return CastRecording(PaintAnimation(frames, converter, settings.AnsiColors, options.Animation, progress),
                         options.Animation);
}

int RecordEach(const std::vector<TBatchItem> &items, const TConvertOptions &options, TPictureConverter &converter,
               const TConvertSettings &settings, TBatchObserver &observer)
{
    int failures = 0;
    for (const TBatchItem &item : items) {
        try {
            if (!item.Failure.isEmpty())
                throw TError(item.Failure);
            const std::unique_ptr<TAnimationFrames> frames =
                options.Format == TOutputFormat::Html ? PageFramesOf(item.Picture) : FramesOf(item.Picture);
            if (!frames) {
                WriteStill(item, converter, settings);
                continue;
            }
            const auto progress = [&](int percent) {
                const int done = int(&item - items.data()), total = int(items.size());
                observer.Progress(done, total, (done * 100 + percent) / total);
            };
            const QByteArray recording = Recording(*frames, converter, options, settings, progress);
            if (item.Output.isEmpty()) {
                if (!WriteAll(STDOUT_FILENO, recording))
                    throw TError(QStringLiteral("cannot write to standard output"));
            } else {
                WriteWholeFile(item.Output, recording);
            }
        } catch (const TError &e) {
            observer.Failed(item.Picture, e.Message());
            ++failures;
        }
    }
    observer.Finished();
    return failures;
}

// Each frame to a file of its own beside the item's output: cat.txt gives cat-0001.txt and on,
// each the frame as the animation shows it, its still parts kept from the frame before. The
// frames are all read first, so that a damaged one leaves no files behind.
void WriteEachFrame(const TBatchItem &item, TPictureConverter &converter, TBatchObserver &observer, int done,
                    int total)
{
    std::unique_ptr<TAnimationFrames> frames = FramesOf(item.Picture);
    while (frames->Next()) {
    }
    frames->Rewind();
    const QFileInfo output(item.Output);
    TFrameMemory memory;
    converter.SetFrameMemory(&memory);
    const auto forget = qScopeGuard([&] { converter.SetFrameMemory(nullptr); });
    int index = 0;
    while (const std::optional<TAnimationFrames::TFrame> frame = frames->Next()) {
        const QString name = QStringLiteral("%1-%2.%3")
                                 .arg(output.completeBaseName())
                                 .arg(++index, 4, 10, QLatin1Char('0'))
                                 .arg(output.suffix());
        converter.WriteFrame(frame->Picture, output.dir().filePath(name));
        if (frames->Count() > 0)
            observer.Progress(done, total, (done * 100 + index * 100 / frames->Count()) / total);
    }
}

int WriteFramesOfEach(const std::vector<TBatchItem> &items, TPictureConverter &converter, TBatchObserver &observer)
{
    int failures = 0;
    for (const TBatchItem &item : items) {
        try {
            if (!item.Failure.isEmpty())
                throw TError(item.Failure);
            WriteEachFrame(item, converter, observer, int(&item - items.data()), int(items.size()));
        } catch (const TError &e) {
            observer.Failed(item.Picture, e.Message());
            ++failures;
        }
    }
    observer.Finished();
    return failures;
}

// The animation converted anew for a terminal of another size, for a picture that fits the
// terminal; none while the fit is the same. A stop signal ends the conversion.
TResizedAnimation ConversionForSize(TAnimationFrames &frames, const TConvertSettings &settings,
                                    const TGlyphTable &glyphs, const TConvertOptions &options, int threads)
{
    return [&frames, &settings, &glyphs, &options, threads, fit = settings.Scaling](QSize terminal) mutable
               -> std::optional<TPaintedAnimation> {
        TOutputTerminal shown;
        shown.Columns = terminal.width();
        shown.Rows = terminal.height();
        TConvertSettings again = settings;
        again.Scaling = TerminalFit(shown);
        if (!again.Scaling.Any() || (again.Scaling.Columns == fit.Columns && again.Scaling.Rows == fit.Rows))
            return std::nullopt;
        frames.Rewind();
        TPictureConverter converter(again, glyphs, TOutputFormat::Ansi, threads);
        TPaintedAnimation animation = PaintAnimation(frames, converter, settings.AnsiColors, options.Animation, [](int) {
            if (StopSignal)
                throw TPlaybackStopped();
        });
        fit = again.Scaling;
        return animation;
    };
}

} // namespace

std::optional<int> RunAnimations(const TConvertOptions &options, const TConvertSettings &settings,
                                 const TGlyphTable &glyphs, TBatchObserver &observer)
{
    const int threads = options.Jobs > 0 ? options.Jobs : MachineThreads();
    const bool page = options.Format == TOutputFormat::Html &&
                      std::any_of(options.Pictures.begin(), options.Pictures.end(), MayBeAnimated);
    const bool record = options.Format == TOutputFormat::Cast || IsAnimationPictureFormat(options.Format) || page;
    if (options.Animation.EachFrame && options.Format != TOutputFormat::Cast) {
        TPictureConverter converter(settings, glyphs, options.Format, threads);
        return WriteFramesOfEach(PlanBatch(options), converter, observer);
    }
    const bool play = options.ForTerminal && !options.Animation.Off && options.Pictures.size() == 1 &&
                      MayBeAnimated(options.Pictures.front());
    if (!record && !play)
        return std::nullopt;
    const TOutputFormat converted =
        IsAnimationPictureFormat(options.Format) || page ? options.Format : TOutputFormat::Ansi;
    TPictureConverter converter(settings, glyphs, converted, threads);
    const std::vector<TBatchItem> items = PlanBatch(options);
    if (record)
        return RecordEach(items, options, converter, settings, observer);
    const QString &picture = items.front().Picture;
    std::unique_ptr<TAnimationFrames> frames;
    try {
        frames = QtParts().ReadFrames(picture);
        if (!frames)
            return std::nullopt;
        const TPaintedAnimation animation = PaintAnimation(*frames, converter, settings.AnsiColors, options.Animation,
                                                           [&](int percent) { observer.Progress(0, 1, percent); });
        observer.Finished();
        PlayOnTerminal(animation, options.Animation, STDOUT_FILENO,
                       options.ScalingFromTerminal ? ConversionForSize(*frames, settings, glyphs, options, threads)
                                                   : TResizedAnimation());
        return 0;
    } catch (const TError &e) {
        observer.Failed(picture, e.Message());
        observer.Finished();
        return 1;
    }
}
