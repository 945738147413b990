#include "image_bmp.h"

#include "error.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The engine reads 32-bit scan lines; converting once here keeps every run from doing it again.
// Transparent parts of a picture show as white, as they would on the white page of the window.
QImage ToOpaqueRgb32(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

} // namespace

TImageBMP::TImageBMP(QWidget *parent) : QWidget(parent)
{
    resize(1024, 768);
}

void TImageBMP::LoadFromFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        throw TError(QStringLiteral("Cannot load picture %1: %2").arg(path, reader.errorString()));
    SetPicture(image);
}

void TImageBMP::SetPicture(const QImage &image)
{
    Picture = ToOpaqueRgb32(image);
    if (Picture.width() > 0 && Picture.height() > 0)
        resize(Picture.size());
    update();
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
