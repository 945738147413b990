#pragma once

#include "tile_sums.h"

#include <QImage>
#include <memory>

// The picture as the engine reads it: 32-bit RGB, with transparent parts laid on white as they
// show on the white page of the picture window. An image already in that form is returned as is.
QImage OpaqueRgb32(const QImage &image);

// A picture handed to a run one band of lines at a time, top to bottom, so that a picture still
// being decoded never has to be held whole.
class TPictureBands {
public:
    virtual ~TPictureBands() = default;
    virtual QSize Size() const = 0;
    // Lines top to bottom (inclusive, both within the picture) as opaque 32-bit RGB. Bands are
    // asked for in order and each once; the view lasts until the next call.
    virtual TPixels Lines(int top, int bottom) = 0;
};

// Where a conversion run gets its picture: the picture window's image. An image that holds no
// bitmap yet answers with a white bitmap of its own size and keeps that bitmap from then on.
class TPictureSource {
public:
    virtual ~TPictureSource() = default;
    virtual QImage Bitmap() = 0;
    // The picture by bands, for a run that reads each line once; none when the source holds its
    // picture whole, which the run then reads through Bitmap.
    virtual std::unique_ptr<TPictureBands> Bands() { return nullptr; }
};

// A picture source that simply holds an image; used where no window is involved.
class TImagePicture : public TPictureSource {
public:
    TImagePicture() = default;
    explicit TImagePicture(QImage image) : Image(std::move(image)) {}
    QImage Bitmap() override { return Image; }
    QImage Image;
};
