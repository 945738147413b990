#pragma once

#include "tile_walk.h"

#include <QSize>
#include <memory>
#include <vector>

// What each cell of the last frame was chosen from, kept from one run to the next so that a cell
// whose part of the picture has barely changed keeps its glyph and colours: a still background
// then shows the same cells frame after frame instead of flipping between near-equal choices.
class TFrameMemory {
public:
    // The change a tile may undergo and keep its cell: the mean, over the tile's pixels and
    // channels, of the squared difference of the channel values (0 to 255), the units of the
    // matchers' error. 0 keeps a cell only where its pixels are the same.
    static constexpr int kDefaultThreshold = 48;
    explicit TFrameMemory(int threshold = kDefaultThreshold) : Threshold(threshold) {}

    // Before a run, on its thread: a run of another size or tile forgets every cell.
    void Prepare(QSize picture, QSize tile);
    void Forget() { Tiles.clear(); }

    // The cell for the tile whose pixels are `pixels` (row by row, the tile's width a row): the
    // one kept if the tile changed little since it was chosen, else `chosen`, which is kept.
    // Tiles apart may be asked on threads apart.
    TChosenCell Keep(int row, int column, const std::vector<QRgb> &pixels, const TChosenCell &chosen);
    // The same in two steps, for a run whose tiles hand nothing on, so that a kept tile needs no
    // choice: whether the tile's cell is kept (then `cell` is it), else the pixels are taken to be
    // chosen from, and Chosen gives the cell.
    bool Kept(int row, int column, const std::vector<QRgb> &pixels, TChosenCell &cell);
    void Chosen(int row, int column, const TChosenCell &cell);

    QSize Tile() const { return TileSize; }
    QSize Picture() const { return PictureSize; }

private:
    struct TKept {
        std::vector<QRgb> Pixels;
        TChosenCell Cell;
        bool Known = false;
    };
    int Threshold;
    QSize PictureSize;
    QSize TileSize;
    int Columns = 0;
    std::vector<TKept> Tiles;
};

// The choice of a run handed a frame memory: the tiles are chosen by `inner` as always, and each
// cell is then held against what the memory kept of the tile.
class TStillChoice : public TCellChoice {
public:
    TStillChoice(TCellChoice &inner, TFrameMemory &memory) : Inner(inner), Memory(memory) {}
    std::unique_ptr<TTileBand> NewBand() const override;
    std::unique_ptr<TCellChooser> NewChooser() const override;
    int CarriedChannels() const override { return Inner.CarriedChannels(); }
    int CarriedError() const override { return Inner.CarriedError(); }
    int CarriedErrorLimit() const override { return Inner.CarriedErrorLimit(); }
    bool SharesRows() const override { return Inner.SharesRows(); }

private:
    TCellChoice &Inner;
    TFrameMemory &Memory;
};
