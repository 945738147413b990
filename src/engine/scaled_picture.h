#pragma once

#include "picture_source.h"
#include "text_size.h"
#include "tile_scaling.h"

#include <QSizeF>
#include <memory>

// How many characters across and down a picture becomes at this text size, when each character
// takes `screenCell` on screen; the picture's own size gives no count.
QSize TextCells(QSize picture, const TTextSize &size, QSizeF screenCell);

// A picture as a run reads it at a size in characters: the source's picture, scaled as the
// converter's --columns scales it. The last scaling is kept while the picture, the size and the
// cell stay the same, so that runs which change only how tiles are matched do not scale again.
class TScaledPicture : public TPictureSource {
public:
    explicit TScaledPicture(TPictureSource &source) : Source(source) {}

    // Set before each run, once the engine's cell is known.
    void SetSize(const TTextSize &size, QSize cellSize, QSizeF screenCell, const TTileScaling &scaling);

    TRgbPicture Pixels() override;
    std::unique_ptr<TPictureBands> Bands() override;
    // The source has another picture: the last scaling, and the old picture it holds, go at once
    // rather than at the next scaled run.
    void SourceChanged() { Last = TScaling(); }

private:
    // The source's picture scaled to the size, made anew or kept; null at the picture's own size.
    TPictureSource *Current();

    TPictureSource &Source;
    TTextSize Size;
    QSize CellSize;
    QSizeF ScreenCell;
    const TTileScaling *Scaling = nullptr;

    // The source's picture is held with its scaling, so it cannot be freed and its address reused
    // by another picture that would then pass for it.
    struct TScaling {
        TRgbPicture From;
        QSize Cells;
        QSize CellSize;
        const TTileScaling *Scaling = nullptr;
        std::unique_ptr<TPictureSource> Scaled;
    };
    TScaling Last;
};
