#include "image_bmp.h"

#include "error.h"
#include "picture_reader.h"

#include <QPaintEvent>
#include <QPainter>

TImageBMP::TImageBMP(QWidget *parent) : QWidget(parent)
{
    resize(1024, 768);
}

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
    SetPicture(opaque);
}

void TImageBMP::SetPicture(const QImage &image)
{
    // Converted once here, so that no run has to do it again.
    Picture = OpaqueRgb32(image);
    if (Picture.width() > 0 && Picture.height() > 0)
        resize(Picture.size());
    update();
    emit PictureChanged();
}

QImage TImageBMP::Bitmap()
{
    if (Picture.isNull()) {
        Picture = QImage(size(), QImage::Format_RGB32);
        Picture.fill(Qt::white);
    }
    return Picture;
}

void TImageBMP::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (Picture.isNull())
        painter.fillRect(event->rect(), Qt::white);
    else
        painter.drawImage(event->rect().topLeft(), Picture, event->rect());
}
