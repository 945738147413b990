#pragma once

#include <QSize>
#include <QString>
#include <memory>

// A PNG or JPEG file decoded to opaque 32-bit RGB a few lines at a time, on a thread of its own
// that runs a bounded number of lines ahead of the reader: a run converts the picture while it is
// being decoded, and the whole picture is never held. A picture no taller than the lines held
// ahead is decoded at once, on the reader's thread. The pixels are those ReadPictureFile gives.
// A fault in the file shows only as its lines are read; the caller then reads the file with
// ReadPictureFile, which reports the fault as always.
class TPictureLines {
public:
    // Null unless the file is a PNG or JPEG that the line decoders take, within the pixel limit;
    // every other file, and every fault found in its header, is for ReadPictureFile. The decoding
    // starts with the first band asked for. Never throws.
    static std::unique_ptr<TPictureLines> Open(const QString &fileName) { return Open(fileName, 0); }
    ~TPictureLines();
    TPictureLines(const TPictureLines &) = delete;
    TPictureLines &operator=(const TPictureLines &) = delete;

    // The lines from `first` to the picture's end, decoded on another thread by a second decoder
    // that passes over the lines above without drawing them, so that two runs can share a picture.
    // Null when the file's kind cannot pass over lines faster than it decodes them.
    std::unique_ptr<TPictureLines> OpenFrom(int first) const;
    // Ends these lines before line `end`, the rest being read through OpenFrom; false once the
    // decoding has started.
    bool EndBefore(int end);

    // Before the first band: decodes the picture at a smaller size, still at least `atLeast` each
    // way, where the file's kind makes that cheaper than decoding it whole (a JPEG by a half, a
    // quarter or an eighth), on as many as `threads` threads where the kind gains from a second
    // one. Gives the scale, 1 when the size stays. Size() then gives the
    // picture's size times the scale, rounded up: the last line and column may stand for less
    // of the picture than the others. Not for lines opened from the middle or ended early.
    double ReduceTo(QSize atLeast, int threads = 1);

    // Before the first band: decodes the lines on the reader's thread as the bands are asked
    // for, for a reader with no core to spare.
    void DecodeOnReaderThread();

    // The picture's width and the number of lines these are.
    QSize Size() const;
    // Lines top to bottom (inclusive), `stride` bytes apart. Bands are asked for in order, top to
    // bottom, each once, and last until the next call. Null when the file turns out damaged before
    // the band's last line, or the band is taller than the lines held ahead.
    const uchar *Lines(int top, int bottom, qsizetype &stride);
    // Waits for the decoding to end; false when the file is damaged anywhere.
    bool Finish();

private:
    class TDecoding;
    static std::unique_ptr<TPictureLines> Open(const QString &fileName, int first);
    TPictureLines(const QString &fileName, std::unique_ptr<TDecoding> decoding);
    QString FileName;
    std::unique_ptr<TDecoding> Decoding;
};

// Whether reading the file may need the font system, which only an application started on the
// main thread provides: Qt's SVG reader draws an SVG's text with it. PNG, JPEG, bitmaps, GIF,
// WebP, TIFF, HEIF and JPEG XL never do; anything else might be an SVG, whatever its name says. What is not a regular file, or
// cannot be read, says no: reading it reports its own fault.
bool MayNeedFontSystem(const QString &fileName);
