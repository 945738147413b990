#pragma once

#include "picture_source.h"
#include "render_options.h"

#include <QSize>
#include <QSizeF>
#include <memory>

class TPixelCurve;

// How a picture is scaled for a run at a size in characters, by what the run reads of each tile:
// a run that reads only each tile's mean colour needs one pixel a tile, so the picture may be
// decoded far smaller than one that looks inside its tiles.
class TTileScaling {
public:
    virtual ~TTileScaling() = default;
    // The least size the picture must have, as decoded, for a run over `cells` characters of this
    // cell size to read what it reads from the full-size picture.
    virtual QSize LeastSize(QSize cells, QSize cellSize) const = 0;
    // The picture, filling `area` of the bands' pixels from their top left corner, scaled to
    // exactly the pixels a run with this cell size turns into `cells` characters. Throws TError
    // as ScaleToCells does; whatever the bands throw passes through.
    virtual std::unique_ptr<TPictureSource> Scale(TPictureBands &picture, QSizeF area, QSize cells,
                                                  QSize cellSize) const = 0;
    std::unique_ptr<TPictureSource> Scale(const TRgbPicture &picture, QSize cells, QSize cellSize) const;
};

// The scaling for a run with these options: only the classic matching reads nothing but each
// tile's mean, and only while no curve maps the pixels first, since the mean of mapped pixels is
// not the mapped mean.
const TTileScaling &TileScalingFor(const TRenderOptions &rendering, const TPixelCurve *curve);

// A picture of one pixel a tile, handed to a run as tiles of that pixel's colour: the lines are
// made as they are asked for, so that the tiles are never held whole for a run that reads bands.
class TTileMeansPicture : public TPictureSource {
public:
    TTileMeansPicture(TRgbPicture means, QSize tile);
    // The tiles whole, made at the first call and kept. Throws TError when they cannot be held.
    TRgbPicture Pixels() override;
    std::unique_ptr<TPictureBands> Bands() override;

private:
    class TTileBands;
    TRgbPicture SpreadTiles() const;
    TRgbPicture Means;
    QSize Tile;
    TRgbPicture Tiles;
};
