/*
 * Hands out a picture's lines band by band from a borrowed TPictureLines, which must outlive the
 * bands.
 */
#include "decoded_picture.h"

namespace {

class TDecodedBands : public TPictureBands {
public:
    explicit TDecodedBands(TPictureLines &lines) : Picture(lines) {}
    QSize Size() const override { return Picture.Size(); }

    TPixels Lines(int top, int bottom) override
    {
        qsizetype stride = 0;
        const uchar *lines = Picture.Lines(top, bottom, stride);
        if (!lines)
            throw TBandsUnavailable();
        // Width and height are the whole picture's, not the band's; `top` says where these lines
        // begin.
        return TPixels(lines, stride, Size().width(), Size().height(), top);
    }

private:
    TPictureLines &Picture;
};

} // namespace

std::unique_ptr<TPictureBands> TDecodedPicture::Bands()
{
    return std::make_unique<TDecodedBands>(Lines);
}
