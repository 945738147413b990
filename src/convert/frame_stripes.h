#pragma once

#include "char_list.h"
#include "convert_settings.h"
#include "frame_painter.h"
#include "frame_queue.h"
#include "glyph_table.h"
#include "run_setup.h"
#include "still_cells.h"

#include <memory>
#include <thread>
#include <vector>

// An animation's frames cut into stripes of whole rows of tiles, each stripe converted frame
// after frame on a thread of its own by an engine of its own with a frame memory of its own. A
// cell's stillness depends only on its own tile in the frames before, and a run that carries
// nothing from tile to tile gives each tile the cell a run over the whole frame gives it, so the
// joined stripes are the frames a single run makes. No stripe waits for the others between
// frames: each runs a few frames ahead of the slowest, so a frame too small to be worth starting
// threads for is still split across cores.
class TFrameStripes {
public:
    // Frames handed over and not yet taken back, at most.
    static constexpr int kFramesAhead = 4;

    // Throws std::system_error when its threads cannot be had.
    TFrameStripes(const TConvertSettings &settings, const TGlyphTable &glyphs, const TRunSetup &setup,
                  int stripes, int tileHeight, bool remember);
    ~TFrameStripes();
    TFrameStripes(const TFrameStripes &) = delete;
    TFrameStripes &operator=(const TFrameStripes &) = delete;

    // The stripes worth cutting a frame of this many rows of tiles into, of `most`.
    static int StripesFor(int tileRows, int most);

    // Hands the next frame, whose lines the picture holds whole, to every stripe; waits while
    // kFramesAhead frames are under way.
    void Send(const TRgbPicture &frame);
    // The cells of the earliest frame sent and not yet taken. Throws what a stripe's run threw.
    TFrameCells Receive();

private:
    struct TStripeCells {
        TRows Rows;
        TBackgroundRows Backgrounds;
    };
    struct TStripe {
        std::unique_ptr<TCharList> Engine;
        std::unique_ptr<TFrameMemory> Memory;
        TFrameChannel<std::shared_ptr<const TRgbPicture>> Frames{kFramesAhead};
        TFrameChannel<TStripeCells> Cells{kFramesAhead};
        std::thread Worker;
    };
    void Work(int index);
    void StopWorkers();
    TStripeCells ConvertStripe(int index, const TRgbPicture &frame);

    std::vector<std::unique_ptr<TStripe>> Stripes;
    int TileHeight;
};
