// The picture at a size in characters: scaled as the converter scales it, and scaled again only
// when the picture, the size or the cell changes.
#include "cell_scaling.h"
#include "engine_fakes.h"
#include "scaled_picture.h"
#include "tile_scaling.h"

#include <gtest/gtest.h>

namespace {

const QSizeF kScreenCell(8, 16);
const QSize kCell(7, 13);

TEST(ScaledPicture, ScalesToTheCellsOfTheSizeAndKeepsTheScalingWhileNothingChanges)
{
    TImagePicture window(FilledImage(400, 300, Qt::gray));
    TScaledPicture scaled(window);
    scaled.SetSize({}, kCell, kScreenCell, TileScalingFor({}, nullptr));
    EXPECT_EQ(scaled.Pixels().Size(), QSize(400, 300)) << "the picture's own size";

    scaled.SetSize({40, 0, true}, kCell, kScreenCell, TileScalingFor({}, nullptr));
    const TRgbPicture first = scaled.Pixels();
    const QSize cells = CellCount(QSize(400, 300), 40, 0, kScreenCell);
    EXPECT_EQ(first.Size(), QSize(cells.width() * 8, cells.height() * 14));
    EXPECT_EQ(scaled.Pixels().Pixels().Bits, first.Pixels().Bits) << "kept";

    scaled.SetSize({40, 5, false}, kCell, kScreenCell, TileScalingFor({}, nullptr));
    EXPECT_EQ(scaled.Pixels().Size(), QSize(40 * 8, 5 * 14)) << "the height as typed";

    window.Image = FilledImage(400, 300, Qt::black);
    const TRgbPicture other = scaled.Pixels();
    EXPECT_EQ(qRed(other.Pixels().Line(0)[0]), 0) << "a new picture is scaled anew";
}

} // namespace
