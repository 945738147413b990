#include "picture_preview.h"

#include "error.h"
#include "picture_limits.h"
#include "picture_reader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace {

// The most pixels read whole for a thumbnail, in a format that cannot be read small: about a
// tenth of a second's decoding.
constexpr qint64 kWholeReadSide = 4096;

QImage Fitted(const QImage &image)
{
    if (image.width() <= TPicturePreview::kSide && image.height() <= TPicturePreview::kSide)
        return image;
    return image.scaled(TPicturePreview::kSide, TPicturePreview::kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Qt's readers of most formats decode the whole picture and scale it after; a JPEG is decoded at
// an eighth of its size, a drawing drawn at the size asked for.
bool ReadsSmall(const QByteArray &format)
{
    return format == "jpeg" || format == "svg" || format == "svgz";
}

// One reading at a time: a file the cursor has passed over while another was read is never read.
QThreadPool &PreviewReaders()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

TPreview TooLarge(QSize size)
{
    return {{}, size, QObject::tr("(too large to preview)")};
}

// Formats Qt has no reader for are read by the program's own readers, within a pixel limit that
// keeps the reading short.
TPreview ReadWithOwnReaders(const QString &path)
{
    try {
        const TPixelLimitScope small(kWholeReadSide);
        const QImage image = ReadPictureFile(path);
        return {Fitted(image), image.size(), {}};
    } catch (const TError &error) {
        // The pixel limit's message names the picture's size.
        if (error.Message().startsWith(QLatin1String("The picture is ")))
            return TooLarge({});
        return {{}, {}, QObject::tr("(no preview)")};
    }
}

} // namespace

TPicturePreview::TPicturePreview(QWidget *parent, TReader reader) : QLabel(parent), Reader(std::move(reader))
{
    setFixedSize(kSide, kSide + 24);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setWordWrap(true);
}

TPreview TPicturePreview::ReadPreview(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return ReadWithOwnReaders(path);
    const QSize full = reader.size();
    if (full.isValid()) {
        const TPixelLimitScope small(kWholeReadSide);
        if (!ReadsSmall(reader.format()) && !FitsPixelLimit(full.width(), full.height()))
            return TooLarge(full);
        reader.setScaledSize(full.scaled(kSide, kSide, Qt::KeepAspectRatio));
    }
    const QImage thumb = reader.read();
    if (thumb.isNull())
        return {{}, full, tr("(no preview)")};
    return {Fitted(thumb), full, {}};
}

void TPicturePreview::ShowFile(const QString &path)
{
    delete Reading;
    Reading = nullptr;
    clear();
    setToolTip(QString());
    if (!QFileInfo(path).isFile())
        return;
    Reading = new QFutureWatcher<TPreview>(this);
    connect(Reading, &QFutureWatcherBase::finished, this, [this, watcher = Reading] {
        if (watcher == Reading && watcher->future().resultCount() > 0)
            Show(watcher->result());
    });
    auto promise = std::make_shared<QPromise<TPreview>>();
    Reading->setFuture(promise->future());
    promise->start();
    PreviewReaders().clear();
    PreviewReaders().start([promise, path, reader = Reader] {
        promise->addResult(reader(path));
        promise->finish();
    });
}

void TPicturePreview::Show(const TPreview &preview)
{
    if (preview.Thumbnail.isNull())
        setText(preview.Note);
    else
        setPixmap(QPixmap::fromImage(preview.Thumbnail));
    if (preview.PictureSize.isValid())
        setToolTip(QStringLiteral("%1 x %2").arg(preview.PictureSize.width()).arg(preview.PictureSize.height()));
    emit PreviewShown();
}
