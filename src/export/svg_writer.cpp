/*
 * Turns rows of character cells into SVG markup, appended piece by piece to one byte array.
 * SvgPicture takes the size from PictureSize, then passes three times over the rows
 * PictureRowCount lets through: cell backgrounds, mosaic shapes, text. SVG paints later elements
 * over earlier ones, so the order of the passes is the order of the layers. They take positions
 * from the same TCellLayout, column times Advance and row times LineHeight, which keeps the layers
 * aligned.
 */
#include "svg_writer.h"

#include "cell_text.h"
#include "html_writer.h"
#include "mosaic_cells.h"

#include <algorithm>
#include <cmath>

namespace {

// Coordinates to a thousandth of a pixel, without trailing zeros: "6.4", "12.8", "19.215".
QByteArray Number(double value)
{
    // The three fixed decimals guarantee a point for the trimming to stop at: 100 goes from
    // "100.000" to "100." to "100", not to "1".
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QByteArray Hex(TColor color) { return ColorToHtml(color).toLatin1(); }

// XML allows no control characters but tab and the line breaks, and a line break inside a row
// would move the characters after it; a cell shows one glyph, so they all become the
// replacement character, as invalid code points do.
char32_t XmlChar(char32_t ch)
{
    // Replacing instead of dropping keeps one character per cell, which the x list written by
    // AppendText relies on.
    const bool control = ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
    return control || ch == 0xFFFE || ch == 0xFFFF ? char32_t(QChar::ReplacementCharacter) : ch;
}

void AppendEscaped(QByteArray &out, char32_t ch)
{
    switch (ch) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: AppendCellCharUtf8(out, ch); return;
    }
}

QByteArray FontFamilies(const QStringList &families)
{
    QStringList quoted;
    for (QString family : families) {
        // The names go in single quotes inside a double-quoted attribute, so a quote mark of
        // either kind within a name would end it early.
        family.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
        // The generic family stays bare, since quoted it would name a font called monospace:
        // 'Courier New', monospace.
        quoted << (family == QLatin1String("monospace") ? family : "'" + family + "'");
    }
    return quoted.join(QStringLiteral(", ")).toHtmlEscaped().toUtf8();
}

TColor BackgroundAt(const TBackgroundRow &backgrounds, size_t column)
{
    // A background row may be shorter than its text row; cells past its end count as having none.
    return column < backgrounds.size() ? backgrounds[column] : kNoBackground;
}

// Rectangles for the runs of cells that carry a background of their own. Their edges are kept on
// whole pixels, so that neighbouring runs meet without a seam of the page's colour between them.
void AppendBackgrounds(QByteArray &out, const TRow &row, const TBackgroundRow &backgrounds, int top,
                       const TCellLayout &cells)
{
    size_t start = 0;
    while (start < row.size()) {
        const TColor background = BackgroundAt(backgrounds, start);
        size_t end = start + 1;
        while (end < row.size() && BackgroundAt(backgrounds, end) == background)
            ++end;
        // A run without a background of its own writes nothing and lets the page rectangle show.
        // With an advance of 6.4, a coloured run over columns 2 to 4 gets x 12.8 and width 19.2.
        if (background != kNoBackground)
            out += "<rect x=\"" + Number(double(start) * cells.Advance) + "\" y=\"" + QByteArray::number(top) +
                   "\" width=\"" + Number(double(end - start) * cells.Advance) + "\" height=\"" +
                   QByteArray::number(cells.LineHeight) + "\" fill=\"" + Hex(background) + "\"/>\n";
        start = end;
    }
}

QByteArray RectElement(const QRect &rect, const QByteArray &fill)
{
    return "<rect x=\"" + QByteArray::number(rect.x()) + "\" y=\"" + QByteArray::number(rect.y()) + "\" width=\"" +
           QByteArray::number(rect.width()) + "\" height=\"" + QByteArray::number(rect.height()) + "\"" + fill + "/>\n";
}

// The shapes of the row's mosaics, which the page draws rather than the font, and the lines of
// those underlined or struck out.
void AppendShapes(QByteArray &out, const TRow &row, int top, const TCellLayout &cells,
                  const std::array<TTextLines, 16> &linesOfStyles)
{
    for (size_t column = 0; column < row.size(); ++column) {
        const TCell &cell = row[column];
        if (!IsMosaic(cell.Ch))
            continue;
        const QByteArray ink = " fill=\"" + Hex(cell.Color()) + "\"";
        // Only the shape takes the opacity of a partly inked mosaic; its underline and strike-out
        // use the plain ink.
        const QByteArray fill =
            ink + (MosaicInk(cell.Ch) < 1 ? " fill-opacity=\"" + Number(MosaicInk(cell.Ch)) + "\"" : QByteArray());
        const QRectF exact(double(column) * cells.Advance, top, cells.Advance, cells.LineHeight);
        for (const QRect &rect : MosaicRects(cell.Ch, exact))
            out += RectElement(rect, fill);
        const QPointF baseline(exact.left(), top + cells.Ascent);
        // Bits() indexes the table directly, so it has to stay below 16.
        const TTextLines &lines = linesOfStyles[cell.Style.Bits()];
        if (cell.Style.IsUnderline())
            out += RectElement(TextLineRect(lines, baseline, cells.Advance, lines.Underline), ink);
        if (cell.Style.IsStrikeOut())
            out += RectElement(TextLineRect(lines, baseline, cells.Advance, lines.StrikeOut), ink);
    }
}

QByteArray StyleAttributes(TCellStyle style)
{
    QByteArray attributes;
    if (style.IsBold())
        attributes += " font-weight=\"bold\"";
    if (style.IsItalic())
        attributes += " font-style=\"italic\"";
    QByteArrayList lines;
    if (style.IsUnderline())
        lines << "underline";
    if (style.IsStrikeOut())
        lines << "line-through";
    if (!lines.isEmpty())
        attributes += " text-decoration=\"" + lines.join(' ') + "\"";
    return attributes;
}

// One text element for the row, every character at its own cell's left edge, and one span for
// each run of characters of the same colour and styles.
void AppendText(QByteArray &out, const TRow &row, int baseline, const TCellLayout &cells)
{
    const auto shaped = [&](size_t column) { return IsMosaic(row[column].Ch); };
    if (row.empty())
        return;
    // Without xml:space a viewer would collapse runs of spaces, and the characters after them
    // would take the wrong entries of the x list.
    out += "<text xml:space=\"preserve\" y=\"" + QByteArray::number(baseline) + "\" x=\"";
    for (size_t column = 0; column < row.size(); ++column)
        out += (column == 0 ? "" : " ") + Number(double(column) * cells.Advance);
    out += "\">";
    size_t start = 0;
    while (start < row.size()) {
        const TColor color = row[start].Color();
        const TCellStyle style = row[start].Style;
        const bool shape = shaped(start);
        size_t end = start + 1;
        while (end < row.size() && row[end].Color() == color && row[end].Style == style && shaped(end) == shape)
            ++end;
        // A fill of none also hides this span's own text-decoration, so a mosaic's lines are
        // painted once, by AppendShapes.
        out += "<tspan fill=\"" + (shape ? QByteArray("none") : Hex(color)) + "\"" + StyleAttributes(style) + ">";
        for (size_t i = start; i < end; ++i)
            AppendEscaped(out, XmlChar(row[i].Ch));
        out += "</tspan>";
        start = end;
    }
    out += "</text>\n";
}

} // namespace

size_t PictureRowCount(const TRows &rows)
{
    // Only one closing row is dropped, so blank lines before it still take up height; a lone empty
    // row gives 0.
    return !rows.empty() && rows.back().empty() ? rows.size() - 1 : rows.size();
}

QSize PictureSize(const TRows &rows, const TCellLayout &cells)
{
    const size_t count = PictureRowCount(rows);
    size_t columns = 1;
    for (size_t i = 0; i < count; ++i)
        columns = std::max(columns, rows[i].size());
    // The small subtraction keeps a product that rounding left a hair above a whole number from
    // gaining a pixel; 3 columns of 6.4 make 19.2 and so 20.
    const double width = std::ceil(double(columns) * cells.Advance - 1e-6);
    const double height = double(std::max<size_t>(count, 1)) * cells.LineHeight;
    // Clamped while still double, since converting a value beyond the range of int is undefined.
    return QSize(int(std::min(width, double(INT_MAX))), int(std::min(height, double(INT_MAX))));
}

QByteArray SvgPicture(const TRows &rows, const TBackgroundRows &backgrounds, TColor page, const TSvgFont &font,
                      const TCellLayout &cells)
{
    const QSize size = PictureSize(rows, cells);
    const QByteArray width = QByteArray::number(size.width()), height = QByteArray::number(size.height());
    // The viewBox equals the size, so one unit is one pixel. crispEdges covers the rectangles'
    // group alone: cell edges may fall on fractions, and smoothed neighbours would let the page
    // colour through.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                     width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n" +
                     "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" + Hex(page) + "\"/>\n" +
                     "<g shape-rendering=\"crispEdges\">\n";
    const size_t count = PictureRowCount(rows);
    const TBackgroundRow none;
    for (size_t i = 0; i < count; ++i)
        AppendBackgrounds(out, rows[i], i < backgrounds.size() ? backgrounds[i] : none, int(i) * cells.LineHeight,
                          cells);
    for (size_t i = 0; i < count; ++i)
        AppendShapes(out, rows[i], int(i) * cells.LineHeight, cells, font.Lines);
    out += "</g>\n<g font-family=\"" + FontFamilies(font.Families) + "\" font-size=\"" + Number(font.PixelSize) +
           "px\">\n";
    // The y of SVG text is its baseline: with a line height of 16 and an ascent of 12, row 2 is
    // written at 44.
    for (size_t i = 0; i < count; ++i)
        AppendText(out, rows[i], int(i) * cells.LineHeight + cells.Ascent, cells);
    out += "</g>\n</svg>\n";
    return out;
}
