/*
 * Shows a styled text document in a scrolling view, with selection by mouse, copying, printing and
 * zoom. A change in the document starts a one-shot timer; when it fires, or when a paint comes
 * first, the text added since the last measurement is measured and the scroll bars are brought up
 * to date before the view is painted. The vertical bar counts lines and the horizontal one pixels,
 * and painting and hit testing both work from their values. A change of font or zoom rebuilds the
 * fonts and measures the text from the start, because widths and cached glyphs belong to one set
 * of fonts.
 */
#include "rich_text_edit.h"

#include "cell_picture.h"
#include "mosaic_painting.h"
#include "rich_print.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Often enough for the text to look live while a run fills it, seldom enough that painting
// never takes more than a small share of the run's time, however large the view.
constexpr int RefreshIntervalMs = 30;
constexpr int MaxRefreshIntervalMs = 250;
// The wait before the next refresh is this many times the last paint: 20 ms of painting gives 100
// ms, and from 50 ms on the upper limit of 250 applies.
constexpr int PaintShareDivisor = 5;

// A column is one code point, which can take two UTF-16 units, so the string may be longer than
// end - first and columns must not be used as indexes into it.
QString RunText(const TRichLine &line, int first, int end)
{
    QString text;
    text.reserve(end - first);
    for (int col = first; col < end; ++col)
        AppendCodePoint(text, line[size_t(col)].Ch);
    return text;
}

// The steps a wheel or a zoom command moves through.
constexpr std::array<double, 15> ZoomSteps = {0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4};

QFont Zoomed(QFont font, double zoom)
{
    if (zoom == 1)
        return font;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * zoom);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * zoom))));
    return font;
}

enum class TCharClass { Space, Word, Other };

// Sorts characters for word selection. The underscore counts as part of a word, so that an
// identifier such as foo_bar is selected whole.
TCharClass ClassOf(char32_t ch)
{
    if (QChar::isSpace(ch))
        return TCharClass::Space;
    if (QChar::isLetterOrNumber(ch) || ch == U'_')
        return TCharClass::Word;
    return TCharClass::Other;
}

} // namespace

TRichTextEdit::TRichTextEdit(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Qt does not erase the view before a paint, so paintEvent() has to fill the whole area
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TRichTextEdit::Refresh);
    m_dragScrollTimer.setInterval(50);
    connect(&m_dragScrollTimer, &QTimer::timeout, this, &TRichTextEdit::ExtendDrag);
    // New text waits for the timer, while a change of format refreshes at once. A change of
    // selection alters no widths and needs only a repaint.
    connect(&m_doc, &TRichDocument::Changed, this, &TRichTextEdit::OnDocumentChanged);
    connect(&m_doc, &TRichDocument::Emptied, this, &TRichTextEdit::OnEmptied);
    connect(&m_doc, &TRichDocument::FormatChanged, this, &TRichTextEdit::OnFormatChanged);
    connect(&m_doc, &TRichDocument::SelectionChanged, viewport(), qOverload<>(&QWidget::update));
    // Sets the character width and line height, which the scrolling and hit testing code divides
    // by, so it has to run before the first resize or paint.
    UpdateFonts();
}

TRichDocument &TRichTextEdit::Document() { return m_doc; }
const TRichDocument &TRichTextEdit::Document() const { return m_doc; }

void TRichTextEdit::SetBackgroundColor(TColor color) { m_doc.SetBackgroundColor(color); }
TColor TRichTextEdit::BackgroundColor() const { return m_doc.BackgroundColor(); }
void TRichTextEdit::SetDefaultFont(const TFontDesc &font) { m_doc.SetDefaultFont(font); }
TFontDesc TRichTextEdit::DefaultFont() const { return m_doc.DefaultFont(); }

int TRichTextEdit::SelectionLength() const { return m_doc.SelectionLength(); }
QString TRichTextEdit::SelectedText() const { return m_doc.SelectedText(); }
void TRichTextEdit::SelectAll() { m_doc.SelectAll(); }

// Offers the selection as plain text, HTML and RTF together, so that the receiving program can
// take the richest form it knows. Without a selection the clipboard keeps what it had.
void TRichTextEdit::CopySelection() const
{
    if (!m_doc.HasSelection())
        return;
    auto *mime = new QMimeData;
    mime->setText(m_doc.SelectedText());
    mime->setHtml(m_doc.SelectedHtml());
    const QByteArray rtf = m_doc.SelectedRtf();
    // The same bytes go under both type names, as programs differ in which one they look for.
    mime->setData(QStringLiteral("text/rtf"), rtf);
    mime->setData(QStringLiteral("application/rtf"), rtf);
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TRichTextEdit::CopySelectionAsTerminalText(TAnsiColors colors) const
{
    if (!m_doc.HasSelection())
        return;
    TBackgroundRows backgrounds;
    // This call also fills backgrounds, so it has to come before AnsiText() uses them.
    const TRows rows = m_doc.SelectedRows(backgrounds);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(AnsiText(rows, colors, backgrounds)));
}

void TRichTextEdit::Print(QPrinter &printer, const QString &jobTitle) const
{
    PrintRichText(m_doc, printer, jobTitle);
}

// Limits the zoom to the range of the steps, but takes values between two steps as well. A zoom
// equal to the current one changes nothing and emits no signal.
void TRichTextEdit::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, ZoomSteps.front(), ZoomSteps.back());
    if (zoom == m_zoom)
        return;
    // The top line stays on top, and the column at the left edge at the left.
    const int topLine = verticalScrollBar()->value();
    // Kept in columns, not pixels, because the character width is about to change: a scroll of 80
    // at width 8 is column 10, which at width 12 lies at 120.
    const double leftColumn = horizontalScrollBar()->value() / m_charWidth;
    m_zoom = zoom;
    // Sets the new scroll ranges, so it must come before the values are restored, or the old
    // ranges would cut them off. It may also move the view to the end, which is why the top line
    // was read beforehand.
    OnFormatChanged();
    verticalScrollBar()->setValue(topLine);
    horizontalScrollBar()->setValue(int(std::lround(leftColumn * m_charWidth)));
    emit ZoomChanged(m_zoom);
}

void TRichTextEdit::ZoomIn()
{
    // Finds the first step above the current zoom, so 1 goes to 1.1 and the largest step stays.
    // The small margin keeps a zoom a rounding error below a step from counting as lower than it.
    const auto next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), m_zoom + 1e-9);
    if (next != ZoomSteps.end())
        SetZoom(*next);
}

void TRichTextEdit::ZoomOut()
{
    // Finds the first step not below the current zoom and takes the one before it: from 1.05 that
    // is 1.1, so the zoom becomes 1. At the smallest step there is none before, and nothing
    // happens.
    const auto next = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), m_zoom - 1e-9);
    if (next != ZoomSteps.begin())
        SetZoom(*std::prev(next));
}

void TRichTextEdit::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A notch of a wheel is 120; a touchpad sends many small steps, gathered here into notches.
    m_wheelZoom += event->angleDelta().y();
    // What is left of a notch stays for the next event: three steps of 50 make 150, which zooms
    // once and keeps 30.
    for (; m_wheelZoom >= 120; m_wheelZoom -= 120)
        ZoomIn();
    for (; m_wheelZoom <= -120; m_wheelZoom += 120)
        ZoomOut();
    event->accept();
}

// A running timer is left alone. Restarting it on each change would put the refresh off for as
// long as text keeps coming in.
void TRichTextEdit::OnDocumentChanged()
{
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

// The measured position may lie past the end of the emptied document, and MeasureNewText() would
// read a line there, so it goes back to the start before the next refresh.
void TRichTextEdit::OnEmptied()
{
    ResetMeasurement();
}

// The order matters: the fonts come first, then the old widths are dropped, and only then does
// Refresh() measure the text with the new metrics.
void TRichTextEdit::OnFormatChanged()
{
    UpdateFonts();
    ResetMeasurement();
    Refresh();
}

// Stops the timer first, so that the paint it asks for does not find it running and measure again.
void TRichTextEdit::Refresh()
{
    m_refreshTimer.stop();
    MeasureNewText();
    UpdateScrollBars();
    viewport()->update();
}

// Builds a font, its metrics and its raw font for each combination of style bits. The bits are the
// index into all three, so m_metrics has to be filled in the same order as the arrays.
void TRichTextEdit::UpdateFonts()
{
    const TFontDesc &desc = m_doc.DefaultFont();
    const QFont base = Zoomed(desc.ToQFont(), m_zoom);
    m_metrics.clear();
    for (int style = 0; style < int(m_fonts.size()); ++style) {
        const QFont font = StyledFont(base, TCellStyle::FromBits(quint8(style)));
        m_fonts[size_t(style)] = font;
        m_metrics.emplace_back(font, viewport());
        m_rawFonts[size_t(style)] = QRawFont::fromFont(font);
    }
    const QFontMetricsF &plain = m_metrics.front();
    // Asks about the font that Qt really found, which can differ from the one requested. The
    // answer for the plain style decides the layout for all styles.
    m_fixedPitch = QFontInfo(m_fonts.front()).fixedPitch();
    // Glyph indexes are valid only for the font they came from.
    m_glyphCache.clear();
    const TCellLayout cells = CellLayoutOf(plain);
    m_charWidth = cells.Advance;
    m_lineHeight = cells.LineHeight;
    m_ascent = cells.Ascent;
    horizontalScrollBar()->setSingleStep(int(std::ceil(m_charWidth)));
}

void TRichTextEdit::ResetMeasurement()
{
    m_measuredLine = 0;
    m_measuredColumns = 0;
    m_lastLineWidth = 0;
    m_maxWidth = 0;
}

// Width of the columns from first up to, not including, end. In a fixed-pitch font it is a plain
// product; otherwise stretches of equal style are measured as whole strings, so that kerning
// inside them counts, and colours do not split them.
double TRichTextEdit::RangeWidth(const TRichLine &line, int first, int end) const
{
    if (m_fixedPitch)
        return (end - first) * m_charWidth;
    double width = 0;
    int start = first;
    while (start < end) {
        const TCellStyle style = line[size_t(start)].Format.Style;
        int stop = start + 1;
        while (stop < end && line[size_t(stop)].Format.Style == style)
            ++stop;
        width += m_metrics[style.Bits()].horizontalAdvance(RunText(line, start, stop));
        start = stop;
    }
    return width;
}

// Goes on from where the last call stopped, which holds only while text is added at the end; other
// changes need ResetMeasurement() first. If the last line had 20 columns measured and now has 30,
// only the 10 new ones are added to its width. The document must have at least one line, as a line
// is read before the count is checked.
void TRichTextEdit::MeasureNewText()
{
    const int lines = m_doc.LineCount();
    for (;;) {
        const TRichLine &line = m_doc.Line(m_measuredLine);
        const int length = int(line.size());
        m_lastLineWidth += RangeWidth(line, m_measuredColumns, length);
        m_measuredColumns = length;
        m_maxWidth = std::max(m_maxWidth, m_lastLineWidth);
        // The last line stays the current one, since more text may still be added to it.
        if (m_measuredLine + 1 >= lines)
            break;
        ++m_measuredLine;
        m_measuredColumns = 0;
        m_lastLineWidth = 0;
    }
}

// Counts whole lines, without one cut off at the bottom, and gives at least 1 so that a page step
// in a very low view still moves.
int TRichTextEdit::VisibleLines() const
{
    return std::max(1, viewport()->height() / m_lineHeight);
}

void TRichTextEdit::UpdateScrollBars()
{
    QScrollBar *vbar = verticalScrollBar();
    // Has to be read before setRange() moves the maximum. A bar whose text still fits has value
    // and maximum both 0, so a view being filled follows the end from the start.
    const bool followEnd = vbar->value() == vbar->maximum();
    const int visible = VisibleLines();
    // The value is the top line: 100 lines with 30 visible give a maximum of 70.
    vbar->setRange(0, std::max(0, m_doc.LineCount() - visible));
    vbar->setPageStep(visible);
    // While text is being added at the end and the view shows the end, keep showing it.
    if (followEnd)
        vbar->setValue(vbar->maximum());

    QScrollBar *hbar = horizontalScrollBar();
    // One character's room after the longest line, where a selected line break shows.
    const int contentWidth = int(std::ceil(m_maxWidth + m_charWidth)) + 2 * Margin;
    hbar->setRange(0, std::max(0, contentWidth - viewport()->width()));
    hbar->setPageStep(viewport()->width());
}

void TRichTextEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Painting places the text by the scroll bars' values, so a repaint is enough and no pixels are
// shifted.
void TRichTextEdit::scrollContentsBy(int, int)
{
    viewport()->update();
}

// The result counts from the left edge of the text area with its margin, before horizontal
// scrolling; callers subtract the scroll value.
double TRichTextEdit::ColumnX(int line, int column) const
{
    return Margin + RangeWidth(m_doc.Line(line), 0, column);
}

// Takes x before scrolling, as ColumnX() gives it. With nearestGap it returns the gap between
// characters closest to x, for placing a selection edge; without it, the character under x. At
// width 8, an x of 13 past the margin gives gap 2 but character 1. Beyond the end of the line both
// give its length.
int TRichTextEdit::ColumnAt(int line, double x, bool nearestGap) const
{
    const TRichLine &chars = m_doc.Line(line);
    const int length = int(chars.size());
    x -= Margin;
    if (x <= 0)
        return 0;
    if (m_fixedPitch) {
        const double cols = x / m_charWidth;
        return std::clamp(int(nearestGap ? std::lround(cols) : std::floor(cols)), 0, length);
    }
    // Widths vary here, so they are added up character by character until x falls inside one.
    double left = 0;
    for (int col = 0; col < length; ++col) {
        QString one;
        AppendCodePoint(one, chars[size_t(col)].Ch);
        const double width = m_metrics[chars[size_t(col)].Format.Style.Bits()].horizontalAdvance(one);
        if (x < left + width)
            return (nearestGap && x >= left + width / 2) ? col + 1 : col;
        left += width;
    }
    return length;
}

TTextPos TRichTextEdit::PositionAt(QPointF point) const
{
    // floor() makes a point just above the view row -1; a plain cast would round it to 0.
    const int row = int(std::floor(point.y() / m_lineHeight));
    // Points above or below the text land on the first or last line, so a drag outside still gives
    // a valid position.
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, m_doc.LineCount() - 1);
    return TTextPos{line, ColumnAt(line, point.x() + horizontalScrollBar()->value(), true)};
}

// The reverse of PositionAt(), relative to the view. It aims at the middle of the line's height,
// so that rounding cannot tip the point into a neighbouring line.
QPointF TRichTextEdit::PointAt(TTextPos pos) const
{
    pos = m_doc.Clamp(pos);
    return QPointF(ColumnX(pos.Line, pos.Column) - horizontalScrollBar()->value(),
                   (pos.Line - verticalScrollBar()->value()) * m_lineHeight + m_lineHeight / 2.0);
}

bool TRichTextEdit::event(QEvent *event)
{
    // A repaint asked for at once (repaint() of the control) must not wait for the coalesced
    // refresh: bring measurements and scroll bars up to date now.
    if (event->type() == QEvent::Paint && m_refreshTimer.isActive())
        Refresh();
    return QAbstractScrollArea::event(event);
}

void TRichTextEdit::paintEvent(QPaintEvent *)
{
    // Does what Refresh() does except for asking for another paint, as one is already under way.
    if (m_refreshTimer.isActive()) { // a paint of the view alone, asked for at once
        m_refreshTimer.stop();
        MeasureNewText();
        UpdateScrollBars();
    }
    QElapsedTimer clock;
    clock.start();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), ToQColor(m_doc.BackgroundColor()));
    const int first = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Runs until y passes the bottom edge, so a line that is only partly visible is drawn too.
    for (int line = first, y = 0; line < m_doc.LineCount() && y < height; ++line, y += m_lineHeight)
        PaintLine(painter, line, y);
    // Slow paints lengthen the wait that the next change starts, and fast ones shorten it again.
    m_refreshTimer.setInterval(
        std::clamp(int(clock.elapsed()) * PaintShareDivisor, RefreshIntervalMs, MaxRefreshIntervalMs));
}

// Draws the visible part of one line, one drawText per run of characters that share format
// and selection state.
void TRichTextEdit::PaintLine(QPainter &painter, int line, int y) const
{
    const TRichLine &chars = m_doc.Line(line);
    const int length = int(chars.size());
    const double scrollX = horizontalScrollBar()->value();
    const int width = viewport()->width();

    // Equal values mean that nothing in this line is selected.
    int selFirst = 0, selEnd = 0;
    bool breakSelected = false;
    if (m_doc.HasSelection()) {
        const TTextPos from = m_doc.SelectionStart();
        const TTextPos to = m_doc.SelectionEnd();
        if (line >= from.Line && line <= to.Line) {
            selFirst = line == from.Line ? from.Column : 0;
            selEnd = line == to.Line ? to.Column : length;
            breakSelected = line < to.Line;
        }
    }

    int first = 0, last = length;
    // With equal widths the visible columns can be worked out directly, which keeps very long
    // lines cheap. The + 1 takes in a character cut by the right edge. Other fonts start at column
    // 0, because x is known only by adding up the widths before it.
    if (m_fixedPitch) {
        first = std::clamp(int((scrollX - Margin) / m_charWidth), 0, length);
        last = std::clamp(int((scrollX + width) / m_charWidth) + 1, first, length);
    }
    const QPalette &pal = palette();
    double x = (m_fixedPitch ? Margin + first * m_charWidth : Margin) - scrollX;
    int col = first;
    while (col < last) {
        const TRichFormat format = chars[size_t(col)].Format;
        const bool selected = col >= selFirst && col < selEnd;
        int end = col + 1;
        // A run also ends where the selection begins or ends, since selected text takes its
        // colours from the palette and not from its format.
        while (end < last && chars[size_t(end)].Format == format && (end >= selFirst && end < selEnd) == selected)
            ++end;
        const double runWidth = m_fixedPitch ? (end - col) * m_charWidth
                                             : m_metrics[format.Style.Bits()].horizontalAdvance(RunText(chars, col, end));
        // Runs wholly left of the view are not drawn but still move x along; the first run
        // starting right of it ends the loop.
        if (x + runWidth >= 0) {
            if (x > width)
                break;
            if (selected) {
                painter.fillRect(QRectF(x, y, runWidth, m_lineHeight), pal.color(QPalette::Highlight));
                painter.setPen(pal.color(QPalette::HighlightedText));
            } else {
                if (format.HasBackground())
                    painter.fillRect(QRectF(x, y, runWidth, m_lineHeight), ToQColor(format.Background));
                painter.setPen(ToQColor(format.Color));
            }
            DrawRun(painter, QPointF(x, y + m_ascent), chars, col, end, format.Style);
        }
        x += runWidth;
        col = end;
    }
    if (breakSelected) {
        // The fixed-pitch loop stops at the last visible column, so the end is worked out from the
        // length. Otherwise x is already the end of the line, or a place right of the view if the
        // loop broke off.
        const double endX = (m_fixedPitch ? Margin + length * m_charWidth : x + scrollX) - scrollX;
        painter.fillRect(QRectF(endX, y, m_charWidth, m_lineHeight), pal.color(QPalette::Highlight));
    }
}

// The glyph of the style's own font for the character; 0 where the font lacks it.
quint32 TRichTextEdit::GlyphOf(TCellStyle style, char32_t ch) const
{
    const QRawFont &raw = m_rawFonts[style.Bits()];
    if (!raw.isValid())
        return 0;
    // The style sits above the 32 bits of the character, so the same character in bold and in
    // italic has separate entries.
    const quint64 key = quint64(style.Bits()) << 32 | ch;
    auto it = m_glyphCache.constFind(key);
    if (it == m_glyphCache.constEnd()) {
        QString one;
        AppendCodePoint(one, ch);
        const QList<quint32> found = raw.glyphIndexesForString(one);
        // A character that does not give exactly one glyph counts as lacking. The 0 is cached too,
        // so the font is asked only once.
        it = m_glyphCache.insert(key, found.size() == 1 ? found.front() : 0);
    }
    return *it;
}

void TRichTextEdit::DrawRun(QPainter &painter, QPointF origin, const TRichLine &chars, int first, int end,
                            TCellStyle style) const
{
    const QRawFont &raw = m_rawFonts[style.Bits()];
    // The quick way: glyphs at fixed multiples of the character width, drawn in one call. A single
    // lacking glyph sends the whole run to the text drawing below.
    if (m_fixedPitch && raw.isValid()) {
        // The lists are members, so that their memory can serve again from run to run.
        m_glyphs.clear();
        m_glyphPositions.clear();
        bool allFound = true;
        for (int i = 0; i < end - first && allFound; ++i) {
            const char32_t ch = chars[size_t(first + i)].Ch;
            // Leaves a gap in the glyph run: the next position comes from i, not from the number
            // of glyphs so far.
            if (IsMosaic(ch))
                continue;
            const quint32 glyph = GlyphOf(style, ch);
            m_glyphs.append(glyph);
            m_glyphPositions.append(QPointF(i * m_charWidth, 0));
            allFound = glyph != 0;
        }
        // The shapes wait until all glyphs are known to exist; drawn any earlier, they would be
        // drawn again by the slower way.
        if (allFound) {
            for (int i = 0; i < end - first; ++i)
                if (IsMosaic(chars[size_t(first + i)].Ch))
                    DrawShape(painter, origin + QPointF(i * m_charWidth, 0), m_charWidth,
                              chars[size_t(first + i)].Ch, style);
            if (m_glyphs.isEmpty())
                return;
            // Qt draws a run's lines from its origin, however far along its first glyph stands:
            // after mosaics at its start, the origin moves to that glyph.
            if (style.HasLines()) {
                const QPointF firstGlyph = m_glyphPositions.front();
                for (QPointF &position : m_glyphPositions)
                    position -= firstGlyph;
                origin += firstGlyph;
            }
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(m_glyphs);
            run.setPositions(m_glyphPositions);
            run.setUnderline(style.IsUnderline());
            run.setStrikeOut(style.IsStrikeOut());
            painter.drawGlyphRun(origin, run);
            return;
        }
    }
    // Characters the font lacks need the fallback fonts that full text drawing finds; the
    // mosaics are drawn as shapes.
    painter.setFont(m_fonts[style.Bits()]);
    // from is the first column not drawn yet and x its distance from the origin. Each mosaic first
    // draws the text waiting before it, then moves both past itself.
    int from = first;
    double x = 0;
    for (int col = first; col < end; ++col) {
        const char32_t ch = chars[size_t(col)].Ch;
        if (!IsMosaic(ch))
            continue;
        const QString before = RunText(chars, from, col);
        painter.drawText(origin + QPointF(x, 0), before);
        // A fixed-pitch line keeps each character in its own column.
        x = m_fixedPitch ? (col - first) * m_charWidth : x + m_metrics[style.Bits()].horizontalAdvance(before);
        QString one;
        AppendCodePoint(one, ch);
        const double width = m_fixedPitch ? m_charWidth : m_metrics[style.Bits()].horizontalAdvance(one);
        DrawShape(painter, origin + QPointF(x, 0), width, ch, style);
        x += width;
        from = col + 1;
    }
    // The text after the last mosaic, or the whole run if it has none.
    painter.drawText(origin + QPointF(x, 0), RunText(chars, from, end));
}

// A mosaic is drawn as its shape in its cell, whatever the font, as a terminal draws it, with
// the lines of its style where a letter of the font has them.
void TRichTextEdit::DrawShape(QPainter &painter, QPointF baseline, double width, char32_t ch, TCellStyle style) const
{
    // The cell's top lies one ascent above the baseline.
    PaintMosaic(painter, ch, QRectF(baseline - QPointF(0, m_ascent), QSizeF(width, m_lineHeight)),
                painter.pen().color());
    if (style.HasLines())
        PaintTextLines(painter, TextLinesOf(m_metrics[style.Bits()]), baseline, width, style.IsUnderline(),
                       style.IsStrikeOut(), painter.pen().color());
}

// Starts a selection at the gap nearest the mouse. With Shift the anchor stays and only the other
// end moves.
void TRichTextEdit::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    const TTextPos pos = PositionAt(event->position());
    if (event->modifiers() & Qt::ShiftModifier)
        m_doc.SetSelection(m_doc.Anchor(), pos);
    else
        m_doc.SetSelection(pos, pos);
    m_dragging = true;
}

void TRichTextEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!isEnabled() || !m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // Kept for the drag timer, which calls ExtendDrag() while the mouse sends no events.
    m_dragPoint = event->position();
    ExtendDrag();
    // Held still past the edge, the drag goes on scrolling.
    if (viewport()->rect().contains(m_dragPoint.toPoint()))
        m_dragScrollTimer.stop();
    else if (!m_dragScrollTimer.isActive())
        m_dragScrollTimer.start();
}

void TRichTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        StopDrag();
}

void TRichTextEdit::changeEvent(QEvent *event)
{
    // A control disabled in the middle of a drag would otherwise go on scrolling and selecting by
    // its timer.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        StopDrag();
    QAbstractScrollArea::changeEvent(event);
}

void TRichTextEdit::StopDrag()
{
    m_dragging = false;
    m_dragScrollTimer.stop();
}

// Scrolls first, so that the position is looked up in the text now under the mouse.
void TRichTextEdit::ExtendDrag()
{
    ScrollTowards(m_dragPoint);
    m_doc.SetSelection(m_doc.Anchor(), PositionAt(m_dragPoint));
}

void TRichTextEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    SelectWordAt(event->position());
    // With no drag running, moving the mouse before the button is let go leaves the word selected.
    StopDrag();
}

// A drag past the edge of the view scrolls the text under the mouse.
void TRichTextEdit::ScrollTowards(QPointF point)
{
    const QRect area = viewport()->rect();
    QScrollBar *vbar = verticalScrollBar();
    QScrollBar *hbar = horizontalScrollBar();
    // One line per call: with the timer's 50 ms, a mouse held still past the edge scrolls about 20
    // lines a second. The scroll bar itself stops at its ends.
    if (point.y() < area.top())
        vbar->setValue(vbar->value() - 1);
    else if (point.y() > area.bottom())
        vbar->setValue(vbar->value() + 1);
    if (point.x() < area.left())
        hbar->setValue(hbar->value() - hbar->singleStep());
    else if (point.x() > area.right())
        hbar->setValue(hbar->value() + hbar->singleStep());
}

// Unlike PositionAt(), it does not move a point below the text to the last line: there, as past
// the end of a line, the selection stays as it is.
void TRichTextEdit::SelectWordAt(QPointF point)
{
    const int row = int(std::floor(point.y() / m_lineHeight));
    const int line = verticalScrollBar()->value() + row;
    if (row < 0 || line >= m_doc.LineCount())
        return;
    const TRichLine &chars = m_doc.Line(line);
    const int length = int(chars.size());
    const int col = ColumnAt(line, point.x() + horizontalScrollBar()->value(), false);
    if (col >= length)
        return;
    const TCharClass cls = ClassOf(chars[size_t(col)].Ch);
    // Grows both ways over characters of the same class: in "foo_bar baz", column 5 selects 0 to
    // 7. Runs of spaces or of punctuation are selected in the same way.
    int first = col, end = col + 1;
    while (first > 0 && ClassOf(chars[size_t(first - 1)].Ch) == cls)
        --first;
    while (end < length && ClassOf(chars[size_t(end)].Ch) == cls)
        ++end;
    m_doc.SetSelection(TTextPos{line, first}, TTextPos{line, end});
}

// Home and End move the view sideways, or with Ctrl to the first or last line; they leave the
// selection alone. Keys not handled here go to the base class, which scrolls by arrow and page
// keys.
void TRichTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isEnabled())
        return;
    QScrollBar *vbar = verticalScrollBar();
    QScrollBar *hbar = horizontalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else if (event->matches(QKeySequence::Copy))
        CopySelection();
    else if (event->key() == Qt::Key_Home)
        (ctrl ? vbar : hbar)->setValue(0);
    else if (event->key() == Qt::Key_End)
        ctrl ? vbar->setValue(vbar->maximum()) : hbar->setValue(hbar->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}
