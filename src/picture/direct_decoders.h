#pragma once

#include <QImage>
#include <QSize>
#include <memory>

// Decoders that read the common kinds of PNG and JPEG straight through their libraries, faster
// than Qt's readers and to the same pixels in the same image format. Each hands back a null
// image for a file it leaves to Qt: a kind it does not decode (interlaced PNG, CMYK
// JPEG...) or a file with anything wrong in it, so that every damaged file is read, and its fault
// reported, exactly as before. A picture past the pixel limit throws TError, as Qt's path does.
// The image holds the pixels alone: the colour space, resolution and texts that Qt's readers take
// from a file are not attached, since the conversion reads pixels only and never manages colour.

// Makes the image a decoder fills; every pixel of it is written.
using TImageAllocator = QImage (*)(QSize size, QImage::Format format);

bool IsPng(const uchar *data, qsizetype size);
// A PNG chunk that says it is far longer than the rest of the file: Qt's reader would set that
// much memory aside, gigabytes for a few hundred bytes, before it finds the file cut short.
bool PngClaimsFarMoreThanItHolds(const uchar *data, qsizetype size);
bool IsJpeg(const uchar *data, qsizetype size);
// A Huffman-coded JPEG whose data after its header cannot hold even one bit for every 8x8 block of
// its largest component, the least any complete file spends: what it holds is a sliver of the
// picture it claims, and decoding would still fill the rest, a gigabyte for a few hundred bytes.
bool JpegHoldsFarLessThanItClaims(const uchar *data, qsizetype size);

// The whole picture, turned upright as its Exif orientation says; a 16-bit PNG as the opaque
// 32-bit RGB picture the engine reads, made a band at a time, as it would be from Qt's image. Throws TError(kDamagedError)
// for data a decoder finds damaged past its header, which no other reader should pass off as whole.
QImage DecodePngDirectly(const uchar *data, qsizetype size, TImageAllocator allocate);
QImage DecodeJpegDirectly(const uchar *data, qsizetype size, TImageAllocator allocate);
// The picture turned as an Exif orientation (orientation.h) says, into an image of its own.
QImage OrientedImage(const QImage &stored, int orientation);

// The same decoders a few lines at a time, top to bottom, straight to opaque 32-bit RGB (a grey
// picture spread to equal red, green and blue), for a run that never holds the whole picture.
// They take the kinds whose pixels need nothing else: PNG without transparency and JPEG.
class TLineDecoder {
public:
    virtual ~TLineDecoder() = default;
    // The next `count` lines, `stride` bytes apart; false when the file turns out damaged.
    virtual bool ReadLines(uchar *lines, qsizetype stride, int count) = 0;
    // Reads the file past its last line; false when what follows the pixels is damaged.
    virtual bool Finish() = 0;
    // After a read that failed: whether the file's data is damaged (corrupt or ended early), which
    // another reader would fill in and pass off as whole, rather than of a kind left to Qt.
    virtual bool Damaged() const { return false; }
    // Whether Skip passes over lines faster than decoding them, giving the same lines after them.
    virtual bool CanSkip() const { return false; }
    // Passes over the next lines without drawing them; false when the file is damaged there.
    virtual bool Skip(int /*lines*/) { return false; }
    // Before the first line: decodes the picture at a smaller size, still at least `atLeast` each
    // way, where the file's kind makes that cheaper than decoding it whole, on as many as
    // `threads` threads. Gives the scale, 1 where the kind cannot, and sets `size` to the size the
    // lines will have: the picture's size times the scale, rounded up.
    virtual double ReduceTo(QSize /*atLeast*/, QSize & /*size*/, int /*threads*/) { return 1; }

    // The file's own pixel format, in which ReadNativeLines gives the lines: 32-bit RGB, 32-bit
    // ARGB or 8-bit grey, as Qt's readers give them; for a 16-bit PNG, 16-bit grey, 64-bit RGBX
    // or 64-bit RGBA, whose lines ReadLines does not give.
    virtual QImage::Format NativeFormat() const = 0;
    virtual bool ReadNativeLines(uchar *lines, qsizetype stride, int count) = 0;
};

inline bool IsSixteenBit(QImage::Format format)
{
    return format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64;
}

// Null for a file the line decoders leave to the whole-picture path (16-bit PNG among them); the
// data must outlive the decoder.
std::unique_ptr<TLineDecoder> OpenPngLines(const uchar *data, qsizetype size, QSize &pictureSize);
// The PNG decoder for every kind the whole-picture decoder takes, transparent ones included.
std::unique_ptr<TLineDecoder> OpenPngDecoder(const uchar *data, qsizetype size, QSize &pictureSize);
std::unique_ptr<TLineDecoder> OpenJpegLines(const uchar *data, qsizetype size, QSize &pictureSize);
