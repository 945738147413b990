#pragma once

#include "direct_decoders.h"

#include <memory>

// A line decoder's picture turned upright as an Exif orientation (orientation.h) says. A turned
// picture's first line needs the stored picture's last line or column, so the stored lines are
// all decoded with the first line asked for, each band put where it lies in the upright picture:
// the one picture held is the upright one, at the size the decoder was reduced to.
std::unique_ptr<TLineDecoder> TurnedUpright(std::unique_ptr<TLineDecoder> stored, QSize storedSize, int orientation);
