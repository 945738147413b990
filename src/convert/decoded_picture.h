#pragma once

#include "decoded_scaling.h"
#include "picture_lines.h"
#include "picture_source.h"

// A picture file that a run converts band by band while it is decoded.
class TDecodedPicture : public TPictureSource {
public:
    explicit TDecodedPicture(TPictureLines &lines) : Lines(lines) {}
    TRgbPicture Pixels() override { throw TBandsUnavailable(); }
    std::unique_ptr<TPictureBands> Bands() override { return BandsOfLines(Lines); }

private:
    TPictureLines &Lines;
};
