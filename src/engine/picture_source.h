#pragma once

#include "tile_sums.h"

#include <QImage>
#include <QSize>
#include <memory>

// A whole picture as a run reads it: opaque 32-bit RGB lines, held by whatever owns them. A
// converter working on its own decoders never loads the drawing library that QImage lives in, so
// the engine takes its pictures in this form.
class TRgbPicture {
public:
    TRgbPicture() = default;
    TRgbPicture(std::shared_ptr<const void> owner, const uchar *bits, qsizetype stride, QSize size)
        : Owner(std::move(owner)), Bits(bits), Stride(stride), PictureSize(size)
    {
    }
    QSize Size() const { return PictureSize; }
    TPixels Pixels() const { return TPixels(Bits, Stride, PictureSize.width(), PictureSize.height(), 0); }

private:
    std::shared_ptr<const void> Owner;
    const uchar *Bits = nullptr;
    qsizetype Stride = 0;
    QSize PictureSize{0, 0};
};

// The picture as the engine reads it: 32-bit RGB, with transparent parts laid on white as they
// show on the white page of the picture window. An image already in that form is returned as is.
QImage OpaqueRgb32(const QImage &image);
// The image made opaque and held by the picture, which shares the image's pixels: an image
// painted on later detaches from them, so the picture stays as it was.
TRgbPicture RgbPictureOf(const QImage &image);

// A picture handed to a run one band of lines at a time, top to bottom, so that a picture still
// being decoded never has to be held whole.
class TPictureBands {
public:
    virtual ~TPictureBands() = default;
    virtual QSize Size() const = 0;
    // Lines top to bottom (inclusive, both within the picture) as opaque 32-bit RGB. Bands are
    // asked for in order and each once; the view lasts until the next call.
    virtual TPixels Lines(int top, int bottom) = 0;
    // Whether a view of lines stays valid after the next call, for as long as the bands do.
    virtual bool LinesStay() const { return false; }
};

// A whole picture handed over as one band, whatever lines are asked for.
class TWholePictureBands : public TPictureBands {
public:
    explicit TWholePictureBands(TRgbPicture picture) : Picture(std::move(picture)) {}
    QSize Size() const override { return Picture.Size(); }
    TPixels Lines(int /*top*/, int /*bottom*/) override { return Picture.Pixels(); }
    bool LinesStay() const override { return true; }

private:
    TRgbPicture Picture;
};

// Where a conversion run gets its picture: the picture window's image. An image that holds no
// bitmap yet answers with a white bitmap of its own size and keeps that bitmap from then on.
class TPictureSource {
public:
    virtual ~TPictureSource() = default;
    virtual TRgbPicture Pixels() = 0;
    // The picture by bands, for a run that reads each line once; none when the source holds its
    // picture whole, which the run then reads through Pixels.
    virtual std::unique_ptr<TPictureBands> Bands() { return nullptr; }
};

// A picture source that simply holds an image; used where no window is involved.
class TImagePicture : public TPictureSource {
public:
    TImagePicture() = default;
    explicit TImagePicture(QImage image) : Image(std::move(image)) {}
    TRgbPicture Pixels() override { return RgbPictureOf(Image); }
    QImage Image;
};

// A picture source that holds a picture already opaque.
class TRgbPictureSource : public TPictureSource {
public:
    explicit TRgbPictureSource(TRgbPicture picture) : Picture(std::move(picture)) {}
    TRgbPicture Pixels() override { return Picture; }

private:
    TRgbPicture Picture;
};
