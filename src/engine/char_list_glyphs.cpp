// The engine's side that draws: its glyph image, the measuring of glyphs, and the operations
// that take a QImage. A converter that recalls its tables never draws a glyph, and without this
// file it does not load the drawing library.
#include "char_list.h"

#include "glyph_table.h"
#include "mosaic_painting.h"
#include "tile_sums.h"
#include "unscaled_font.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kGlyphImageSize = 105;
// A converter whose glyph table comes from its cache never starts the font system.
bool HasFontSystem()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

qreal ScreenDpi()
{
    if (HasFontSystem())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInch();
    return 96.0;
}

TGlyphImage NewGlyphImage()
{
    TGlyphImage image(new QImage(kGlyphImageSize, kGlyphImageSize, QImage::Format_RGB32),
                      [](QImage *drawn) { delete drawn; });
    // Glyphs are drawn at the screen's resolution, as the text window will show them.
    const int dotsPerMeter = qRound(ScreenDpi() / 0.0254);
    image->setDotsPerMeterX(dotsPerMeter);
    image->setDotsPerMeterY(dotsPerMeter);
    image->fill(Qt::white);
    return image;
}

// A mosaic's cell drawn as its shape, in an image of the cell's own size; a cell larger than any
// screen shows is measured at a size that keeps the image small.
constexpr int kMaxMosaicCell = 512;

QImage MosaicImage(char32_t ch, QSize cell, QColor ink)
{
    QImage image(cell.boundedTo(QSize(kMaxMosaicCell, kMaxMosaicCell)).expandedTo(QSize(1, 1)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintMosaic(painter, ch, QRectF(image.rect()), ink);
    return image;
}

} // namespace

TCharList::TCharList() : GlyphImage(NewGlyphImage())
{
    Font.Name = QStringLiteral("Terminal");
    Font.Size = 10;
    // Without a font system the cell stays empty until a table is put in place.
    if (HasFontSystem())
        UpdateCellSize();
}

void TCharList::SetFont(const TFontDesc &font)
{
    Font = font;
    UpdateCellSize();
    RemeasureAll();
}

// Every 32-bit size gives a cell size without overflow: the height is worked out in floating
// point and bounded before it becomes an integer, and a font too large to draw never reaches
// the font engine. CheckCellSize then reports such a cell.
void TCharList::UpdateCellSize()
{
    const double height = std::round(double(Font.Size) * ScreenDpi() / 72.0);
    CellHeight = int(std::clamp(height, -1.0, kMaxCellPixels + 1.0));
    CellWidth = CellHeight > kMaxCellPixels ? 0 : QFontMetrics(DrawnFont(), &DrawingImage()).maxWidth();
}

void TCharList::AddChar(char32_t ch, TCellStyle style)
{
    auto rec = std::make_unique<TCharRec>();
    rec->Ch = ch;
    rec->Style = style;
    MeasureChar(rec.get());
    Chars.push_back(std::move(rec));
    ++TableChanges;
}

void TCharList::AddCharSet(const QString &chars)
{
    for (char32_t ch : chars.toUcs4())
        AddChar(ch, TCellStyle());
}

void TCharList::RemeasureAll()
{
    MaxWeight = -1000;
    MinWeight = 1000;
    for (const auto &rec : Chars)
        MeasureChar(rec.get());
}

// Only the record's own flags choose the style; the style of Font never reaches a glyph.
// An engine made from a measured table has no glyph image until it draws.
QImage &TCharList::DrawingImage()
{
    if (!GlyphImage)
        GlyphImage = NewGlyphImage();
    return *GlyphImage;
}

QFont TCharList::DrawnFont() const
{
    return UnscaledFont(Font, CellHeight);
}

QFont TCharList::GlyphFont(const TCharRec &rec) const
{
    return StyledFont(DrawnFont(), rec.Style);
}

// The cell as text is shown: the advance by the line spacing, the glyph on its baseline as it was
// drawn. The weights keep the classic cell; the layouts, read by detail matching, follow what a
// viewer sees, descenders and the space between lines included.
QRect TCharList::ShownCell()
{
    const int lineSpacing = QFontMetrics(Font.ToQFont(), &DrawingImage()).height();
    return QRect(0, 0, CellWidth, std::clamp(lineSpacing, 1, kGlyphImageSize));
}

// A mosaic is measured as a terminal draws it: its layout and coverage are its shape, whatever
// the font draws. Its weight keeps the font's drawing, which the classic matching reads, unless
// no font has the glyph.
void TCharList::MeasureChar(PCharRec rec)
{
    CheckCellSize();
    const bool mosaic = IsMosaic(rec->Ch);
    const QRect shown = ShownCell();
    {
        QPainter painter(&DrawingImage());
        painter.fillRect(0, 0, kGlyphImageSize, kGlyphImageSize, Qt::white);
        painter.setFont(GlyphFont(*rec));
        if (mosaic && !QFontMetrics(painter.font()).inFontUcs4(rec->Ch)) {
            PaintMosaic(painter, rec->Ch, shown, ToQColor(Font.Color));
        } else {
            painter.setPen(ToQColor(Font.Color));
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(Qt::white);
            painter.drawText(QRect(0, 0, kGlyphImageSize, kGlyphImageSize), Qt::AlignLeft | Qt::AlignTop,
                             QString::fromUcs4(&rec->Ch, 1));
        }
    }
    const QRect cell(0, 0, CellWidth, CellHeight);
    const quint8 weight = AverageWeight(*GlyphImage, cell);
    const QPoint centre = WeightCentre(*GlyphImage, cell);
    rec->Weight = weight;
    rec->CenterX = centre.x();
    rec->CenterY = centre.y();
    ++TableChanges;
    if (mosaic) {
        const QImage shape = MosaicImage(rec->Ch, shown.size(), ToQColor(Font.Color));
        rec->Layout = MeasureInkLayout(TPixels(shape), shape.rect());
        const QImage covered = MosaicImage(rec->Ch, CoverageCell().size(), Qt::black);
        rec->Coverage = MeasureInkCoverage(TPixels(covered), covered.rect());
    } else {
        rec->Layout = MeasureInkLayout(TPixels(*GlyphImage), shown);
        rec->Coverage = MeasureCoverage(*rec);
    }
    if (weight > MaxWeight)
        MaxWeight = weight;
    if (weight < MinWeight)
        MinWeight = weight;
}

// The cell as a terminal or a browser shows a glyph: as wide as the font's advance and as tall
// as its line spacing.
QRect TCharList::CoverageCell()
{
    const QFontMetricsF metrics(Font.ToQFont(), &DrawingImage());
    return QRect(0, 0, std::max(1, qRound(metrics.horizontalAdvance(QLatin1Char('M')))),
                 std::max(1, qRound(metrics.lineSpacing())));
}

// The glyph as a terminal or a browser shows it: in its cell, on its baseline. It is drawn in
// black, so that its coverage does not depend on the colour of the text.
TInkCoverage TCharList::MeasureCoverage(const TCharRec &rec)
{
    QImage &image = DrawingImage();
    const QFontMetricsF metrics(Font.ToQFont(), &image);
    const QRect cell = CoverageCell();
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setFont(GlyphFont(rec));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(0, metrics.ascent()), QString::fromUcs4(&rec.Ch, 1));
    }
    return MeasureInkCoverage(TPixels(image), cell);
}

quint8 TCharList::AverageWeight(const QImage &image, const QRect &rect)
{
    const QImage rgb = OpaqueRgb32(image);
    return quint8(WeightOf(SumTile(TPixels(rgb), rect)));
}

QPoint TCharList::WeightCentre(const QImage &image, const QRect &rect)
{
    const QImage rgb = OpaqueRgb32(image);
    qint64 sum = 0, sumX = 0, sumY = 0;
    const int left = std::max(rect.left(), 0);
    const int right = std::min(rect.right(), rgb.width() - 1);
    const int top = std::max(rect.top(), 0);
    const int bottom = std::min(rect.bottom(), rgb.height() - 1);
    // Pixels outside the image are white and carry no darkness, so they add nothing here.
    for (int y = top; y <= bottom; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = left; x <= right; ++x) {
            const qint64 d = 765 - qRed(line[x]) - qGreen(line[x]) - qBlue(line[x]);
            sum += d;
            sumX += d * x;
            sumY += d * y;
        }
    }
    if (sum == 0)
        return {0, 0};
    return {int(sumX / sum), int(sumY / sum)};
}

TGlyphTable TCharList::MeasuredTable() const
{
    TGlyphTable table;
    table.CellWidth = CellWidth;
    table.CellHeight = CellHeight;
    table.MinWeight = MinWeight;
    table.MaxWeight = MaxWeight;
    table.Dpi = ScreenDpi();
    table.Chars.reserve(Chars.size());
    for (const auto &rec : Chars)
        table.Chars.push_back(*rec);
    return table;
}


int TCharList::FindBestChar(const QImage &image, const QRect &tile)
{
    ResetMatches();
    return ChooseChar(GlyphWeightFor(AverageWeight(image, tile)));
}


TColor TCharList::AverageColor(const QImage &image, const QRect &tile)
{
    const QImage rgb = OpaqueRgb32(image);
    return ColorOf(SumTile(TPixels(rgb), tile));
}
