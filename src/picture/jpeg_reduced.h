#pragma once

#include <QtGlobal>
#include <memory>

// A baseline JPEG decoded at a half, a quarter or an eighth of its size, each decoded pixel the
// mean of the full-size pixels it stands for (worked out from the file's coefficients, before
// any rounding), for runs that read nothing but the means of their tiles.
//
// Reading the Huffman codes is what a scaled decoding spends its time on, and they can only be
// read in order: so a second thread starts reading at the middle of the codes as if a block began
// there. Codes fall into step within a few blocks, and once the first thread reaches a place
// where the second began a group of blocks, both read the same from there on but for the running
// DC sums, which differ by a constant that is then added. Where they never meet, the first thread
// reads on alone; the pixels are the same either way.
//
// It takes one interleaved Huffman-coded scan of 8-bit grey, or of YCbCr or RGB with every
// component sampled alike, without restart markers: anything else is left to libjpeg. A fault in
// the codes fails the lines, as libjpeg's warnings do.
class TReducedJpeg {
public:
    // Null unless the file is of the kind taken here; `eighths` is 1, 2 or 4.
    static std::unique_ptr<TReducedJpeg> Open(const uchar *data, qsizetype size, int eighths);
    virtual ~TReducedJpeg() = default;

    // Before the first line: starts a second thread reading from the middle of the codes, when
    // `split` is set and the memory for what it reads can be had.
    virtual bool Start(bool split) = 0;
    // The number of groups of blocks (MCUs) the second thread read for the first; 0 until it is
    // known, or when it did not.
    virtual qint64 McusReadAhead() const = 0;

    // The picture's size as decoded: its own times the scale, rounded up.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool IsGrey() const = 0;
    // The next lines, as opaque 32-bit RGB, or as one byte a pixel for a grey picture's own
    // format; false when the file turns out damaged before their end.
    virtual bool ReadLines(uchar *lines, qsizetype stride, int count) = 0;
    virtual bool ReadNativeLines(uchar *lines, qsizetype stride, int count) = 0;
    // Reads the rest of the codes; false when anything in them is damaged.
    virtual bool Finish() = 0;
};
