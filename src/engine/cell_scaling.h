#pragma once

#include "picture_source.h"

#include <QSize>
#include <QSizeF>
#include <array>
#include <vector>

// How many characters across and down show the picture in its own proportions when each
// character takes `screenCell` on screen, within `columns` and `rows`; 0 lets that side follow
// the other. At least one of them must be positive.
QSize CellCount(QSize picture, int columns, int rows, QSizeF screenCell);

// The picture scaled to exactly the pixels that a run with this cell size turns into `cells`
// characters: a tile is one pixel larger than the cell each way. Each pixel is the average of the
// part of the picture it covers, as the run averages each tile; a side that grows is
// interpolated. Throws TError when the scaled picture would pass the pixel limit or cannot be
// held.
TRgbPicture ScaleToCells(const TRgbPicture &picture, QSize cells, QSize cellSize);

// The same for a picture handed over band by band, top to bottom, which is never held whole:
// only the scaled picture is. Whatever the bands throw passes through. The picture fills
// `pictureArea` of the bands' pixels, from their top left corner: a picture decoded at a reduced
// size fills its last line and column only in part.
TRgbPicture ScaleToCells(TPictureBands &picture, QSizeF pictureArea, QSize cells, QSize cellSize);

// The pixels ScaleToCells makes for `cells`, checked against the pixel limit. Throws TError.
QSize ScaledPictureSize(QSize cells, QSize cellSize);

// Scales a picture handed over one line at a time, top to bottom, holding only the scaled picture
// and the few lines of it still being summed: the scaling of ScaleToCells for a picture that is
// being decoded.
class TLineScaler {
public:
    // The picture fills `area` of the `from` pixels. Throws std::bad_alloc when the scaled
    // picture cannot be held.
    TLineScaler(QSize from, QSizeF area, QSize to);
    TLineScaler(const TLineScaler &) = delete;
    TLineScaler &operator=(const TLineScaler &) = delete;

    // The next line of the picture, opaque 32-bit RGB, `from.width()` pixels.
    void AddLine(const quint32 *line);
    // The scaled picture, once every line has been added.
    TRgbPicture Result();

    // A pixel's blue, green, red and alpha, in the order of its bytes, as floats.
    using TChannels = float __attribute__((vector_size(16)));
    // The same channels summed over lines.
    using TSummedPixel = std::array<quint16, 4>;

    // Which source pixels make one scaled pixel along a side, with their weights.
    struct TTaps {
        std::vector<int> First;
        std::vector<int> Count;
        std::vector<int> Offset;
        std::vector<float> Weights;
        // The same taps with `Span` for every scaled pixel, from SpanFirst on, those it does not
        // use weighing nothing: a loop of fixed length, whose sums come out as the taps' own.
        int Span = 0;
        std::vector<int> SpanFirst;
        std::vector<float> SpanWeights;
    };

private:
    void AddWholeLine(int row, const quint32 *line);
    void AddWholeLines();
    void FinishRow(int row);
    TChannels *SumsOf(int row);

    QSize From;
    QSize To;
    TTaps Across;
    TTaps Down;
    int NextLine = 0;
    // The first scaled row some source line still adds to.
    int OpenRow = 0;
    // One line scaled across.
    std::vector<TChannels> Scaled;
    // The rows still being summed, row r in slot r % Slots.
    int Slots = 1;
    std::vector<TChannels> Sums;
    // Most lines of a row each lie whole within it and weigh the same: those are summed as
    // whole numbers and scaled across once, as scaling each across costs ten times as much.
    // WholeWeight is 0 where the picture grows down and no line lies whole within a row.
    float WholeWeight = 0;
    int WholeRow = 0;
    int WholeLineCount = 0;
    std::vector<TSummedPixel> WholeLines;
    std::vector<TChannels> ScaledWholeLines;
    struct TPixelBlock;
    std::shared_ptr<TPixelBlock> Pixels;
};
