/*
 * Opens a picture file as a sequence of frames, choosing the reader by the file's first bytes. A
 * GIF's blocks are walked and a PNG is asked whether it is animated before their own frame readers
 * are made; any other file goes to a wrapper over QImageReader. Null means there is no animation
 * to play, while damage or an excessive size is thrown as TError. The wrapper must pass Animated()
 * before its frames are read, since that call sets the size and count Next() relies on.
 */
#include "picture_frames.h"

#include "apng_frames.h"
#include "error.h"
#include "gif_frames.h"
#include "gif_structure.h"
#include "picture_limits.h"
#include "picture_reader.h"

#include <QFile>
#include <QImageReader>

namespace {

// Delays of 0 to 19 ms become 100 ms; 20 ms is the first kept as it is.
constexpr int kShortestShownDelayMs = 20;
constexpr int kDelayOfTooShortMs = 100;

QString DamagedFrame(int index, const QString &why)
{
    return QStringLiteral("Frame %1 of the animation is damaged: %2").arg(index + 1).arg(why);
}

// Qt's readers compose the frames themselves (WebP through the image formats plugins).
class TQtReaderFrames : public TPictureFrames {
public:
    explicit TQtReaderFrames(const QString &fileName) : FileName(fileName) { OpenReader(); }

    bool Animated()
    {
        // An image count of 0 passes here, as the reader may support animation without knowing its
        // length.
        if (!Reader->canRead() || !Reader->supportsAnimation() || Reader->imageCount() == 1)
            return false;
        FrameCount = std::max(0, Reader->imageCount());
        FrameSize = Reader->size();
        // Qt counts the loops after the first play, -1 for ever.
        PlayCount = Reader->loopCount() < 0 ? 0 : Reader->loopCount() + 1;
        CheckPixelLimit(FrameSize.width(), FrameSize.height());
        return true;
    }
    QSize Size() const override { return FrameSize; }
    int Count() const override { return FrameCount; }
    int Plays() const override { return PlayCount; }
    std::optional<TPictureFrame> Next() override
    {
        if (FrameCount > 0 && Index >= FrameCount)
            return std::nullopt;
        QImage image;
        // With a count of 3, a failed read at Index 2 throws for frame 3. With a count of 0, the
        // same failure ends the animation quietly, provided the reader names no specific error.
        if (!Reader->read(&image)) {
            // A reader that does not know its count ends where it has nothing more to give.
            if (FrameCount == 0 && Index > 0 && Reader->error() == QImageReader::UnknownError)
                return std::nullopt;
            throw TError(DamagedFrame(Index, Reader->errorString()));
        }
        if (image.size() != FrameSize)
            throw TError(DamagedFrame(Index, QStringLiteral("it is %1 x %2 pixels in a %3 x %4 animation")
                                                 .arg(image.width())
                                                 .arg(image.height())
                                                 .arg(FrameSize.width())
                                                 .arg(FrameSize.height())));
        ++Index;
        // Asked after the read, the delay is the wait before the following frame, so it belongs to
        // the image just read.
        return TPictureFrame{std::move(image), ShownDelayMs(Reader->nextImageDelay())};
    }
    void Rewind() override { OpenReader(); }

private:
    // Rewinding makes a new reader, while the size and counts found by Animated() stay valid.
    void OpenReader()
    {
        RaiseDecoderLimit();
        Reader = std::make_unique<QImageReader>(FileName);
        Reader->setDecideFormatFromContent(true);
        Index = 0;
    }

    QString FileName;
    std::unique_ptr<QImageReader> Reader;
    QSize FrameSize;
    int Index = 0;
    int FrameCount = 0;
    int PlayCount = 0;
};

bool IsGif(QFile &file)
{
    // Peeking leaves the file at its start for the checks that follow.
    return file.peek(4) == "GIF8";
}

} // namespace

int ShownDelayMs(int fileDelayMs)
{
    return fileDelayMs < kShortestShownDelayMs ? kDelayOfTooShortMs : fileDelayMs;
}

std::unique_ptr<TPictureFrames> TPictureFrames::Open(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    if (IsGif(file)) {
        const TGifBlocks blocks = WalkGifBlocks(file);
        // Damage before a whole frame is the still reader's to report, as it always has.
        if (!blocks.Damage.isEmpty() && blocks.Frames >= 1)
            throw TError(blocks.Damage);
        if (blocks.Frames <= 1)
            return nullptr;
        return std::make_unique<TGifFrames>(fileName, blocks.Frames);
    }
    if (file.peek(8) == PngSignature()) {
        if (!IsAnimatedPng(file))
            return nullptr;
        file.close();
        return std::make_unique<TApngFrames>(fileName);
    }
    // Must come before the Qt reader is queried, because its WebP handler allocates the whole
    // canvas at the first question.
    CheckCanvasForQt(file);
    file.close();
    auto frames = std::make_unique<TQtReaderFrames>(fileName);
    if (!frames->Animated())
        return nullptr;
    return frames;
}
