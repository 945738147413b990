/*
 * Prints a document line by line on as many pages as it takes. PrintRichText opens a painter on
 * the printer and gives both to a TPagePrinter, which prepares a font and its metrics for each
 * style. PrintAll settles the scale before it draws anything, and m_x and m_y then carry the place
 * on the page from one character and line to the next. A painter that will not begin, or a page
 * that will not start, ends the printing with a TError.
 */
#include "rich_print.h"

#include "error.h"
#include "mosaic_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class TPagePrinter {
public:
    TPagePrinter(const TRichDocument &doc, QPrinter &printer, QPainter &painter)
        : m_doc(doc), m_printer(printer), m_painter(painter)
    {
        const QFont base = doc.DefaultFont().ToQFont();
        // The loop counter is the style's bits, so Style.Bits() later serves as the index into
        // both vectors. Fonts and metrics are made for the printer, which puts the widths in its
        // pixels, the unit of the page size below.
        for (int style = 0; style < TCellStyle::kCombinations; ++style) {
            const QFont font = StyledFont(QFont(base, &printer), TCellStyle::FromBits(quint8(style)));
            m_fonts.push_back(font);
            m_metrics.emplace_back(font, &printer);
        }
        // The first style's height and ascent serve every line, whatever styles it holds, so that
        // rows stay evenly spaced and share a baseline.
        m_lineHeight = m_metrics.front().lineSpacing();
        m_ascent = m_metrics.front().ascent();
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        m_pageWidth = page.width();
        m_pageHeight = page.height();
    }

    void PrintAll()
    {
        const int lines = LastLineWithText() + 1;
        FitWidestLine(lines);
        for (int line = 0; line < lines; ++line)
            PrintLine(m_doc.Line(line));
    }

private:
private:
    const TRichDocument &m_doc;
    QPrinter &m_printer;
    QPainter &m_painter;
    std::vector<QFont> m_fonts;
    std::vector<QFontMetricsF> m_metrics;
    double m_lineHeight = 1;
    double m_ascent = 0;
    // The page's size in the painter's units, which FitWidestLine enlarges when it scales the
    // painter down.
    double m_pageWidth = 1;
    double m_pageHeight = 1;
    double m_y = 0;
    double m_x = 0;
    bool m_lineStarted = false;

    // Empty lines at the end print nothing, so they must not start a page of their own.
    int LastLineWithText() const
    {
        int line = m_doc.LineCount() - 1;
        while (line > 0 && m_doc.LineLength(line) == 0)
            --line;
        return line;
    }

    double LineWidth(const TRichLine &chars) const
    {
        double width = 0;
        QString one;
        // Adds up single characters just as PrintLine moves m_x, so the width measured here is the
        // width the line will take.
        for (const TRichChar &c : chars) {
            one.clear();
            AppendCodePoint(one, c.Ch);
            width += m_metrics[c.Format.Style.Bits()].horizontalAdvance(one);
        }
        return width;
    }

    // Text art is read by its rows: a row broken over two lines breaks the picture. Text wider
    // than the page is drawn smaller, as a whole, until its widest row fits; the page then holds
    // more rows, and the rest follow on the next pages. Text that fits prints at its size.
    void FitWidestLine(int lines)
    {
        double widest = 0;
        for (int line = 0; line < lines; ++line)
            widest = std::max(widest, LineWidth(m_doc.Line(line)));
        if (widest <= m_pageWidth)
            return;
        // A page 1000 wide and 2000 high with a widest line of 1250 gives a scale of 0.8. Divided
        // by it, the page measures 1250 by 2500 in the scaled units, and the line heights and
        // widths need no change.
        const double scale = m_pageWidth / widest;
        m_painter.scale(scale, scale);
        m_pageWidth /= scale;
        m_pageHeight /= scale;
    }

    void StartLine()
    {
        // The first line stays at the top; each later one first moves down by a line.
        if (m_lineStarted)
            m_y += m_lineHeight;
        m_lineStarted = true;
        m_x = 0;
        if (m_y > 0 && m_y + m_lineHeight > m_pageHeight) {
            if (!m_printer.newPage())
                throw TError(QStringLiteral("Printing failed"));
            m_y = 0;
        }
    }

    void PrintLine(const TRichLine &chars)
    {
        StartLine();
        QString run;
        TRichFormat runFormat;
        double runX = 0;
        for (const TRichChar &c : chars) {
            QString one;
            AppendCodePoint(one, c.Ch);
            // Characters of one format are gathered and drawn together; a change of format draws
            // what was gathered so far.
            if (!run.isEmpty() && !(c.Format == runFormat)) {
                DrawRun(run, runFormat, runX);
                run.clear();
            }
            const double width = m_metrics[c.Format.Style.Bits()].horizontalAdvance(one);
            if (IsMosaic(c.Ch)) {
                // The waiting text is drawn and cleared before the shape, so the next letter
                // begins a new run to the right of the mosaic.
                if (!run.isEmpty())
                    DrawRun(run, runFormat, runX);
                run.clear();
                DrawShape(c, width);
                m_x += width;
                continue;
            }
            if (run.isEmpty()) {
                runFormat = c.Format;
                // The run's start is kept because m_x has moved past its characters by the time it
                // is drawn.
                runX = m_x;
            }
            run += one;
            m_x += width;
        }
        if (!run.isEmpty())
            DrawRun(run, runFormat, runX);
    }

    // A mosaic is printed as its shape, whatever the font, as a terminal draws it, with the lines
    // of its style where a letter of the font has them.
    void DrawShape(const TRichChar &c, double width)
    {
        const QRectF cell(m_x, m_y, width, m_lineHeight);
        // Painted first, as it would cover the shape and the lines.
        if (c.Format.HasBackground())
            m_painter.fillRect(cell, ToQColor(c.Format.Background));
        PaintMosaic(m_painter, c.Ch, cell, ToQColor(c.Format.Color));
        const TCellStyle style = c.Format.Style;
        if (style.HasLines())
            PaintTextLines(m_painter, TextLinesOf(m_metrics[style.Bits()]), QPointF(m_x, m_y + m_ascent), width,
                           style.IsUnderline(), style.IsStrikeOut(), ToQColor(c.Format.Color));
    }

    void DrawRun(const QString &text, TRichFormat format, double x)
    {
        m_painter.setFont(m_fonts[format.Style.Bits()]);
        if (format.HasBackground()) {
            const double width = m_metrics[format.Style.Bits()].horizontalAdvance(text);
            m_painter.fillRect(QRectF(x, m_y, width, m_lineHeight), ToQColor(format.Background));
        }
        m_painter.setPen(ToQColor(format.Color));
        // drawText places text by its baseline, hence the ascent added to the line's top.
        m_painter.drawText(QPointF(x, m_y + m_ascent), text);
    }
};

} // namespace

void PrintRichText(const TRichDocument &doc, QPrinter &printer, const QString &jobTitle)
{
    printer.setDocName(jobTitle);
    QPainter painter;
    if (!painter.begin(&printer))
        throw TError(QStringLiteral("Printing failed"));
    TPagePrinter(doc, printer, painter).PrintAll();
    painter.end();
}
