/*
 * Turns a text size into a grid of characters and serves the source's picture scaled to it.
 * SetSize only records the request; the scaling waits until Pixels or Bands asks Current for it.
 * When Current gives null, both read the source directly.
 */
#include "scaled_picture.h"

#include "cell_scaling.h"

#include <algorithm>

QSize TextCells(QSize picture, const TTextSize &size, QSizeF screenCell)
{
    if (size.PictureSize() || picture.isEmpty())
        return {};
    if (size.KeepProportions)
        return CellCount(picture, size.Columns, 0, screenCell);
    // A row count of zero or less becomes one row, so 80 by 0 gives 80 by 1.
    return {size.Columns, std::max(size.Rows, 1)};
}

void TScaledPicture::SetSize(const TTextSize &size, QSize cellSize, QSizeF screenCell, const TTileScaling &scaling)
{
    Size = size;
    CellSize = cellSize;
    ScreenCell = screenCell;
    // Only the address is kept, so the scaling must outlive the reads that follow.
    Scaling = &scaling;
}

TPictureSource *TScaledPicture::Current()
{
    TRgbPicture picture = Source.Pixels();
    const QSize cells = TextCells(picture.Size(), Size, ScreenCell);
    // A default QSize counts as empty, so TextCells' "no count" ends here, leaving Last untouched
    // for a later return to its size.
    if (cells.isEmpty() || !Scaling)
        return nullptr;
    const bool samePicture = Last.From.Size() == picture.Size() && Last.From.Pixels().Bits == picture.Pixels().Bits;
    if (!samePicture || Last.Cells != cells || Last.CellSize != CellSize || Last.Scaling != Scaling) {
        // The old scaling goes first, so that two scaled pictures are never held at once.
        Last = TScaling();
        std::unique_ptr<TPictureSource> scaled = Scaling->Scale(picture, cells, CellSize);
        // The picture is moved only after Scale has read it.
        Last = {std::move(picture), cells, CellSize, Scaling, std::move(scaled)};
    }
    return Last.Scaled.get();
}

TRgbPicture TScaledPicture::Pixels()
{
    TPictureSource *scaled = Current();
    return scaled ? scaled->Pixels() : Source.Pixels();
}

std::unique_ptr<TPictureBands> TScaledPicture::Bands()
{
    TPictureSource *scaled = Current();
    return scaled ? scaled->Bands() : Source.Bands();
}
