// The run of shaped cells: each tile becomes the glyph and the pair of colours that reproduce its
// parts best. The tile walk reads the picture a band of lines at a time, so a picture still being
// decoded is converted as it comes.
#include "cell_palette.h"
#include "char_list.h"
#include "shape_matcher.h"
#include "tile_ink.h"
#include "tile_walk.h"
#include "tone_diffuser.h"
#include "tone_levels.h"

#include <functional>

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

int ChannelOfMix(int background, int ink, float share)
{
    return std::clamp(int(std::lround(float(background) + float(ink - background) * share)), 0, 255);
}

// The tone the ink of a black-and-white cell should carry for a tile, or a part of one, of each
// darkness: stretched by the picture's levels, then through the tone map.
using TInkTones = std::array<int, 256>;

TInkTones InkTonesOf(const TToneLevels &levels, const TToneMap *tone)
{
    TInkTones tones;
    for (int weight = 0; weight < 256; ++weight) {
        const int stretched = levels.Map(weight);
        tones[size_t(weight)] = tone ? tone->GlyphWeight(stretched) : stretched;
    }
    return tones;
}

// The band of a row of tiles, read in the grid of parts the glyphs' coverage is measured in.
class TPartsBand : public TTileBand {
public:
    TPartsBand(int tileWidth, int tileHeight) : Reader(tileWidth, tileHeight, kCoverageColumns, kCoverageRows) {}
    void Load(const TPixels &lines, int top) override { Reader.Load(lines, top); }
    TTileReader Reader;
};

// Chooses the cells of a run's tiles with a matcher of its own, which keeps room for a tile.
// Diffusing, it carries the error of each colour channel, or in monochrome of the tone.
class TShapedChooser final : public TRowChooser<TShapedChooser> {
public:
    TShapedChooser(const std::array<float, kCoverageParts> &partPixels, const TToneMap *tone,
                   const TInkTones &inkTones, bool color, bool diffusing, TColor fontColor,
                   std::unique_ptr<TShapeMatcher> matcher, float ink, const TCellPalette *palette)
        : PartPixels(partPixels), Tone(tone), InkTones(inkTones), Color(color), Diffusing(diffusing),
          FontColor(fontColor), Matcher(std::move(matcher)), Ink(ink), Palette(palette)
    {
    }
    TChosenCell Choose(const TTileBand &band, int column, int left, TTileCarry &carry) override
    {
        const TTileReader &reader = static_cast<const TPartsBand &>(band).Reader;
        return Color ? ChooseColored(reader, left, column, carry) : ChooseForInk(reader, left, column, carry);
    }

private:
    enum { kRed, kGreen, kBlue };
    int GlyphWeightFor(int tileWeight) const { return Tone ? Tone->GlyphWeight(tileWeight) : tileWeight; }
    TChosenCell ChooseColored(const TTileReader &reader, int left, int column, TTileCarry &carry);
    TChosenCell ChooseForInk(const TTileReader &reader, int left, int column, TTileCarry &carry);

    const std::array<float, kCoverageParts> &PartPixels;
    const TToneMap *Tone;
    const TInkTones &InkTones;
    bool Color;
    bool Diffusing;
    TColor FontColor;
    std::unique_ptr<TShapeMatcher> Matcher;
    float Ink;
    const TCellPalette *Palette;
};

TChosenCell TShapedChooser::ChooseColored(const TTileReader &reader, int left, int column, TTileCarry &carry)
{
    TShapeTile tile;
    const TTileSums whole = reader.ReadPartChannels(left, tile.Red.data(), tile.Green.data(), tile.Blue.data());
    const int weight = GlyphWeightFor(WeightOf(whole));
    const TColor mean = ColorOf(whole);
    TColorShift shift;
    if (Diffusing) {
        shift.Red = float(carry.Wanted(kRed, column, RedOf(mean)) - RedOf(mean));
        shift.Green = float(carry.Wanted(kGreen, column, GreenOf(mean)) - GreenOf(mean));
        shift.Blue = float(carry.Wanted(kBlue, column, BlueOf(mean)) - BlueOf(mean));
    }
    const TShapedCell shaped = Palette ? Matcher->ChooseInPalette(tile, shift, *Palette) : Matcher->Choose(tile, shift);
    if (Diffusing) {
        const float share = Matcher->MeanCoverage(shaped.Index);
        carry.Spread(kRed, column, RedOf(mean), ChannelOfMix(RedOf(shaped.Background), RedOf(shaped.Ink), share));
        carry.Spread(kGreen, column, GreenOf(mean),
                     ChannelOfMix(GreenOf(shaped.Background), GreenOf(shaped.Ink), share));
        carry.Spread(kBlue, column, BlueOf(mean), ChannelOfMix(BlueOf(shaped.Background), BlueOf(shaped.Ink), share));
    }
    TChosenCell cell;
    cell.Index = shaped.Index;
    cell.Ink = shaped.Ink;
    cell.Background = shaped.Background;
    cell.HasBackground = true;
    cell.Weight = weight;
    return cell;
}

TChosenCell TShapedChooser::ChooseForInk(const TTileReader &reader, int left, int column, TTileCarry &carry)
{
    std::array<int, kCoverageParts> tones;
    const int tileWeight = WeightOf(reader.ReadPartDarkness(left, tones.data()));
    const int weight = GlyphWeightFor(tileWeight);
    const int wanted = InkTones[size_t(tileWeight)];
    std::array<float, kCoverageParts> darkness;
    const int shift = Diffusing ? carry.Wanted(0, column, wanted) - wanted : 0;
    for (size_t k = 0; k < tones.size(); ++k)
        darkness[k] = float(InkTones[size_t(tones[k])] + shift) * PartPixels[k];
    TChosenCell cell;
    cell.Index = Matcher->ChooseForInk(darkness, Ink);
    if (Diffusing)
        carry.Spread(0, column, wanted, std::min(255, int(std::lround(Ink * Matcher->MeanCoverage(cell.Index)))));
    cell.Ink = FontColor;
    cell.Weight = weight;
    return cell;
}

class TShapedChoice : public TCellChoice {
public:
    TShapedChoice(std::function<std::unique_ptr<TCellChooser>()> newChooser, QSize tile, int channels)
        : MakeChooser(std::move(newChooser)), Tile(tile), Channels(channels)
    {
    }
    std::unique_ptr<TTileBand> NewBand() const override
    {
        return std::make_unique<TPartsBand>(Tile.width(), Tile.height());
    }
    std::unique_ptr<TCellChooser> NewChooser() const override { return MakeChooser(); }
    int CarriedChannels() const override { return Channels; }

private:
    std::function<std::unique_ptr<TCellChooser>()> MakeChooser;
    QSize Tile;
    int Channels;
};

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

std::shared_ptr<const TShapeMatcher> TCharList::ShapeMatcherFor(QSize tile)
{
    TKeptShapeMatcher &kept = KeptShapeMatcher;
    if (!kept.Matcher || kept.From != TableState() || kept.Tile != tile || kept.Tone != Tone)
        kept = {MakeShapeMatcher(tile.width(), tile.height()), TableState(), tile, Tone};
    return kept.Matcher;
}

void TCharList::ConvertShaped(TPictureBands &picture, bool diffuse, const TToneLevels &levels)
{
    const TInkTones inkTones = InkTonesOf(levels, Tone);
    const QSize tile(CellWidth + 1, CellHeight + 1);
    const std::array<float, kCoverageParts> partPixels = PartPixels(tile.width(), tile.height());
    // Each chooser's matcher is a copy of one built from the table as it stands.
    std::shared_ptr<const TShapeMatcher> matcher;
    float ink = 255;
    TTableState matcherBuiltFrom{};
    TShapedChoice choice(
        [&] {
            if (!matcher || TableState() != matcherBuiltFrom) {
                matcher = ShapeMatcherFor(tile);
                ink = InkStrength(*matcher, Count());
                matcherBuiltFrom = TableState();
            }
            return std::make_unique<TShapedChooser>(partPixels, Tone, inkTones, UseColor, diffuse, Font.Color,
                                                    std::make_unique<TShapeMatcher>(*matcher), ink, Palette);
        },
        tile, diffuse ? (UseColor ? 3 : 1) : 0);
    Walk(picture, choice);
}
