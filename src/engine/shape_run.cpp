// The run of shaped cells: each tile becomes the glyph and the pair of colours that reproduce its
// parts best. It walks the tiles and yields as the other runs do, and reads the picture a band of
// lines at a time, so a picture still being decoded is converted as it comes.
#include "char_list.h"
#include "run_progress.h"
#include "shape_matcher.h"
#include "tile_ink.h"
#include "tone_diffuser.h"

#include <optional>

namespace {

std::array<float, kCoverageParts> PartPixels(int tileWidth, int tileHeight)
{
    std::array<float, kCoverageParts> pixels{};
    for (int row = 0; row < kCoverageRows; ++row) {
        const TPartSpan ys = PartOfSpan(tileHeight, kCoverageRows, row);
        for (int column = 0; column < kCoverageColumns; ++column) {
            const TPartSpan xs = PartOfSpan(tileWidth, kCoverageColumns, column);
            pixels[size_t(row * kCoverageColumns + column)] = float((xs.End - xs.First) * (ys.End - ys.First));
        }
    }
    return pixels;
}

// In monochrome the paper is blank and the ink the page's; as in the classic choice, the heaviest
// glyph of the set stands for black, so a set of thin letters still spans the picture's tones.
float InkStrength(const TShapeMatcher &matcher, int count)
{
    float heaviest = 0;
    for (int i = 0; i < count; ++i)
        heaviest = std::max(heaviest, matcher.MeanCoverage(i));
    return heaviest > 0 ? 255.0f / heaviest : 255.0f;
}

// The colour error of a cell carried on to its neighbours, one channel at a time.
struct TColorDiffusers {
    explicit TColorDiffusers(int columns)
        : Red(columns, kToneCarriedError), Green(columns, kToneCarriedError), Blue(columns, kToneCarriedError)
    {
    }
    TToneDiffuser Red, Green, Blue;
    void NextRow()
    {
        Red.NextRow();
        Green.NextRow();
        Blue.NextRow();
    }
};

int ChannelOfMix(int background, int ink, float share)
{
    return std::clamp(int(std::lround(float(background) + float(ink - background) * share)), 0, 255);
}

} // namespace

std::unique_ptr<TShapeMatcher> TCharList::MakeShapeMatcher(int tileWidth, int tileHeight) const
{
    std::vector<TInkCoverage> coverages;
    coverages.reserve(Chars.size());
    for (const auto &rec : Chars)
        coverages.push_back(rec->Coverage);
    // A tone map that gives a white tile (weight 0) more ink than a black one asks for light
    // characters.
    const bool lightInk = Tone && Tone->GlyphWeight(0) > Tone->GlyphWeight(255);
    return std::make_unique<TShapeMatcher>(coverages, PartPixels(tileWidth, tileHeight),
                                           lightInk ? TInkSide::Lighter : TInkSide::Either);
}

void TCharList::ConvertShaped(TPictureBands &picture, bool diffuse)
{
    const QSize size = picture.Size();
    const int cellWidth = CellWidth;
    const int cellHeight = CellHeight;
    TRunProgress progress(size, cellWidth, cellHeight);
    ShowProgress(0);
    std::unique_ptr<TShapeMatcher> matcher = MakeShapeMatcher(cellWidth + 1, cellHeight + 1);
    float ink = InkStrength(*matcher, Count());
    TTableState matcherBuiltFrom = TableState();
    const std::array<float, kCoverageParts> partPixels = PartPixels(cellWidth + 1, cellHeight + 1);
    const int columns = int((qint64(size.width()) + cellWidth) / (cellWidth + 1));
    std::optional<TColorDiffusers> colorDiffusers;
    std::optional<TToneDiffuser> toneDiffuser;
    if (diffuse && UseColor)
        colorDiffusers.emplace(columns);
    else if (diffuse)
        toneDiffuser.emplace(columns, kToneCarriedError);
    TTileReader reader(cellWidth + 1, cellHeight + 1, kCoverageColumns, kCoverageRows);
    std::array<TTileSums, kCoverageParts> parts;
    int lastWeight = 0;

    for (int y = 0; y < size.height(); y += cellHeight + 1) {
        const int bottom = int(std::min<qint64>(qint64(y) + cellHeight, size.height() - 1));
        reader.Load(picture.Lines(y, bottom), y);
        int column = 0;
        for (int x = 0; x < size.width(); x += cellWidth + 1, ++column) {
            TShapeTile tile;
            const TTileSums whole = UseColor ? reader.ReadPartChannels(x, tile.Red.data(), tile.Green.data(),
                                                                       tile.Blue.data())
                                             : reader.ReadParts(x, parts.data());
            const int tileWeight = WeightOf(whole);
            lastWeight = GlyphWeightFor(tileWeight);
            if (UseColor) {
                const TColor mean = ColorOf(whole);
                TColorShift shift;
                if (colorDiffusers) {
                    shift.Red = float(colorDiffusers->Red.Wanted(column, RedOf(mean)) - RedOf(mean));
                    shift.Green = float(colorDiffusers->Green.Wanted(column, GreenOf(mean)) - GreenOf(mean));
                    shift.Blue = float(colorDiffusers->Blue.Wanted(column, BlueOf(mean)) - BlueOf(mean));
                }
                const TShapedCell cell = matcher->Choose(tile, shift);
                if (colorDiffusers) {
                    const float share = matcher->MeanCoverage(cell.Index);
                    colorDiffusers->Red.Spread(column, RedOf(mean),
                                               ChannelOfMix(RedOf(cell.Background), RedOf(cell.Ink), share));
                    colorDiffusers->Green.Spread(column, GreenOf(mean),
                                                 ChannelOfMix(GreenOf(cell.Background), GreenOf(cell.Ink), share));
                    colorDiffusers->Blue.Spread(column, BlueOf(mean),
                                                ChannelOfMix(BlueOf(cell.Background), BlueOf(cell.Ink), share));
                }
                const PCharRec rec = GetChar(cell.Index);
                Data.AddCell(*rec, rec->Bold, rec->Underline, rec->Italic, rec->StrikeOut, cell.Ink, cell.Background);
            } else {
                std::array<float, kCoverageParts> darkness;
                const int shift = toneDiffuser ? toneDiffuser->Wanted(column, lastWeight) - lastWeight : 0;
                for (size_t k = 0; k < parts.size(); ++k) {
                    const TTileSums &part = parts[k];
                    darkness[k] = float(GlyphWeightFor(WeightOf(part)) + shift) * partPixels[k];
                }
                const int index = matcher->ChooseForInk(darkness, ink);
                if (toneDiffuser)
                    toneDiffuser->Spread(column, lastWeight,
                                         std::min(255, int(std::lround(ink * matcher->MeanCoverage(index)))));
                const PCharRec rec = GetChar(index);
                Data.AddCell(*rec, rec->Bold, rec->Underline, rec->Italic, rec->StrikeOut, Font.Color);
            }

            const TAfterTile next = AfterTile(progress, lastWeight, matcherBuiltFrom);
            if (next == TAfterTile::Stop)
                return;
            if (next == TAfterTile::TableChanged) {
                matcher = MakeShapeMatcher(cellWidth + 1, cellHeight + 1);
                ink = InkStrength(*matcher, Count());
            }
        }
        if (colorDiffusers)
            colorDiffusers->NextRow();
        if (toneDiffuser)
            toneDiffuser->NextRow();
        Data.NewRow();
    }
    ChooseChar(lastWeight);
}
