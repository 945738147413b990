#pragma once

#include "frame_painter.h"

#include <vector>

// The text of every frame of an animation as Generate left it.
struct TTextAnimation {
    std::vector<TFrameCells> Frames;
    // How many times the file asks to be played; 0 for ever.
    int Plays = 0;
    // The frames of the file, more than were converted when a run was stopped; 0 where the file
    // does not say.
    int FileFrames = 0;
};
