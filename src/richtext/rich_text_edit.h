#pragma once

#include "ansi_writer.h"
#include "rich_document.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QTimer>

#include <array>
#include <vector>

class QPrinter;

// The read-only text window control: shows a TRichDocument without wrapping, scrolls both ways,
// selects with the mouse, copies, selects all and prints. Disabled, it takes no input at all.
class TRichTextEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TRichTextEdit(QWidget *parent = nullptr);

    TRichDocument &Document();
    const TRichDocument &Document() const;

    void SetBackgroundColor(TColor color);
    TColor BackgroundColor() const;
    // The control's own font: face, size, style and colour of characters that carry none.
    void SetDefaultFont(const TFontDesc &font);
    TFontDesc DefaultFont() const;

    int SelectionLength() const;
    QString SelectedText() const;
    void CopySelection() const;
    // Puts the selection on the clipboard as text for a terminal, its colours as escapes.
    void CopySelectionAsTerminalText(TAnsiColors colors) const;
    void SelectAll();
    void Print(QPrinter &printer, const QString &jobTitle) const;

    // How large the text is shown, 1 for its own size. Only the view changes: the document, its
    // files, the clipboard and the print keep the font's own size.
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    // The next larger or smaller of the usual steps, from a quarter to four times the size.
    void ZoomIn();
    void ZoomOut();

    // Width in pixels of the longest line as last measured, and the height of one line.
    double ContentWidth() const { return m_maxWidth; }
    int LineHeight() const { return m_lineHeight; }
    // Applies pending document changes to the scroll bars and schedules a repaint now rather
    // than at the next coalesced refresh.
    void Refresh();
    // The text position under a point of the viewport, and the viewport point in the middle of
    // the line height at the gap before a position.
    TTextPos PositionAt(QPointF point) const;
    QPointF PointAt(TTextPos pos) const;

signals:
    void ZoomChanged(double zoom);

protected:
    bool event(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int Margin = 2;

    TRichDocument m_doc;
    QTimer m_refreshTimer;
    std::array<QFont, TCellStyle::kCombinations> m_fonts;
    std::vector<QFontMetricsF> m_metrics; // one per style, as m_fonts
    // With a fixed-pitch font runs are drawn as glyphs, skipping text shaping: most runs are a
    // single character, since the colour changes with nearly every one.
    std::array<QRawFont, TCellStyle::kCombinations> m_rawFonts;
    mutable QHash<quint64, quint32> m_glyphCache;
    mutable QList<quint32> m_glyphs;
    mutable QList<QPointF> m_glyphPositions;
    bool m_fixedPitch = true;
    double m_zoom = 1;
    int m_wheelZoom = 0; // wheel turned with Ctrl held, in eighths of a degree, not yet a step
    double m_charWidth = 1;
    int m_lineHeight = 1;
    int m_ascent = 0;
    // Only the last line can still grow, so the lines before m_measuredLine are measured for
    // good and the last one from m_measuredColumns on.
    int m_measuredLine = 0;
    int m_measuredColumns = 0;
    double m_lastLineWidth = 0;
    double m_maxWidth = 0;
    bool m_dragging = false;
    QPointF m_dragPoint;
    QTimer m_dragScrollTimer;

    void OnDocumentChanged();
    void OnEmptied();
    void OnFormatChanged();
    void UpdateFonts();
    void ResetMeasurement();
    void MeasureNewText();
    void UpdateScrollBars();
    double RangeWidth(const TRichLine &line, int first, int end) const;
    double ColumnX(int line, int column) const;
    int ColumnAt(int line, double x, bool nearestGap) const;
    int VisibleLines() const;
    void PaintLine(QPainter &painter, int line, int y) const;
    void DrawRun(QPainter &painter, QPointF origin, const TRichLine &chars, int first, int end,
                 TCellStyle style) const;
    quint32 GlyphOf(TCellStyle style, char32_t ch) const;
    void DrawShape(QPainter &painter, QPointF baseline, double width, char32_t ch, TCellStyle style) const;
    void SelectWordAt(QPointF point);
    void ScrollTowards(QPointF point);
    void ExtendDrag();
    void StopDrag();
};
