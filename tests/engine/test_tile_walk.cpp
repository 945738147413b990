// The tile walk: the same text on any number of threads, in every mode, whatever happens mid-run.
#include "char_list.h"
#include "engine_fakes.h"
#include "mosaic_cells.h"
#include "tone_diffuser.h"
#include "thread_choice.h"

#include <bit>
#include <gtest/gtest.h>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 12;

// Blank, upper half, lower half, full, as if measured: coverage for shaped cells, layout for
// detail matching.
void AddHalfBlocks(TCharList &list)
{
    const struct {
        char32_t Ch;
        int First, End; // in eighths of the cell's height
    } glyphs[] = {{U' ', 0, 0}, {U'\u2580', 0, 4}, {U'\u2584', 4, 8}, {U'\u2588', 0, 8}};
    for (const auto &g : glyphs) {
        AddMeasured(list, g.Ch, (g.End - g.First) * 255 / 8);
        TCharRec &rec = *list.Chars.back();
        for (int row = 0; row < kCoverageRows; ++row)
            for (int column = 0; column < kCoverageColumns; ++column)
                rec.Coverage[size_t(row * kCoverageColumns + column)] =
                    row * 8 / kCoverageRows >= g.First && row * 8 / kCoverageRows < g.End ? 255 : 0;
        for (int row = 0; row < kLayoutRows; ++row)
            for (int column = 0; column < kLayoutColumns; ++column)
                rec.Layout[size_t(row * kLayoutColumns + column)] =
                    row * 8 / kLayoutRows >= g.First && row * 8 / kLayoutRows < g.End ? 255 : 0;
    }
    list.CellWidth = kCellWidth;
    list.CellHeight = kCellHeight;
}

// Every pattern of 2 x 4 dots as an octant, as if measured, so that a diffused detail run places
// the dots of its tiles itself.
void AddDotPatterns(TCharList &list)
{
    for (int pattern = 0; pattern < 256; ++pattern) {
        AddMeasured(list, OctantChar(pattern), std::popcount(unsigned(pattern)) * 255 / 8);
        TCharRec &rec = *list.Chars.back();
        for (int row = 0; row < kLayoutRows; ++row)
            for (int column = 0; column < kLayoutColumns; ++column) {
                const int dot = row * kDotRows / kLayoutRows * kDotColumns + column * kDotColumns / kLayoutColumns;
                rec.Layout[size_t(row * kLayoutColumns + column)] = pattern >> dot & 1 ? 255 : 0;
            }
    }
    list.CellWidth = kCellWidth;
    list.CellHeight = kCellHeight;
}

// Tiles split in two across or down, in turn, each half in a colour of its own, over a smooth
// ramp, so that diffusion has errors to carry.
QImage MixedTiles(int columns, int rows)
{
    const int tileWidth = kCellWidth + 1, tileHeight = kCellHeight + 1;
    QImage image(columns * tileWidth - 3, rows * tileHeight - 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int column = x / tileWidth, row = y / tileHeight;
            const bool down = (column + row) % 2 == 1;
            const bool first = down ? x % tileWidth < tileWidth / 2 : y % tileHeight < tileHeight / 2;
            const int seed = (column * 31 + row * 17) * (first ? 3 : 5) % 97 + x * 80 / image.width() + y / 10;
            image.setPixel(x, y, qRgb(seed % 256, seed * 7 % 256, (seed * 13 + x) % 256));
        }
    return image;
}

struct TWalkMode {
    const char *Name;
    TMatching Matching;
    TDithering Dithering;
    bool Color;
    bool ColorCells = false;
    bool Dots = false; // a set of every pattern of dots rather than the half blocks
};

struct TWalkEvent {
    const char *Name;
    // A glyph joins the table at this progress caption (a yield at a set tile, as the time
    // between yields differs from run to run); Esc is pressed after this many characters.
    int AddGlyphAtCaption = 0;
    int CancelAt = 0;
};

struct TWalkResult {
    QStringList Calls;
    TRows Rows;
    TBackgroundRows Backgrounds;
    bool Cancelled;
};

TWalkResult RunWalk(const QImage &image, const TWalkMode &mode, const TWalkEvent &event, int threads)
{
    TCharList list;
    if (mode.Dots)
        AddDotPatterns(list);
    else
        AddHalfBlocks(list);
    TImagePicture source(image);
    TRecordingOutput output;
    output.OnCharacter = [&](int n) {
        if (n == event.CancelAt)
            list.Cancel();
    };
    TRecordingProgress progress;
    progress.OnCaption = [&](qsizetype n) {
        if (n == event.AddGlyphAtCaption) {
            // The left half block.
            AddMeasured(list, U'\u258C', 128);
            TCharRec &rec = *list.Chars.back();
            for (int row = 0; row < kCoverageRows; ++row)
                for (int column = 0; column < kCoverageColumns / 2; ++column)
                    rec.Coverage[size_t(row * kCoverageColumns + column)] = 255;
            for (int row = 0; row < kLayoutRows; ++row)
                for (int column = 0; column < kLayoutColumns / 2; ++column)
                    rec.Layout[size_t(row * kLayoutColumns + column)] = 255;
        }
    };
    list.ProgressLabel = &progress;
    list.SetPicture(&source);
    list.SetOutput(&output);
    list.UseColor = mode.Color;
    list.Rendering.Matching = mode.Matching;
    list.Rendering.Dithering = mode.Dithering;
    list.Rendering.ColorCells = mode.ColorCells;
    list.Threads = threads;
    list.Convert();
    return {output.Calls, list.Data.Rows, list.Data.Backgrounds, list.Cancelled};
}

// Every mode gives the same text on 1, 2 and all the machine's threads (and on more threads than
// rows of tiles are ever under way at once), cell by cell and call by call on the text window:
// as it runs; when a glyph joins the table part-way through a row (the cells chosen ahead with
// the table as it was are chosen again, and what diffusion carried from them is taken back); and
// when Esc stops it after the tile under way.
TEST(TileWalk, EveryModeGivesTheSameTextOnAnyNumberOfThreads)
{
    const int columns = 133, rows = 78; // about 1.2 million pixels, enough for threads
    const QImage image = MixedTiles(columns, rows);
    const TWalkMode modes[] = {
        {"shaped, colour", TMatching::Shape, TDithering::None, true},
        {"shaped, monochrome", TMatching::Shape, TDithering::None, false},
        {"shaped, colour, diffused", TMatching::Shape, TDithering::Diffusion, true},
        {"shaped, monochrome, diffused", TMatching::Shape, TDithering::Diffusion, false},
        {"detail", TMatching::Detail, TDithering::None, false},
        {"detail, diffused", TMatching::Detail, TDithering::Diffusion, false},
        {"detail, diffused, cell colours", TMatching::Detail, TDithering::Diffusion, true, true},
        {"detail, diffused, dots placed", TMatching::Detail, TDithering::Diffusion, false, false, true},
        {"classic, diffused", TMatching::Classic, TDithering::Diffusion, true},
        {"classic", TMatching::Classic, TDithering::None, true},
    };
    const TWalkEvent events[] = {
        {"whole run"},
        {"a glyph added", 31},
        {"Esc in a row", 0, 5 * columns + 10},
        {"Esc at a row's end", 0, 7 * columns},
    };
    const int threadCounts[] = {2, MachineThreads(), 40};
    for (const TWalkMode &mode : modes)
        for (const TWalkEvent &event : events) {
            SCOPED_TRACE(std::string(mode.Name) + ", " + event.Name);
            const TWalkResult alone = RunWalk(image, mode, event, 1);
            EXPECT_EQ(alone.Cancelled, event.CancelAt > 0);
            if (event.AddGlyphAtCaption > 0) {
                EXPECT_TRUE(alone.Calls.contains(QStringLiteral("char \u258C")));
            }
            size_t cells = 0;
            for (const TRow &row : alone.Rows)
                cells += row.size();
            EXPECT_EQ(cells, size_t(event.CancelAt > 0 ? event.CancelAt : columns * rows));
            for (const int threads : threadCounts) {
                SCOPED_TRACE(threads);
                const TWalkResult shared = RunWalk(image, mode, event, threads);
                EXPECT_EQ(shared.Calls, alone.Calls);
                EXPECT_EQ(shared.Rows, alone.Rows);
                EXPECT_EQ(shared.Backgrounds, alone.Backgrounds);
                EXPECT_EQ(shared.Cancelled, alone.Cancelled);
            }
        }
}

} // namespace
