#pragma once

#include <QString>
#include <QtGlobal>

// What one conversion may hold: 1 GiB of 32-bit pixels, for a picture as it is read and for
// every picture a conversion makes from it.
inline constexpr qint64 kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPicturePixels = kMaxPictureSide * kMaxPictureSide;

// The generated text is bounded by the same 1 GiB: a cell costs a few dozen bytes between the
// store, the text window and the page written from it.
inline constexpr qint64 kMaxTextSide = 4096;
inline constexpr qint64 kMaxTextCells = kMaxTextSide * kMaxTextSide;

// Lowers the pixel limit to side x side on the calling thread while it lives, for a caller that
// takes only small pictures: a larger one is then refused where the readers refuse one past the
// usual limit, after its header and before its pixels are decoded. Scopes nest.
class TPixelLimitScope {
public:
    explicit TPixelLimitScope(qint64 side);
    ~TPixelLimitScope();
    TPixelLimitScope(const TPixelLimitScope &) = delete;
    TPixelLimitScope &operator=(const TPixelLimitScope &) = delete;

private:
    qint64 OuterSide;
};

// Any two 64-bit sizes may be asked; negative ones count as empty.
bool FitsPixelLimit(qint64 width, qint64 height);

// Throws TError naming the size and the limit when a picture of width x height pixels does not
// fit. `subject` begins the message: "The picture is", "Scaled to 300 columns the picture would be".
void CheckPixelLimit(qint64 width, qint64 height, const QString &subject = QStringLiteral("The picture is"));

// Throws TError naming the size and the limit when text art of columns x rows characters
// does not fit.
void CheckCellLimit(qint64 columns, qint64 rows);
