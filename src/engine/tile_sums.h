#pragma once

#include "color.h"

#include <QImage>
#include <QRect>
#include <vector>

// Red, green and blue summed over a rectangle of pixels, with pixels outside the image counted
// as white; Count is the number of pixels in the rectangle, inside the image or not.
struct TTileSums {
    quint64 Red = 0;
    quint64 Green = 0;
    quint64 Blue = 0;
    quint64 Count = 0;
};

// The scan lines of an RGB32 or ARGB32 image, reached without a call per line. The image must
// outlive the view. A view may hold only some lines of a taller picture, from line Top on, when
// the picture is read a band at a time; Width and Height are the whole picture's.
struct TPixels {
    explicit TPixels(const QImage &image);
    TPixels(const uchar *bits, qsizetype stride, int width, int height, int top)
        : Bits(bits), Stride(stride), Width(width), Height(height), Top(top)
    {
    }
    const QRgb *Line(int y) const { return reinterpret_cast<const QRgb *>(Bits + Stride * (y - Top)); }

    const uchar *Bits;
    qsizetype Stride;
    int Width;
    int Height;
    int Top = 0;
};

// One pass over the rectangle (right and bottom inclusive) gives both its weight and its colour.
TTileSums SumTile(const TPixels &pixels, const QRect &rect);

// Average darkness, 0 (white) to 255 (black); throws TError for a rectangle without pixels.
int WeightOf(const TTileSums &sums);
// Average colour; throws TError for a rectangle without pixels.
TColor ColorOf(const TTileSums &sums);

// The red, green and blue sums of every pixel column over one band of scan lines, the lines of
// one row of tiles. A run loads each band once, in a loop over whole scan lines that the compiler
// vectorises, and then adds up each tile from its columns.
class TBandSums {
public:
    // Sums lines top to bottom (inclusive) of the picture; lines below it count as white.
    void Load(const TPixels &pixels, int top, int bottom);
    // The sums of the tile that spans the band from column left to column right (inclusive).
    TTileSums Tile(int left, int right) const;
    // Loads running totals of the columns instead, from which Span adds up any columns in two
    // look-ups a channel: for a band of a few lines read in many small parts.
    void LoadTotals(const TPixels &pixels, int top, int bottom);
    // As Tile, for a band loaded with its totals.
    TTileSums Span(int left, int right) const;
    // For a band loaded with its totals: whether the columns before `end` and all the band's
    // lines lie inside the picture.
    bool Inside(int end) const { return end <= Width && LinesInside == Lines; }
    // For a band inside the picture to column left + edges[spans]: the red, green and blue sums
    // of the columns from left + edges[i] to left + edges[i + 1] (exclusive) for each span i, as
    // Span gives them but as floats; all the spans' sums are added to `whole`.
    void SpansInside(int left, const int *edges, int spans, float *red, float *green, float *blue,
                     TTileSums &whole) const;
    // For a band inside the picture to column left + edges[spans]: the darkness of each span as
    // WeightOf gives it, from each span's whole darkness (765 a pixel, below 2^32) and the inverse
    // of three times its pixels; all the spans' sums are added to `whole`.
    void DarknessInside(int left, const int *edges, int spans, const quint32 *wholeDarkness,
                        const double *inverseOfThirds, int *darkness, TTileSums &whole) const;

private:
    void LoadTotalsOfTallBand(const TPixels &pixels, int first, int last, quint64 whiteBelow);

    std::vector<quint32> Red, Green, Blue;
    std::vector<quint64> RedTotals, GreenTotals, BlueTotals;
    std::vector<quint32> RedBlueLanes, GreenLanes;
    int Width = 0;
    qint64 Lines = 0;
    qint64 LinesInside = 0;
};
