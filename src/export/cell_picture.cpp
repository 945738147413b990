#include "cell_picture.h"

#include "cell_text.h"
#include "error.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A PNG picture is held whole while it is drawn: 1 GiB of 32-bit pixels at most, as any picture
// a conversion makes.
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

// The font of a cell's styles: face and size from the page's font, the styles from the cell.
class TStyledFonts {
public:
    explicit TStyledFonts(const TFontDesc &desc)
    {
        const QFont base = desc.ToQFont();
        for (int style = 0; style < int(Fonts.size()); ++style) {
            QFont font = base;
            font.setBold(style & 1);
            font.setItalic(style & 2);
            font.setUnderline(style & 4);
            font.setStrikeOut(style & 8);
            Fonts[size_t(style)] = font;
        }
    }
    const QFont &Of(const TCell &cell) const
    {
        return Fonts[size_t(FlagSet(cell.Bold) | FlagSet(cell.Italic) << 1 | FlagSet(cell.Underline) << 2 |
                            FlagSet(cell.StrikeOut) << 3)];
    }
    const QFont &Plain() const { return Fonts.front(); }

private:
    std::array<QFont, 16> Fonts;
};

TColor BackgroundAt(const TBackgroundRows &backgrounds, size_t row, size_t column)
{
    if (row >= backgrounds.size() || column >= backgrounds[row].size())
        return kNoBackground;
    return backgrounds[row][column];
}

QImage NewPicture(QSize size, TColor page)
{
    if (qint64(size.width()) * size.height() > kMaxPixels)
        throw TError(QStringLiteral("The picture of the text would be %1 x %2 pixels; Skribly draws pictures of at "
                                    "most %3 pixels (16384 x 16384)")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(kMaxPixels));
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        throw TError(QStringLiteral("There is not enough memory for a picture of %1 x %2 pixels")
                         .arg(size.width())
                         .arg(size.height()));
    image.fill(ToQColor(page));
    return image;
}

// Each character at its own cell, so that a glyph that another font stands in for, with an
// advance of its own, moves none of the characters after it.
void DrawCells(QPainter &painter, const TRows &rows, const TBackgroundRows &backgrounds, const TStyledFonts &fonts,
               const TCellLayout &cells)
{
    const size_t count = PictureRowCount(rows);
    QString one;
    for (size_t r = 0; r < count; ++r) {
        const int top = int(r) * cells.LineHeight;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const TCell &cell = rows[r][c];
            const double left = double(c) * cells.Advance;
            const TColor background = BackgroundAt(backgrounds, r, c);
            if (background != kNoBackground)
                painter.fillRect(QRectF(left, top, cells.Advance, cells.LineHeight), ToQColor(background));
            one.clear();
            AppendCellChar(one, cell.Ch);
            painter.setFont(fonts.Of(cell));
            painter.setPen(ToQColor(cell.Color()));
            painter.drawText(QPointF(left, top + cells.Ascent), one);
        }
    }
}

QByteArray PngPicture(const TRows &rows, const TBackgroundRows &backgrounds, TColor page, const TStyledFonts &fonts,
                      const TCellLayout &cells)
{
    QImage image = NewPicture(PictureSize(rows, cells), page);
    {
        QPainter painter(&image);
        DrawCells(painter, rows, backgrounds, fonts, cells);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw TError(QStringLiteral("The picture of the text could not be written as PNG"));
    return bytes;
}

// The family that draws the text here comes first; elsewhere the font's own name may find it,
// and any monospaced font keeps the cells in their columns.
TSvgFont SvgFontOf(const QFont &font, const TFontDesc &desc, double dpi)
{
    TSvgFont svg;
    svg.Families << QFontInfo(font).family() << desc.Name << QStringLiteral("monospace");
    svg.Families.removeAll(QString());
    svg.Families.removeDuplicates();
    svg.PixelSize = font.pointSizeF() > 0 ? font.pointSizeF() * dpi / 72 : font.pixelSize();
    return svg;
}

} // namespace

TCellLayout CellLayoutOf(const QFontMetricsF &metrics)
{
    TCellLayout layout;
    layout.Advance = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    layout.LineHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
    layout.Ascent = int(std::ceil(metrics.ascent()));
    return layout;
}

QByteArray CellPicture(TPictureFormat format, const TRows &rows, const TBackgroundRows &backgrounds, TColor page,
                       const TFontDesc &font)
{
    // A picture has the resolution of the screen the text window is on, as a new QImage does.
    const QImage device(1, 1, QImage::Format_RGB32);
    const TStyledFonts fonts(font);
    const TCellLayout cells = CellLayoutOf(QFontMetricsF(fonts.Plain(), &device));
    if (format == TPictureFormat::Svg)
        return SvgPicture(rows, backgrounds, page, SvgFontOf(fonts.Plain(), font, device.logicalDpiY()), cells);
    return PngPicture(rows, backgrounds, page, fonts, cells);
}
