#pragma once

#include "picture_source.h"

#include <QSize>
#include <memory>

class TPictureLines;
class TTileScaling;

// Thrown when a picture file cannot be given by bands after all: it turns out damaged part-way,
// or a run asks for the picture whole. The caller reads the file whole instead.
struct TBandsUnavailable {};

// A picture file's lines handed to a run band by band as they are decoded; a band the file turns
// out unable to give throws TBandsUnavailable.
std::unique_ptr<TPictureBands> BandsOfLines(TPictureLines &lines);

// A picture file's lines scaled for a run over `cells` characters of this cell size: decoded band
// by band at the least size the scaling reads (a JPEG by a half, a quarter or an eighth), on as
// many as `threads` threads. The converter's --columns and the program's size in characters both
// run over it, so that both give the same text from the same file. Null where the lines cannot
// give it: the file turns out damaged, or the scaled picture would be past the pixel limit; the
// caller then scales the whole picture, whose reading reports the fault. Throws what the scaling
// throws.
std::unique_ptr<TPictureSource> ScaleDecodedLines(TPictureLines &lines, QSize cells, QSize cellSize,
                                                  const TTileScaling &scaling, int threads);

// All of the lines, read into a picture of their own; a null picture where the file turns out
// damaged.
TRgbPicture ReadWholeLines(TPictureLines &lines);
