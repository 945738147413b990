#include "run_picture.h"

#include "char_list.h"
#include "glyph_table.h"

void TRunPicture::Prepare(TCharList &list, const TTextSize &size)
{
    list.SetPicture(size.PictureSize() ? &Window : &Scaled);
    Scaled.SetSize(size, QSize(list.CellWidth, list.CellHeight), ScreenCell(list.Font),
                   TileScalingFor(list.Rendering, list.Curve));
}

QSize TRunPicture::Cells(const TTextSize &size, QSizeF screenCell)
{
    return TextCells(Window.Pixels().Size(), size, screenCell);
}
