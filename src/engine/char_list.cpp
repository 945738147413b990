#include "char_list.h"

#include "error.h"
#include "picture_limits.h"
#include "run_progress.h"
#include "tile_sums.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGlyphImageSize = 105;
// The font engine draws no font taller than this many pixels (it puts a stand-in font in its
// place), and cells within it keep every tile coordinate and count far inside 32 bits.
constexpr int kMaxCellPixels = 65535;

qreal ScreenDpi()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInch();
    return 96.0;
}

} // namespace

TCharList::TCharList()
    : GlyphImage(kGlyphImageSize, kGlyphImageSize, QImage::Format_RGB32)
{
    // Glyphs are drawn at the screen's resolution, as the text window will show them.
    const int dotsPerMeter = qRound(ScreenDpi() / 0.0254);
    GlyphImage.setDotsPerMeterX(dotsPerMeter);
    GlyphImage.setDotsPerMeterY(dotsPerMeter);
    GlyphImage.fill(Qt::white);
    Font.Name = QStringLiteral("Terminal");
    Font.Size = 10;
    UpdateCellSize();
}

TCharList::~TCharList() = default;

// ---------------------------------------------------------------------------------------------
// Glyph table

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
    CellWidth = CellHeight > kMaxCellPixels ? 0 : QFontMetrics(Font.ToQFont(), &GlyphImage).maxWidth();
}

void TCharList::AddChar(char32_t ch, bool bold, bool underline, bool italic, bool strikeOut)
{
    auto rec = std::make_unique<TCharRec>();
    rec->Ch = ch;
    rec->Bold = bold;
    rec->Underline = underline;
    rec->Italic = italic;
    rec->StrikeOut = strikeOut;
    MeasureChar(rec.get());
    Chars.push_back(std::move(rec));
    ++TableChanges;
}

void TCharList::AddCharSet(const QString &chars)
{
    for (char32_t ch : chars.toUcs4())
        AddChar(ch, false, false, false, false);
}

PCharRec TCharList::GetChar(int index) const
{
    if (index < 0 || index >= Count())
        throw TError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return Chars[size_t(index)].get();
}

// The bounds stay: the next SetFont re-measures and resets them.
void TCharList::ClearChars()
{
    Chars.clear();
    ++TableChanges;
}

void TCharList::RemeasureAll()
{
    MaxWeight = -1000;
    MinWeight = 1000;
    for (const auto &rec : Chars)
        MeasureChar(rec.get());
}

// Only the record's own flags choose the style; the style of Font never reaches a glyph.
QFont TCharList::GlyphFont(const TCharRec &rec) const
{
    QFont font = Font.ToQFont();
    font.setBold(rec.Bold);
    font.setUnderline(rec.Underline);
    font.setItalic(rec.Italic);
    font.setStrikeOut(rec.StrikeOut);
    return font;
}

void TCharList::CheckCellSize() const
{
    if (CellWidth > kMaxCellPixels || CellHeight > kMaxCellPixels)
        throw TError(kHugeCellError);
    if (CellWidth <= 0 || CellHeight <= 0)
        throw TError(kEmptyCellError);
}

void TCharList::MeasureChar(PCharRec rec)
{
    CheckCellSize();
    {
        QPainter painter(&GlyphImage);
        painter.fillRect(0, 0, kGlyphImageSize, kGlyphImageSize, Qt::white);
        painter.setFont(GlyphFont(*rec));
        painter.setPen(ToQColor(Font.Color));
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        painter.drawText(QRect(0, 0, kGlyphImageSize, kGlyphImageSize), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromUcs4(&rec->Ch, 1));
    }
    const QRect cell(0, 0, CellWidth, CellHeight);
    const quint8 weight = AverageWeight(GlyphImage, cell);
    const QPoint centre = WeightCentre(GlyphImage, cell);
    rec->Weight = weight;
    rec->CenterX = centre.x();
    rec->CenterY = centre.y();
    ++TableChanges;
    rec->Layout = MeasureInkLayout(GlyphImage, cell);
    if (weight > MaxWeight)
        MaxWeight = weight;
    if (weight < MinWeight)
        MinWeight = weight;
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

void TCharList::ResetMatches()
{
    for (const auto &rec : Chars)
        rec->Match = 0;
}

void TCharList::SetPicture(TPictureSource *picture)
{
    Picture = picture;
}

void TCharList::SetOutput(TRichOutput *output)
{
    Data.SetOutput(output);
}

// ---------------------------------------------------------------------------------------------
// Conversion run

int TCharList::FindBestChar(const QImage &image, const QRect &tile)
{
    ResetMatches();
    return ChooseChar(GlyphWeightFor(AverageWeight(image, tile)));
}

// Scores every glyph against the tile weight, leaving each score in its record; of equal
// scores the first glyph wins.
int TCharList::ChooseChar(int tileWeight)
{
    int best = 0;
    int result = 0;
    for (int i = 0; i < Count(); ++i) {
        const int score = MatchScore(i, tileWeight);
        Chars[size_t(i)]->Match = score;
        if (score > best) {
            best = score;
            result = i;
        }
    }
    return result;
}

// The score wraps around in 8 bits on purpose: a glyph lighter than the tile scores from 255
// down, a heavier one wraps below all of those, so the heaviest glyph not above the tile wins.
quint8 TCharList::MatchScore(int index, int tileWeight) const
{
    return Score(StretchedWeight(index), tileWeight);
}

quint8 TCharList::Score(int stretchedWeight, int tileWeight)
{
    return quint8(stretchedWeight + 255 - tileWeight);
}

// Equal bounds stretch nothing: every glyph then scores 255 - t.
int TCharList::StretchedWeight(int index) const
{
    if (MaxWeight == MinWeight)
        return 0;
    return (GetChar(index)->Weight - MinWeight) * 255 / (MaxWeight - MinWeight);
}

// The winner depends on the tile weight alone, so a run looks it up instead of scoring every
// glyph for every tile. Built from the same scores as FindBestChar, it makes the same choices.
// A score depends only on the stretched weight modulo 256, and for one tile weight no two
// remainders score the same; so the winner is the first glyph of the best-scoring remainder
// present, and the table takes one pass over the glyphs however long the set is.
TCharList::TChoiceTable TCharList::ChoiceByWeight() const
{
    std::array<int, 256> firstWithRemainder;
    firstWithRemainder.fill(-1);
    for (int i = 0; i < Count(); ++i) {
        int &first = firstWithRemainder[quint8(StretchedWeight(i))];
        if (first < 0)
            first = i;
    }
    TChoiceTable choice{};
    for (int t = 0; t < 256; ++t) {
        int best = 0;
        for (int remainder = 0; remainder < 256; ++remainder) {
            const int score = Score(remainder, t);
            if (firstWithRemainder[size_t(remainder)] >= 0 && score > best) {
                best = score;
                choice[size_t(t)] = firstWithRemainder[size_t(remainder)];
            }
        }
    }
    return choice;
}

TColor TCharList::AverageColor(const QImage &image, const QRect &tile)
{
    const QImage rgb = OpaqueRgb32(image);
    return ColorOf(SumTile(TPixels(rgb), tile));
}

void TCharList::ShowProgress(int percent)
{
    if (ProgressBar)
        ProgressBar->SetPosition(percent);
    if (ProgressLabel)
        ProgressLabel->SetCaption(QStringLiteral("Complete ") + QString::number(percent) + QStringLiteral("%.  "));
    QCoreApplication::processEvents();
}

void TCharList::Cancel()
{
    Cancelled = true;
    QCoreApplication::processEvents();
}

// A run reads one copy of the picture throughout: a picture loaded or pasted while it runs
// belongs to the next run.
QImage TCharList::PictureForRun() const
{
    if (!Picture)
        return {};
    return OpaqueRgb32(Picture->Bitmap());
}

namespace {

class TWholeImageBands : public TPictureBands {
public:
    explicit TWholeImageBands(QImage image) : Image(std::move(image)) {}
    QSize Size() const override { return Image.size(); }
    TPixels Lines(int, int) override { return TPixels(Image); }

private:
    QImage Image;
};

} // namespace

std::unique_ptr<TPictureBands> TCharList::BandsForRun() const
{
    if (Picture)
        if (std::unique_ptr<TPictureBands> bands = Picture->Bands())
            return bands;
    return std::make_unique<TWholeImageBands>(PictureForRun());
}

void TCharList::CheckReadyToConvert(QSize picture) const
{
    if (Chars.empty())
        throw TError(kEmptyCharSetError);
    if (picture.width() <= 0 || picture.height() <= 0)
        throw TError(kEmptyPictureError);
    CheckCellSize();
    const qint64 tileWidth = qint64(CellWidth) + 1;
    const qint64 tileHeight = qint64(CellHeight) + 1;
    CheckCellLimit((picture.width() + tileWidth - 1) / tileWidth, (picture.height() + tileHeight - 1) / tileHeight);
}

// Appends the cell of one tile; returns the weight its glyph was chosen for.
int TCharList::ConvertTile(const TBandSums &band, int left, int right, const TChoiceTable &choice)
{
    const TTileSums sums = band.Tile(left, right);
    const int weight = GlyphWeightFor(WeightOf(sums));
    const PCharRec rec = GetChar(choice[size_t(weight)]);
    const TColor color = UseColor ? ColorOf(sums) : Font.Color;
    Data.AddCell(*rec, rec->Bold, rec->Underline, rec->Italic, rec->StrikeOut, color);
    return weight;
}

// The yield between two tiles, and the cancel check after it.
TCharList::TAfterTile TCharList::AfterTile(TRunProgress &progress, int lastWeight, TTableState &tableBuiltFrom)
{
    const TRunProgress::TStep step = progress.TileDone();
    if (step != TRunProgress::TStep::None) {
        // Whatever runs in the yield sees the scores of the tile just converted.
        ChooseChar(lastWeight);
        if (step == TRunProgress::TStep::NewPercent)
            ShowProgress(progress.Percent());
        else
            QCoreApplication::processEvents();
    }
    if (Cancelled) {
        ChooseChar(lastWeight);
        return TAfterTile::Stop;
    }
    // A yield may have rebuilt the glyph table; the next tile uses the table as it is now.
    if (step != TRunProgress::TStep::None && TableState() != tableBuiltFrom) {
        tableBuiltFrom = TableState();
        return TAfterTile::TableChanged;
    }
    return TAfterTile::Go;
}

void TCharList::Convert()
{
    if (!Rendering.IsClassic()) {
        const QImage picture = PictureForRun();
        CheckReadyToConvert(picture.size());
        Data.Clear();
        Cancelled = false;
        ConvertRendered(picture, Rendering);
        return;
    }
    const std::unique_ptr<TPictureBands> picture = BandsForRun();
    const QSize size = picture->Size();
    CheckReadyToConvert(size);
    Data.Clear();
    Cancelled = false;

    const int cellWidth = CellWidth;
    const int cellHeight = CellHeight;
    TRunProgress progress(size, cellWidth, cellHeight);
    int lastWeight = 0;
    ShowProgress(0);
    TChoiceTable choice = ChoiceByWeight();
    TTableState choiceBuiltFrom = TableState();
    TBandSums band;

    for (int y = 0; y < size.height(); y += cellHeight + 1) {
        const int bottom = int(std::min<qint64>(qint64(y) + cellHeight, size.height() - 1));
        band.Load(picture->Lines(y, bottom), y, y + cellHeight);
        for (int x = 0; x < size.width(); x += cellWidth + 1) {
            lastWeight = ConvertTile(band, x, x + cellWidth, choice);
            const TAfterTile next = AfterTile(progress, lastWeight, choiceBuiltFrom);
            if (next == TAfterTile::Stop)
                return;
            if (next == TAfterTile::TableChanged)
                choice = ChoiceByWeight();
        }
        Data.NewRow();
    }
    ChooseChar(lastWeight);
}
