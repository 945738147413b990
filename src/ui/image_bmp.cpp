#include "image_bmp.h"

#include "error.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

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
    // Converted once here, so that no run has to do it again.
    Picture = OpaqueRgb32(image);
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
