/*
 * Wraps a line decoder so that its lines come out upright. The first read, or Finish if nothing
 * was read, pulls the whole stored picture through in bands, places them in one upright buffer and
 * finishes the inner decoder; later reads copy from that buffer. ReduceTo has to come before that,
 * since the buffer is sized from StoredSize as it stands when decoding begins.
 */
#include "oriented_lines.h"

#include "orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sets only how much is held at once: for lines of 4000 pixels, the band takes 256,000 bytes.
constexpr int kBandLines = 16;

class TOrientedLines : public TLineDecoder {
public:
    TOrientedLines(std::unique_ptr<TLineDecoder> stored, QSize storedSize, int orientation)
        : Stored(std::move(stored)), StoredSize(storedSize), Orientation(orientation)
    {
    }

    bool ReadLines(uchar *lines, qsizetype stride, int count) override
    {
        if (!Decoded && !DecodeWhole())
            return false;
        const QSize upright = OrientedSize(StoredSize, Orientation);
        // Asking past the last upright line fails as a whole: nothing is copied and Line stays
        // put.
        if (Line + count > upright.height())
            return false;
        const qsizetype lineBytes = qsizetype(upright.width()) * 4;
        for (int i = 0; i < count; ++i, ++Line)
            std::memcpy(lines + stride * i, Upright.get() + lineBytes * Line, size_t(lineBytes));
        return true;
    }
    // The inner decoder was finished inside DecodeWhole, so this reports the result kept from
    // then. Damage found only at that point does not fail ReadLines, just this call.
    bool Finish() override { return (Decoded || DecodeWhole()) && Finished; }
    bool Damaged() const override { return Stored->Damaged(); }

    // The run asks for an upright size; the stored picture is reduced to that size turned back.
    double ReduceTo(QSize atLeast, QSize &size, int threads) override
    {
        QSize stored = StoredSize;
        // With orientation 6, a request for at least 300 by 400 is passed on as 400 by 300; if the
        // decoder settles on 500 by 375, the caller is told 375 by 500.
        const double scale = Stored->ReduceTo(OrientedSize(atLeast, Orientation), stored, threads);
        StoredSize = stored;
        size = OrientedSize(stored, Orientation);
        return scale;
    }

    // The buffer holds four bytes a pixel whatever the inner decoder's own format is, so native
    // lines are the ordinary ones.
    QImage::Format NativeFormat() const override { return QImage::Format_RGB32; }
    bool ReadNativeLines(uchar *lines, qsizetype stride, int count) override { return ReadLines(lines, stride, count); }

private:
    bool DecodeWhole()
    {
        Decoded = true;
        const QSize upright = OrientedSize(StoredSize, Orientation);
        // Not cleared: every pixel is written before it is read.
        Upright.reset(new uchar[size_t(upright.width()) * size_t(upright.height()) * 4]);
        const qsizetype stride = qsizetype(StoredSize.width()) * 4;
        std::vector<uchar> band(size_t(stride) * kBandLines);
        for (int top = 0; top < StoredSize.height(); top += kBandLines) {
            // The last band may be short: 50 lines are read as 16, 16, 16 and 2.
            const int count = std::min(kBandLines, StoredSize.height() - top);
            if (!Stored->ReadLines(band.data(), stride, count))
                return false;
            PlaceOrientedLines(band.data(), stride, top, count, StoredSize, Orientation, 4, Upright.get(),
                               qsizetype(upright.width()) * 4);
        }
        Finished = Stored->Finish();
        return true;
    }

    std::unique_ptr<TLineDecoder> Stored;
    QSize StoredSize;
    int Orientation;
    std::unique_ptr<uchar[]> Upright;
    int Line = 0;
    bool Decoded = false;
    // What the inner decoder's Finish returned; stays false when a band could not be read.
    bool Finished = false;
};

} // namespace

std::unique_ptr<TLineDecoder> TurnedUpright(std::unique_ptr<TLineDecoder> stored, QSize storedSize, int orientation)
{
    // A null decoder is handed back as null, and an upright picture keeps its own decoder, which
    // spares the whole-picture buffer.
    if (!stored || orientation == kUpright)
        return stored;
    return std::make_unique<TOrientedLines>(std::move(stored), storedSize, orientation);
}
