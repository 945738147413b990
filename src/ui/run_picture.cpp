/*
 * Lends the engine pointers to the window's picture or to this object's members, which must
 * outlive their use.
 */
#include "run_picture.h"

#include "char_list.h"
#include "glyph_table.h"

void TRunPicture::Prepare(TCharList &list, const TTextSize &size, const TPictureAdjustments &adjustments)
{
    list.SetPicture(size.PictureSize() ? &Window : &Scaled);
    list.Tone = adjustments.Invert ? &Mirrored : nullptr;
    Curve.reset();
    if (adjustments.ChangesPixels())
        Curve.emplace(adjustments);
    list.Curve = Curve ? &*Curve : nullptr;
    // Runs after list.Curve is set, since the tile scaling is chosen from it and from
    // list.Rendering.
    Scaled.SetSize(size, QSize(list.CellWidth, list.CellHeight), ScreenCell(list.Font),
                   TileScalingFor(list.Rendering, list.Curve));
}

QSize TRunPicture::Cells(const TTextSize &size, QSizeF screenCell)
{
    return TextCells(Window.Pixels().Size(), size, screenCell);
}
