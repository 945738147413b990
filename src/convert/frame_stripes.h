#pragma once

#include "char_list.h"
#include "convert_settings.h"
#include "frame_painter.h"
#include "glyph_table.h"
#include "run_setup.h"
#include "still_cells.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads kept for the whole of an animation, each running its share of every frame, so that a
// frame too small to be worth starting threads for is still split across cores.
class TWorkerGang {
public:
    // `count` workers beside the thread that calls Run; fewer when the system gives fewer.
    explicit TWorkerGang(int count);
    ~TWorkerGang();
    TWorkerGang(const TWorkerGang &) = delete;
    TWorkerGang &operator=(const TWorkerGang &) = delete;

    // The shares Run hands out: the workers and the calling thread.
    int Shares() const { return int(Workers.size()) + 1; }
    // Runs job(0) here and job(1) to job(Shares() - 1) on the workers; returns when all are done,
    // rethrowing the first failure.
    void Run(const std::function<void(int)> &job);

private:
    void Work(int share);

    std::vector<std::thread> Workers;
    std::mutex Mutex;
    std::condition_variable Started;
    std::condition_variable Done;
    const std::function<void(int)> *Job = nullptr;
    quint64 Generation = 0;
    int Running = 0;
    bool Quit = false;
    std::exception_ptr Failure;
};

// An animation's frames cut into stripes of whole rows of tiles, each converted by an engine of
// its own that keeps a frame memory of its own. A cell's stillness depends only on its own tile
// in the frames before, and a run that carries nothing from tile to tile gives each tile the cell
// a run over the whole frame gives it, so the joined stripes are the frame a single run makes.
class TFrameStripes {
public:
    // `first` is the converter's own engine, which takes the top stripe with the frame memory
    // the converter was handed; the others are made like it.
    TFrameStripes(TCharList &first, const TConvertSettings &settings, const TGlyphTable &glyphs,
                  const TRunSetup &setup, int stripes);

    // The stripes worth cutting a frame of this many rows of tiles into.
    int StripesFor(int tileRows) const;
    // Converts the frame, whose lines the picture holds whole.
    TFrameCells Convert(const TRgbPicture &frame, int tileHeight);
    // A new animation: what the stripes' memories kept is forgotten; none: no stillness.
    void UseFrameMemory(bool on);

private:
    TCharList &First;
    std::vector<std::unique_ptr<TCharList>> Others;
    std::vector<std::unique_ptr<TFrameMemory>> Memories;
    TWorkerGang Gang;
    bool Remembering = false;
};
