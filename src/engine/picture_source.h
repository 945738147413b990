#pragma once

#include <QImage>

// The picture as the engine reads it: 32-bit RGB, with transparent parts laid on white as they
// show on the white page of the picture window. An image already in that form is returned as is.
QImage OpaqueRgb32(const QImage &image);

// Where a conversion run gets its picture: the picture window's image. An image that holds no
// bitmap yet answers with a white bitmap of its own size and keeps that bitmap from then on.
class TPictureSource {
public:
    virtual ~TPictureSource() = default;
    virtual QImage Bitmap() = 0;
};

// A picture source that simply holds an image; used where no window is involved.
class TImagePicture : public TPictureSource {
public:
    TImagePicture() = default;
    explicit TImagePicture(QImage image) : Image(std::move(image)) {}
    QImage Bitmap() override { return Image; }
    QImage Image;
};
