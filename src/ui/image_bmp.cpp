#include "image_bmp.h"

#include "error.h"
#include "picture_frames.h"
#include "picture_reader.h"

#include <QPaintEvent>
#include <QPainter>

TImageBMP::TImageBMP(QWidget *parent) : QWidget(parent)
{
    resize(1024, 768);
}

TImageBMP::~TImageBMP() = default;

// Made opaque before it is shown, so that a picture whose opaque copy cannot be had for memory
// is refused with the others, the picture shown staying.
void TImageBMP::LoadFromFile(const QString &path)
{
    QImage opaque;
    try {
        opaque = OpaqueRgb32(ReadPictureFile(path));
    } catch (const TError &error) {
        throw TError(tr("Cannot load picture %1: %2").arg(path, error.Message()));
    }
    // The first frame read is the picture: an animation whose later frames are damaged still
    // shows it, and says why it does not play.
    std::unique_ptr<TPictureFrames> frames;
    QString failure;
    try {
        frames = TPictureFrames::Open(path);
        if (frames && frames->Size() != opaque.size())
            throw TError(tr("its frames are not of the picture's size"));
    } catch (const TError &error) {
        frames.reset();
        failure = tr("The animation cannot be played: %1").arg(error.Message());
    }
    Replace(opaque, std::move(frames), path, failure);
}

void TImageBMP::SetPicture(const QImage &image)
{
    Replace(image, nullptr, QString(), QString());
}

void TImageBMP::Replace(const QImage &image, std::unique_ptr<TPictureFrames> frames, const QString &framesFile,
                        const QString &failure)
{
    // Converted once here, so that no run has to do it again.
    Picture = OpaqueRgb32(image);
    Frames = std::move(frames);
    FramesFile = Frames ? framesFile : QString();
    Failure = failure;
    Shown = QImage();
    ShownIndex = 0;
    ShownMs = 0;
    if (Frames) {
        // The first frame is the picture; only its time is wanted.
        try {
            const std::optional<TPictureFrame> first = Frames->Next();
            ShownMs = first ? first->DelayMs : 0;
        } catch (const TError &error) {
            Failure = tr("The animation cannot be played: %1").arg(error.Message());
        }
    }
    if (Picture.width() > 0 && Picture.height() > 0)
        resize(Picture.size());
    update();
    emit PictureChanged();
}

int TImageBMP::FrameCount() const
{
    return Frames ? Frames->Count() : 0;
}

bool TImageBMP::ShowNextFrame()
{
    if (!Frames || !Failure.isEmpty())
        return false;
    try {
        std::optional<TPictureFrame> frame = Frames->Next();
        int index = ShownIndex + 1;
        if (!frame) {
            Frames->Rewind();
            frame = Frames->Next();
            index = 0;
        }
        if (!frame)
            throw TError(tr("it has no frames"));
        // The file may have been replaced since it was loaded.
        if (frame->Image.size() != Picture.size())
            throw TError(tr("its frames are not of the picture's size"));
        Shown = index == 0 ? QImage() : OpaqueRgb32(frame->Image);
        ShownIndex = index;
        ShownMs = frame->DelayMs;
    } catch (const TError &error) {
        Failure = tr("The animation cannot be played: %1").arg(error.Message());
        return false;
    }
    update();
    return true;
}

QImage TImageBMP::Bitmap()
{
    // The white picture is stored, so from here on HasPicture answers true and later calls return
    // the same one.
    if (Picture.isNull()) {
        Picture = QImage(size(), QImage::Format_RGB32);
        Picture.fill(Qt::white);
    }
    return Picture;
}

void TImageBMP::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QImage &shown = Shown.isNull() ? Picture : Shown;
    if (shown.isNull())
        painter.fillRect(event->rect(), Qt::white);
    else
        painter.drawImage(event->rect().topLeft(), shown, event->rect());
}
