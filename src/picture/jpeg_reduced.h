#pragma once

#include <QtGlobal>
#include <memory>

struct jpeg_decompress_struct;

// A Huffman-coded JPEG decoded at a half, a quarter or an eighth of its size, each decoded pixel
// the mean of the full-size pixels it stands for (worked out from the file's coefficients, before
// any rounding), for runs at a size in characters that need fewer pixels than the picture has.
//
// Reading the Huffman codes is what a scaled decoding spends its time on, and they can only be
// read in order from the start. So in a baseline file a second thread starts reading through the codes part-way in,
// as if a group of blocks began there: codes fall into step within a few blocks, and it keeps a
// reader at every so many groups. Once the first thread, decoding from the start, stands where
// one of those readers stands, where every later group begins is known, and both threads decode
// the rest, a row of groups at a time. Where they never meet, the first thread decodes on alone;
// the pixels are the same either way.
//
// A file with restart markers is read on one thread, each interval from its marker on. A
// progressive file's scans are read a row of groups at a time, each scan with a reader of its
// own, keeping only the coefficients the reduced size needs; on two threads the scans are shared
// out between them. The pixels are those of the same coefficients coded in one scan.
//
// It takes 8-bit grey, YCbCr or RGB, baseline (one interleaved scan) or progressive, its colour
// sampled as densely as its brightness or half as densely either way: anything else, and a
// progressive file whose scans libjpeg would refuse or warn about, is left to libjpeg. A fault in
// the codes fails the lines, as libjpeg's warnings do.
class TReducedJpeg {
public:
    // Null unless the file is of the kind taken here; `eighths` is 1, 2 or 4.
    static std::unique_ptr<TReducedJpeg> Open(const uchar *data, qsizetype size, int eighths);
    // The same for a file whose header libjpeg has read (`header` need not outlive the decoder).
    static std::unique_ptr<TReducedJpeg> Open(const jpeg_decompress_struct &header, const uchar *data, qsizetype size,
                                              int eighths);
    virtual ~TReducedJpeg() = default;

    // Before the first line: starts a second thread reading from the middle of the codes (a
    // progressive file's: reading some of its scans), when `split` is set and the memory for what
    // it reads can be had.
    virtual bool Start(bool split) = 0;
    // Before Start: where the second thread starts reading, as a share of the codes, for tests
    // that choose where the threads meet.
    virtual void StartSecondReaderAt(double share) = 0;
    // The number of groups of blocks (MCUs) found from the second thread's reading; 0 until the
    // threads meet, or when they do not.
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
