#include "char_list.h"
#include "still_cells.h"

#include "error.h"
#include "glyph_table.h"
#include "picture_limits.h"
#include "pixel_curve.h"
#include "run_messages.h"
#include "tile_sums.h"
#include "tile_walk.h"
#include "tone_levels.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <functional>

TCharList::TCharList(const TFontDesc &font, const TGlyphTable &table) : GlyphImage(nullptr, nullptr)
{
    UseTable(font, table);
}

TCharList::~TCharList() = default;

// ---------------------------------------------------------------------------------------------
// Glyph table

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

void TCharList::CheckCellSize() const
{
    if (CellWidth > kMaxCellPixels || CellHeight > kMaxCellPixels)
        throw TError(kHugeCellError);
    if (CellWidth <= 0 || CellHeight <= 0)
        throw TError(kEmptyCellError);
}

void TCharList::UseTable(const TFontDesc &font, const TGlyphTable &table)
{
    Font = font;
    CellWidth = table.CellWidth;
    CellHeight = table.CellHeight;
    MinWeight = table.MinWeight;
    MaxWeight = table.MaxWeight;
    Chars.clear();
    for (const TCharRec &rec : table.Chars)
        Chars.push_back(std::make_unique<TCharRec>(rec));
    ++TableChanges;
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
TRgbPicture TCharList::PictureForRun() const
{
    if (!Picture)
        return {};
    return Picture->Pixels();
}

std::unique_ptr<TPictureBands> TCharList::BandsForRun() const
{
    if (Picture)
        if (std::unique_ptr<TPictureBands> bands = Picture->Bands())
            return bands;
    return std::make_unique<TWholePictureBands>(PictureForRun());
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

namespace {

// Shaped cells in black and white give the paper more of a picture's light areas than the
// rendered runs do: a glyph chosen for its shape draws a faint area as a texture of strokes that
// a viewer sees up close where the picture is smooth. Tuned with scripts/bench-quality.
constexpr TToneClips kShapeToneClips{35, 0.3f, 2};

// The classic choice: a tile's weight looks up its glyph, and its colour is its mean.
class TClassicBand : public TTileBand {
public:
    explicit TClassicBand(int tileHeight) : TileHeight(tileHeight) {}
    void Load(const TPixels &lines, int top) override { Sums.Load(lines, top, top + TileHeight - 1); }
    TBandSums Sums;

private:
    int TileHeight;
};

class TClassicChooser final : public TRowChooser<TClassicChooser> {
public:
    TClassicChooser(const std::array<int, 256> &choice, int tileWidth, const TToneMap *tone, bool color,
                    TColor fontColor)
        : Choice(choice), TileWidth(tileWidth), Tone(tone), Color(color), FontColor(fontColor)
    {
    }
    TChosenCell Choose(const TTileBand &band, int, int left, TTileCarry &) override
    {
        const TTileSums sums = static_cast<const TClassicBand &>(band).Sums.Tile(left, left + TileWidth - 1);
        const int tileWeight = WeightOf(sums);
        TChosenCell cell;
        cell.Weight = Tone ? Tone->GlyphWeight(tileWeight) : tileWeight;
        cell.Index = Choice[size_t(cell.Weight)];
        cell.Ink = Color ? ColorOf(sums) : FontColor;
        return cell;
    }

private:
    std::array<int, 256> Choice;
    int TileWidth;
    const TToneMap *Tone;
    bool Color;
    TColor FontColor;
};

class TClassicChoice : public TCellChoice {
public:
    explicit TClassicChoice(std::function<std::unique_ptr<TCellChooser>()> newChooser, int tileHeight)
        : MakeChooser(std::move(newChooser)), TileHeight(tileHeight)
    {
    }
    std::unique_ptr<TTileBand> NewBand() const override { return std::make_unique<TClassicBand>(TileHeight); }
    std::unique_ptr<TCellChooser> NewChooser() const override { return MakeChooser(); }
    bool SharesRows() const override { return false; }

private:
    std::function<std::unique_ptr<TCellChooser>()> MakeChooser;
    int TileHeight;
};

} // namespace

// What the walk asks of the engine: the store, the yields, the table's changes.
class TCharList::TRunHost : public TWalkHost {
public:
    explicit TRunHost(TCharList &list) : List(list), BuiltFrom(list.TableState()) {}
    int AddCells(const TChosenCell *cells, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const TChosenCell &cell = cells[i];
            const PCharRec rec = List.GetChar(cell.Index);
            if (cell.HasBackground)
                List.Data.AddCell(*rec, rec->Style, cell.Ink,
                                  cell.Background);
            else
                List.Data.AddCell(*rec, rec->Style, cell.Ink);
            // The text window's output may have cancelled the run.
            if (List.Cancelled)
                return i + 1;
        }
        return count;
    }
    void NewRow() override { List.Data.NewRow(); }
    void LeaveScores(int weight) override { List.ChooseChar(weight); }
    void ShowProgress(int percent) override { List.ShowProgress(percent); }
    void Yield() override { QCoreApplication::processEvents(); }
    bool Cancelled() const override { return List.Cancelled; }
    bool TableChanged() override
    {
        if (List.TableState() == BuiltFrom)
            return false;
        BuiltFrom = List.TableState();
        return true;
    }

private:
    TCharList &List;
    TTableState BuiltFrom;
};

void TCharList::Walk(TPictureBands &picture, TCellChoice &choice)
{
    TRunHost host(*this);
    const QSize tile(CellWidth + 1, CellHeight + 1);
    if (FrameMemory) {
        FrameMemory->Prepare(picture.Size(), tile);
        TStillChoice still(choice, *FrameMemory);
        TTileWalk walk(picture, tile, still, host, Threads);
        walk.Run();
        return;
    }
    TTileWalk walk(picture, tile, choice, host, Threads);
    walk.Run();
}

// The picture of a run about to start, checked, with the pixel curve applied, the last text
// cleared: whole, or by bands for the runs that read it so.
TRgbPicture TCharList::StartRunOnWhole()
{
    TRgbPicture picture = PictureForRun();
    CheckReadyToConvert(picture.Size());
    if (Curve)
        picture = Curve->Mapped(picture.Pixels());
    Data.Clear();
    Cancelled = false;
    return picture;
}

std::unique_ptr<TPictureBands> TCharList::StartRunOnBands()
{
    std::unique_ptr<TPictureBands> picture = BandsForRun();
    CheckReadyToConvert(picture->Size());
    if (Curve)
        picture = Curve->Mapped(std::move(picture));
    Data.Clear();
    Cancelled = false;
    return picture;
}

void TCharList::Convert()
{
    const bool diffuse = Rendering.Dithering == TDithering::Diffusion;
    if (Rendering.Matching == TMatching::Shape && !UseColor) {
        // Black and white has few tones to spare, so the picture's levels are measured first
        // and its tones spread over the whole set: that takes the picture whole.
        const TRgbPicture picture = StartRunOnWhole();
        const QSize tile(CellWidth + 1, CellHeight + 1);
        const TToneLevels levels = TToneLevels::Measure(picture.Pixels(), tile.width(), tile.height(),
                                                        TToneLevels::TLightAreas::AsPaper, kShapeToneClips, Threads);
        TWholePictureBands bands(picture);
        ConvertShaped(bands, diffuse, levels);
        return;
    }
    if (Rendering.Matching == TMatching::Shape) {
        ConvertShaped(*StartRunOnBands(), diffuse, TToneLevels());
        return;
    }
    if (!Rendering.IsClassic()) {
        ConvertRendered(StartRunOnWhole(), Rendering);
        return;
    }
    std::unique_ptr<TPictureBands> picture = StartRunOnBands();
    TClassicChoice choice(
        [this] {
            return std::make_unique<TClassicChooser>(ChoiceByWeight(), CellWidth + 1, Tone, UseColor, Font.Color);
        },
        CellHeight + 1);
    Walk(*picture, choice);
}
