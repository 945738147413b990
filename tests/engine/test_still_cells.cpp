// Frames of an animation handed to runs with a frame memory: a still background keeps its cells.
#include "char_list.h"
#include "engine_fakes.h"
#include "still_cells.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 12;
constexpr int kColumns = 24;
constexpr int kRows = 10;
constexpr int kSquare = 2; // tiles a side

// Sixteen glyphs of evenly spaced weights, each half of its coverage full, as if measured.
void AddGlyphs(TCharList &list)
{
    for (int i = 0; i < 16; ++i) {
        AddMeasured(list, char32_t(U'a' + i), i * 17);
        TInkCoverage coverage{};
        for (size_t part = 0; part < coverage.size(); ++part)
            coverage[part] = quint8(part < coverage.size() * size_t(i) / 16 ? 255 : 0);
        list.Chars.back()->Coverage = coverage;
    }
    list.CellWidth = kCellWidth;
    list.CellHeight = kCellHeight;
}

// A background of a gradient with a little noise of its own in every frame, as a dithered or
// compressed animation has, and a dark square at tile `square` of the row of tiles 3.
QImage Frame(int square, QRandomGenerator &noise)
{
    const int tileWidth = kCellWidth + 1, tileHeight = kCellHeight + 1;
    QImage image(kColumns * tileWidth, kRows * tileHeight, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int shake = int(noise.bounded(7)) - 3;
            const int tone = std::clamp(40 + x * 180 / image.width() + shake, 0, 255);
            line[x] = qRgb(tone, std::clamp(tone + 20, 0, 255), std::clamp(255 - tone + shake, 0, 255));
        }
    }
    QPainter(&image).fillRect(square * tileWidth, 3 * tileHeight, kSquare * tileWidth, kSquare * tileHeight,
                              QColor(10, 10, 10));
    return image;
}

bool UnderSquare(int square, int row, int column)
{
    return row >= 3 && row < 3 + kSquare && column >= square && column < square + kSquare;
}

struct TStillCase {
    const char *Name;
    bool Color;
    TMatching Matching;
    TDithering Dithering;
};

class StillCells : public testing::TestWithParam<TStillCase> {
protected:
    // The share of background cells that change from one frame to the next, over the frames;
    // and whether every cell the square enters or leaves changed at once.
    std::pair<double, bool> Changes(TFrameMemory *memory)
    {
        const TStillCase c = GetParam();
        TCharList list;
        AddGlyphs(list);
        list.UseColor = c.Color;
        list.Rendering.Matching = c.Matching;
        list.Rendering.Dithering = c.Dithering;
        list.FrameMemory = memory;
        QRandomGenerator noise(7);
        TRows before;
        int changed = 0, background = 0;
        bool squareOnTime = true;
        for (int frame = 0; frame < 8; ++frame) {
            TImagePicture picture(Frame(2 + frame * 2, noise));
            list.SetPicture(&picture);
            list.Convert();
            list.SetPicture(nullptr);
            const TRows &rows = list.Data.Rows;
            if (frame > 0)
                for (int row = 0; row < kRows; ++row)
                    for (int column = 0; column < kColumns; ++column) {
                        const bool differs = rows[size_t(row)][size_t(column)] != before[size_t(row)][size_t(column)];
                        const bool now = UnderSquare(2 + frame * 2, row, column);
                        const bool then = UnderSquare(frame * 2, row, column);
                        if (now != then)
                            squareOnTime = squareOnTime && differs;
                        else if (!now) {
                            ++background;
                            changed += differs;
                        }
                    }
            before = rows;
        }
        return {double(changed) / background, squareOnTime};
    }
};

TEST_P(StillCells, AStillBackgroundKeepsItsCellsAndAMovingSquareIsNeverLate)
{
    TFrameMemory memory;
    const auto [kept, squareOnTime] = Changes(&memory);
    EXPECT_LE(kept, 0.01);
    EXPECT_TRUE(squareOnTime);
    // Converted alone, the frames' noise does flip the background's cells.
    const auto [alone, aloneOnTime] = Changes(nullptr);
    EXPECT_GE(alone, 0.05);
    EXPECT_TRUE(aloneOnTime);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, StillCells,
    testing::Values(TStillCase{"ClassicMonoDiffused", false, TMatching::Classic, TDithering::Diffusion},
                    TStillCase{"ClassicColour", true, TMatching::Classic, TDithering::None},
                    TStillCase{"ShapeColour", true, TMatching::Shape, TDithering::None},
                    TStillCase{"ShapeDiffused", true, TMatching::Shape, TDithering::Diffusion}),
    [](const testing::TestParamInfo<TStillCase> &test) { return std::string(test.param.Name); });

} // namespace
