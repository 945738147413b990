// Prints the shapes the program draws its mosaics with, for a cell of the size given, and the
// characters of its symbol sets, so that the quality judge draws every tool's mosaics exactly as
// the program does instead of keeping a copy of the geometry that could drift from it.
//
// Usage: mosaic-shapes WIDTH HEIGHT
//   set NAME CODE...           the characters of a symbol set, in hex
//   shape CODE INK RECT...     a mosaic: the share of ink it lets through, and its rectangles
//                              as x,y,width,height in whole pixels of a cell at 0,0
#include "mosaic_cells.h"
#include "symbol_sets.h"

#include <QList>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

void PrintSets()
{
    for (TSymbolSet set : kSymbolSets) {
        std::printf("set %s", SymbolSetName(set).toUtf8().constData());
        for (uint code : SymbolSetChars(set).toUcs4())
            std::printf(" %04X", code);
        std::printf("\n");
    }
}

// Every character the program draws as a shape: the ranges of the mosaics, and the sets' own
// characters, which bring in the blocks that stand for octant patterns.
std::set<char32_t> MosaicChars()
{
    using namespace mosaic_detail;
    std::set<char32_t> chars;
    const std::pair<char32_t, char32_t> ranges[] = {{kBlocksFirst, kBlocksLast},
                                                    {kBrailleFirst, kBrailleLast},
                                                    {kSextantsFirst, kSextantsLast},
                                                    {kOctantsFirst, kOctantsLast}};
    for (const auto &[first, last] : ranges)
        for (char32_t ch = first; ch <= last; ++ch)
            chars.insert(ch);
    for (TSymbolSet set : kSymbolSets)
        for (uint code : SymbolSetChars(set).toUcs4())
            chars.insert(char32_t(code));
    return chars;
}

void PrintShapes(int width, int height)
{
    for (char32_t ch : MosaicChars()) {
        if (!IsMosaic(ch))
            continue;
        std::printf("shape %04X %g", uint(ch), MosaicInk(ch));
        for (const QRect &rect : MosaicRects(ch, QRectF(0, 0, width, height)))
            std::printf(" %d,%d,%d,%d", rect.x(), rect.y(), rect.width(), rect.height());
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int width = argc == 3 ? std::atoi(argv[1]) : 0, height = argc == 3 ? std::atoi(argv[2]) : 0;
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "usage: mosaic-shapes WIDTH HEIGHT (a cell's size in pixels, 1 to 4096)\n");
        return 2;
    }
    PrintSets();
    PrintShapes(width, height);
    return 0;
}
