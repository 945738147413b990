#include "picture_frames.h"

#include "error.h"
#include "gif_structure.h"
#include "picture_limits.h"
#include "picture_reader.h"

#include <QFile>
#include <QImageReader>

namespace {

constexpr int kShortestShownDelayMs = 20;
constexpr int kDelayOfTooShortMs = 100;

} // namespace

int ShownDelayMs(int fileDelayMs)
{
    return fileDelayMs < kShortestShownDelayMs ? kDelayOfTooShortMs : fileDelayMs;
}

TPictureFrames::TPictureFrames(const QString &fileName) : FileName(fileName) {}

TPictureFrames::~TPictureFrames() = default;

bool TPictureFrames::OpenReader()
{
    RaiseDecoderLimit();
    Reader = std::make_unique<QImageReader>(FileName);
    Reader->setDecideFormatFromContent(true);
    Index = 0;
    return Reader->canRead();
}

std::unique_ptr<TPictureFrames> TPictureFrames::Open(const QString &fileName)
{
    std::unique_ptr<TPictureFrames> frames(new TPictureFrames(fileName));
    if (!frames->OpenReader() || !frames->Reader->supportsAnimation())
        return nullptr;
    frames->Count = std::max(0, frames->Reader->imageCount());
    // A file that says it has one frame is a still, read as stills are.
    if (frames->Count == 1)
        return nullptr;
    frames->FrameSize = frames->Reader->size();
    if (frames->Reader->format() == "gif")
        frames->CheckGifBlocks();
    CheckPixelLimit(frames->FrameSize.width(), frames->FrameSize.height());
    return frames;
}

int TPictureFrames::FrameCount() const
{
    return Count;
}

std::optional<TPictureFrame> TPictureFrames::Next()
{
    if (Count > 0 && Index >= Count)
        return std::nullopt;
    QImage image;
    if (!Reader->read(&image)) {
        // A reader that does not know its count ends where it has nothing more to give.
        if (Count == 0 && Index > 0 && Reader->error() == QImageReader::UnknownError)
            return std::nullopt;
        throw TError(QStringLiteral("Frame %1 of the animation is damaged: %2")
                         .arg(Index + 1)
                         .arg(Reader->errorString()));
    }
    if (image.size() != FrameSize && !FrameSize.isEmpty())
        throw TError(QStringLiteral("Frame %1 of the animation is damaged: it is %2 x %3 pixels in a %4 x %5 animation")
                         .arg(Index + 1)
                         .arg(image.width())
                         .arg(image.height())
                         .arg(FrameSize.width())
                         .arg(FrameSize.height()));
    ++Index;
    return TPictureFrame{std::move(image), ShownDelayMs(Reader->nextImageDelay())};
}

void TPictureFrames::CheckGifBlocks() const
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    if (const QString damage = GifDamage(file); !damage.isEmpty())
        throw TError(damage);
}

void TPictureFrames::Rewind()
{
    OpenReader();
}
