#include "cell_picture.h"

#include "cell_text.h"
#include "error.h"
#include "mosaic_painting.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// A PNG picture is held whole while it is drawn: 1 GiB of 32-bit pixels at most, as any picture
// a conversion makes.
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

// The fonts of a cell's styles, face and size from the page's font, and the glyphs of their
// characters. Most runs are a single character, as the colour changes with nearly every one, so
// glyphs are looked up once and drawn by index, without shaping text for each.
class TStyledFonts {
public:
    explicit TStyledFonts(const TFontDesc &desc)
    {
        const QFont base = desc.ToQFont();
        for (int style = 0; style < int(Fonts.size()); ++style) {
            const QFont font = StyledFont(base, TCellStyle::FromBits(quint8(style)));
            Fonts[size_t(style)] = font;
            RawFonts[size_t(style)] = QRawFont::fromFont(font);
        }
    }
    const QFont &Plain() const { return Fonts.front(); }
    const QFont &Of(TCellStyle style) const { return Fonts[style.Bits()]; }
    const QRawFont &RawOf(TCellStyle style) const { return RawFonts[style.Bits()]; }

    // 0 when the font has no glyph of its own for the character.
    quint32 Glyph(TCellStyle style, char32_t ch)
    {
        const quint64 key = quint64(style.Bits()) << 32 | ch;
        auto found = Glyphs.constFind(key);
        if (found == Glyphs.constEnd()) {
            QString one;
            AppendCodePoint(one, ch);
            const QRawFont &raw = RawOf(style);
            const QList<quint32> indexes = raw.isValid() ? raw.glyphIndexesForString(one) : QList<quint32>();
            found = Glyphs.insert(key, indexes.size() == 1 ? indexes.front() : 0);
        }
        return *found;
    }

private:
    std::array<QFont, TCellStyle::kCombinations> Fonts;
    std::array<QRawFont, TCellStyle::kCombinations> RawFonts;
    QHash<quint64, quint32> Glyphs;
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

// Draws each run of cells that share colour, styles and background as the text window does: the
// background, then each glyph at its own cell, so that a character that another font stands in
// for, with an advance of its own, moves none of the characters after it.
class TCellPainter {
public:
    TCellPainter(QPainter &painter, TStyledFonts &fonts, const TCellLayout &cells)
        : Painter(painter), Fonts(fonts), Cells(cells)
    {
    }

    void Row(const TRow &row, const TBackgroundRows &backgrounds, size_t index)
    {
        const int top = int(index) * Cells.LineHeight;
        size_t start = 0;
        while (start < row.size()) {
            const TColor color = row[start].Color();
            const TCellStyle style = row[start].Style;
            const TColor background = BackgroundAt(backgrounds, index, start);
            size_t end = start + 1;
            while (end < row.size() && row[end].Color() == color && row[end].Style == style &&
                   BackgroundAt(backgrounds, index, end) == background)
                ++end;
            const double left = double(start) * Cells.Advance;
            if (background != kNoBackground)
                Painter.fillRect(QRectF(left, top, double(end - start) * Cells.Advance, Cells.LineHeight),
                                 ToQColor(background));
            Painter.setPen(ToQColor(color));
            Run(row, start, end, style, QPointF(left, top + Cells.Ascent));
            start = end;
        }
    }

private:
    void Run(const TRow &row, size_t start, size_t end, TCellStyle style, QPointF origin)
    {
        Indexes.clear();
        Positions.clear();
        for (size_t i = start; i < end; ++i) {
            const double x = double(i - start) * Cells.Advance;
            // A mosaic is drawn as its shape, exactly in its cell, as a terminal draws it.
            if (IsMosaic(row[i].Ch)) {
                const QPointF corner = origin + QPointF(x, -Cells.Ascent);
                PaintMosaic(Painter, row[i].Ch, QRectF(corner, QSizeF(Cells.Advance, Cells.LineHeight)),
                            Painter.pen().color());
                if (style.HasLines())
                    PaintTextLines(Painter, LinesOf(style), origin + QPointF(x, 0), Cells.Advance, style.IsUnderline(),
                                   style.IsStrikeOut(), Painter.pen().color());
                continue;
            }
            if (const quint32 glyph = Fonts.Glyph(style, row[i].Ch)) {
                Indexes << glyph;
                Positions << QPointF(x, 0);
                continue;
            }
            // Characters the font lacks need the fallback fonts that full text drawing finds.
            QString one;
            AppendCodePoint(one, row[i].Ch);
            Painter.setFont(Fonts.Of(style));
            Painter.drawText(origin + QPointF(x, 0), one);
        }
        if (Indexes.isEmpty())
            return;
        // Qt draws a run's lines from its origin, however far along its first glyph stands: after
        // mosaics at its start, the origin moves to that glyph.
        if (style.HasLines()) {
            const QPointF first = Positions.front();
            for (QPointF &position : Positions)
                position -= first;
            origin += first;
        }
        QGlyphRun run;
        run.setRawFont(Fonts.RawOf(style));
        run.setGlyphIndexes(Indexes);
        run.setPositions(Positions);
        run.setUnderline(style.IsUnderline());
        run.setStrikeOut(style.IsStrikeOut());
        Painter.drawGlyphRun(origin, run);
    }

    // The lines of the style's font on the picture, measured once.
    const TTextLines &LinesOf(TCellStyle style)
    {
        std::optional<TTextLines> &lines = Lines[style.Bits()];
        if (!lines)
            lines = TextLinesOf(QFontMetricsF(Fonts.Of(style), Painter.device()));
        return *lines;
    }

    QPainter &Painter;
    TStyledFonts &Fonts;
    const TCellLayout &Cells;
    std::array<std::optional<TTextLines>, TCellStyle::kCombinations> Lines;
    QList<quint32> Indexes;
    QList<QPointF> Positions;
};

QImage DrawnPicture(const TRows &rows, const TBackgroundRows &backgrounds, TColor page, TStyledFonts &fonts,
                    const TCellLayout &cells)
{
    QImage image = NewPicture(PictureSize(rows, cells), page);
    {
        QPainter painter(&image);
        TCellPainter cellPainter(painter, fonts, cells);
        const size_t count = PictureRowCount(rows);
        for (size_t i = 0; i < count; ++i)
            cellPainter.Row(rows[i], backgrounds, i);
    }
    return image;
}

// The family that draws the text here comes first; elsewhere the font's own name may find it,
// and any monospaced font keeps the cells in their columns.
TSvgFont SvgFontOf(const TStyledFonts &fonts, const TFontDesc &desc, const QPaintDevice &device)
{
    const QFont &font = fonts.Plain();
    const double dpi = device.logicalDpiY();
    TSvgFont svg;
    for (size_t style = 0; style < svg.Lines.size(); ++style)
        svg.Lines[style] = TextLinesOf(QFontMetricsF(fonts.Of(TCellStyle::FromBits(quint8(style))), &device));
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
    if (format == TPictureFormat::Png)
        return PngBytes(CellImage(rows, backgrounds, page, font));
    // A picture has the resolution of the screen the text window is on, as a new QImage does.
    const QImage device(1, 1, QImage::Format_RGB32);
    const TStyledFonts fonts(font);
    const TCellLayout cells = CellLayoutOf(QFontMetricsF(fonts.Plain(), &device));
    return SvgPicture(rows, backgrounds, page, SvgFontOf(fonts, font, device), cells);
}

QImage CellImage(const TRows &rows, const TBackgroundRows &backgrounds, TColor page, const TFontDesc &font)
{
    TStyledFonts fonts(font);
    const QImage device(1, 1, QImage::Format_RGB32);
    return DrawnPicture(rows, backgrounds, page, fonts, CellLayoutOf(QFontMetricsF(fonts.Plain(), &device)));
}

QByteArray PngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw TError(QStringLiteral("The picture of the text could not be written as PNG"));
    return bytes;
}
