#pragma once

#include "picture_lines.h"
#include "picture_source.h"

// Thrown when a picture file cannot be given by bands after all: it turns out damaged part-way,
// or a run asks for the picture whole. The caller reads the file whole instead.
struct TBandsUnavailable {};

// A picture file that a run converts band by band while it is decoded.
class TDecodedPicture : public TPictureSource {
public:
    explicit TDecodedPicture(TPictureLines &lines) : Lines(lines) {}
    TRgbPicture Pixels() override { throw TBandsUnavailable(); }
    std::unique_ptr<TPictureBands> Bands() override;

private:
    TPictureLines &Lines;
};
