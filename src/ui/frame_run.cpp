/*
 * Runs the engine over the pictures of an animated file and collects each one's cells, or over a
 * single picture for a preview. ConvertFrames lends the list a frame memory and a progress adapter
 * for the whole run and a picture for each frame; guards undo this on every way out, errors
 * included. Once a frame is done, a later TError no longer leaves ConvertFrames but ends up in the
 * result's Failure.
 */
#include "frame_run.h"

#include "char_list.h"
#include "error.h"
#include "picture_frames.h"
#include "run_picture.h"
#include "still_cells.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {

// Every frame's text is held at once; past this the run ends rather than taking the machine's
// memory.
constexpr qint64 kMaxTextBytes = qint64(512) << 20;

QString Translated(const char *text)
{
    return QCoreApplication::translate("TFrameRun", text);
}

// Counts the cells and colours alone, not what the containers add, so the limit it is held against
// is approximate.
qint64 TextBytes(const TFrameCells &frame)
{
    qint64 bytes = 0;
    for (const TRow &row : frame.Rows)
        bytes += qint64(row.size() * sizeof(TCell));
    for (const TBackgroundRow &row : frame.Backgrounds)
        bytes += qint64(row.size() * sizeof(TColor));
    return bytes;
}

std::unique_ptr<TPictureFrames> OpenFrames(const QString &file, QSize pictureSize)
{
    std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(file);
    // The file is opened anew for each run and may have been replaced since the picture was
    // loaded; a file that gives no frames gets the same message.
    if (!frames || frames->Size() != pictureSize)
        throw TError(Translated("The file %1 no longer holds the animation the picture window shows: load it again.")
                         .arg(file));
    return frames;
}

// The frame's picture attached to the engine for one run, scaled as the picture window's is.
class TFrameAttachment {
public:
    TFrameAttachment(TCharList &list, const QImage &frame, const TTextSize &size)
        : List(list), Before(list.Picture), Source(OpaqueRgb32(frame)), Picture(Source)
    {
        Picture.Prepare(List, size);
    }
    // The body runs before the members are destroyed, so the list has its former picture back
    // before Source and Picture go.
    ~TFrameAttachment() { List.SetPicture(Before); }
    TFrameAttachment(const TFrameAttachment &) = delete;
    TFrameAttachment &operator=(const TFrameAttachment &) = delete;

private:
    // The order of these members matters: Before notes the list's picture before Prepare runs, and
    // Picture is built on Source, which must exist first and go last.
    TCharList &List;
    TPictureSource *Before;
    TImagePicture Source;
    TRunPicture Picture;
};

} // namespace

void TFrameProgress::StartFrame(int index, int count)
{
    Index = index;
    Count = count;
}

int TFrameProgress::Overall(int percent) const
{
    // Halfway through index 2 of 4 frames gives (200 + 50) / 4 = 62, the fraction dropped. Without
    // a count the frame's own percent is used, which starts over with each frame.
    return Count > 0 ? int((qint64(Index) * 100 + percent) / Count) : percent;
}

// Only a change of what is shown reaches the window: a caption set is a layout and a repaint,
// and a run over many frames reports each frame's percent.
void TFrameProgress::SetPosition(int percent)
{
    Percent = Overall(percent);
    if (Bar && Percent != ShownPercent) {
        ShownPercent = Percent;
        Bar->SetPosition(Percent);
    }
}

void TFrameProgress::SetCaption(const QString &)
{
    // The engine's caption is ignored; the percent is the one the last SetPosition left. A new
    // index renews the caption even where the percent stays the same.
    if (!Label || (Index == CaptionIndex && Percent == CaptionPercent))
        return;
    CaptionIndex = Index;
    CaptionPercent = Percent;
    const QString frame = Count > 0 ? Translated("Frame %1 of %2.  ").arg(Index + 1).arg(Count)
                                    : Translated("Frame %1.  ").arg(Index + 1);
    // Worded as the engine words a still's progress.
    Label->SetCaption(frame + QStringLiteral("Complete %1%.  ").arg(Percent));
}

TFramesResult ConvertFrames(TCharList &list, const QString &file, QSize pictureSize, const TTextSize &size)
{
    // Opened before the list is touched, so a refused file leaves it as it was.
    const std::unique_ptr<TPictureFrames> frames = OpenFrames(file, pictureSize);
    TFrameMemory memory;
    TFrameProgress progress(list.ProgressBar, list.ProgressLabel);
    TProgressBarView *bar = list.ProgressBar;
    TProgressLabelView *label = list.ProgressLabel;
    TRichOutput *output = list.Data.Output;
    list.FrameMemory = &memory;
    list.ProgressBar = &progress;
    list.ProgressLabel = &progress;
    // Declared after memory and progress, so it runs before they are destroyed and the list is not
    // left pointing at them.
    const auto restore = qScopeGuard([&] {
        list.FrameMemory = nullptr;
        list.ProgressBar = bar;
        list.ProgressLabel = label;
    });

    TFramesResult result;
    result.Animation.Plays = frames->Plays();
    result.Animation.FileFrames = frames->Count();
    qint64 bytes = 0;
    try {
        for (int index = 0;; ++index) {
            const std::optional<TPictureFrame> frame = frames->Next();
            if (!frame)
                break;
            progress.StartFrame(index, frames->Count());
            {
                // The text window shows each frame once it is whole: drawing every frame as it
                // grows took most of the run.
                const TFrameAttachment attached(list, frame->Image, size);
                list.SetOutput(nullptr);
                // Runs before the attachment's destructor: the output returns first, then the
                // picture, both before ShowCells below and also when Convert throws.
                const auto reattach = qScopeGuard([&] { list.SetOutput(output); });
                list.Convert();
            }
            if (list.Cancelled) {
                // Convert wrote to no output, so what the cancelled frame left is shown here; it
                // is not added to the result.
                list.Data.ShowCells(list.Data.Rows, list.Data.Backgrounds);
                break;
            }
            TFrameCells cells{list.Data.Rows, list.Data.Backgrounds, frame->DelayMs};
            list.Data.ShowCells(cells.Rows, cells.Backgrounds);
            // Checked before the frame is stored: the one that passes the limit has been shown but
            // is not among the frames kept.
            bytes += TextBytes(cells);
            if (bytes > kMaxTextBytes)
                throw TError(Translated("The animation's text would take more than %1 MiB").arg(kMaxTextBytes >> 20));
            result.Animation.Frames.push_back(std::move(cells));
        }
    } catch (const TError &error) {
        // A failure at index 3 keeps the frames 0 to 2 and says the text holds 3; with nothing
        // kept, the caller gets the error itself.
        if (result.Animation.Frames.empty())
            throw;
        result.Failure = Translated("%1. The text holds the %2 frames before it.")
                             .arg(error.Message())
                             .arg(result.Animation.Frames.size());
    }
    // A run cancelled during its first frame returns an empty result without an error, so callers
    // must expect no frames.
    if (result.Animation.Frames.empty() && !list.Cancelled)
        throw TError(Translated("The animation has no frames"));
    return result;
}

int ConvertOneFrame(TCharList &list, const QString &file, QSize pictureSize, int index, const TTextSize &size)
{
    const std::unique_ptr<TPictureFrames> frames = OpenFrames(file, pictureSize);
    std::optional<TPictureFrame> frame;
    // Frames are read in order from the start, so index 3 takes four reads, and the earlier
    // pictures are dropped unconverted. The index must not be negative, or no frame is read at
    // all.
    for (int i = 0; i <= index; ++i) {
        frame = frames->Next();
        if (!frame)
            throw TError(Translated("The animation has no frame %1").arg(index + 1));
    }
    // The list keeps its own output and progress views here, unlike in ConvertFrames.
    const TFrameAttachment attached(list, frame->Image, size);
    list.Convert();
    return frames->Count();
}
