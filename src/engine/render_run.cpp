// The conversion run with matching, dithering or cell colours other than the classic ones: the
// tile walk of every run, with a chooser that the options make of a matcher and a diffuser.
#include "cell_colors.h"
#include "char_list.h"
#include "glyph_matcher.h"
#include "mosaic_cells.h"
#include "tile_ink.h"
#include "tile_walk.h"
#include "tone_diffuser.h"
#include "tone_levels.h"

#include <array>
#include <functional>
#include <optional>

namespace {

// The tone a glyph should carry for a tile (or a part of one) of each darkness: the picture's
// levels and the tone map are fixed for a run, so they are looked up rather than worked out for
// every part of every tile.
using TWantedTones = std::array<int, 256>;

TWantedTones WantedTones(const TToneLevels &levels, const TToneMap *tone)
{
    TWantedTones wanted;
    for (int weight = 0; weight < 256; ++weight) {
        const int stretched = levels.Map(weight);
        wanted[size_t(weight)] = tone ? tone->GlyphWeight(stretched) : stretched;
    }
    return wanted;
}

// The tile's layout on the scale of its wanted tone, moved by what the run added to that tone,
// so that tone and layout still agree.
TTileLayout LayoutForTone(const TTileLayout &layout, const TWantedTones &wanted, int shift)
{
    TTileLayout shifted;
    for (size_t k = 0; k < layout.size(); ++k)
        shifted[k] = std::clamp(wanted[size_t(layout[k])] + shift, 0, 255);
    return shifted;
}

// The share of its cell a glyph inks: its weight was measured in the font's colour, so a full
// cell weighs that colour's darkness.
double InkCoverage(const TCharRec &rec, TColor measuredIn)
{
    const int inkDarkness = 255 - (RedOf(measuredIn) + GreenOf(measuredIn) + BlueOf(measuredIn)) / 3;
    return inkDarkness > 0 ? double(rec.Weight) / inkDarkness : 0.0;
}

// The pattern of 2 x 4 dots a Braille pattern, an octant or a block that stands for one draws
// (bit i for dot i, along the rows from the top left), or -1 for any other character.
int DotPatternOf(char32_t ch)
{
    if (ch >= 0x2800 && ch <= 0x28FF) {
        // Braille numbers its dots down the left column, then down the right, the bottom row last.
        static constexpr std::array<int, kDots> kDotOfBit = {0, 2, 4, 1, 3, 5, 6, 7};
        int pattern = 0;
        for (size_t bit = 0; bit < kDotOfBit.size(); ++bit)
            if ((ch - 0x2800) >> bit & 1)
                pattern |= 1 << kDotOfBit[bit];
        return pattern;
    }
    if (!IsMosaic(ch) && ch != U' ')
        return -1;
    for (int pattern = 0; pattern < 1 << kDots; ++pattern)
        if (OctantChar(pattern) == ch)
            return pattern;
    return -1;
}

// A tile read with its ink layout where the matcher reads it.
class TLayoutBand : public TTileBand {
public:
    TLayoutBand(int tileWidth, int tileHeight, bool withLayout) : Reader(tileWidth, tileHeight, withLayout) {}
    void Load(const TPixels &lines, int top) override { Reader.Load(lines, top); }
    TTileReader Reader;
};

// What a rendered run's choosers share: fixed for the run.
struct TRenderedRun {
    TRenderOptions Options;
    TWantedTones Wanted;
    const TToneMap *Tone;
    bool Color;
    TColor FontColor;
};

// A matcher of its own, and each glyph's share of ink for the cell colours.
class TRenderedChooser final : public TRowChooser<TRenderedChooser> {
public:
    TRenderedChooser(const TRenderedRun &run, std::unique_ptr<TGlyphMatcher> matcher, std::vector<double> coverage)
        : Run(run)
        , Matcher(std::move(matcher))
        , Layout(Matcher->NeedsLayout())
        , Dots(Run.Options.Dithering == TDithering::Diffusion && !Run.Color && !Run.Options.ColorCells &&
               Matcher->PlacesDots())
        , Coverage(std::move(coverage))
    {
    }
    TChosenCell Choose(const TTileBand &band, int column, int left, TTileCarry &carry) override
    {
        const TTileInk ink = static_cast<const TLayoutBand &>(band).Reader.Read(left);
        const int tileWeight = WeightOf(ink.Sums);
        const int wanted = Run.Wanted[size_t(tileWeight)];
        const bool diffusing = Run.Options.Dithering == TDithering::Diffusion;
        TChosenCell cell;
        cell.Weight = Run.Tone ? Run.Tone->GlyphWeight(tileWeight) : tileWeight;
        if (Dots) {
            const TDotTones dots = DotTonesOf(LayoutForTone(ink.Layout, Run.Wanted, 0));
            cell.Index = Matcher->GlyphOfDots(carry.PlaceDots(0, column, dots));
        } else {
            const int tone = diffusing ? carry.Wanted(0, column, wanted) : wanted;
            // A matcher that reads no layout is spared working one out for every tile.
            cell.Index =
                Matcher->Choose(tone, Layout ? LayoutForTone(ink.Layout, Run.Wanted, tone - wanted) : TTileLayout{});
            if (diffusing)
                carry.Spread(0, column, wanted, Matcher->Tone(cell.Index));
        }
        if (Run.Options.ColorCells) {
            const TCellColors colors = ColorsForCell(Run.Color ? ColorOf(ink.Sums) : GreyOfTone(tileWeight),
                                                     Coverage[size_t(cell.Index)]);
            cell.Ink = colors.Ink;
            cell.Background = colors.Background;
            cell.HasBackground = true;
        } else {
            cell.Ink = Run.Color ? ColorOf(ink.Sums) : Run.FontColor;
        }
        return cell;
    }

private:
    const TRenderedRun &Run;
    std::unique_ptr<TGlyphMatcher> Matcher;
    bool Layout;
    // Grey text of a set of every pattern of dots, diffused: the run places the dots itself.
    // Coloured text keeps the choice by glyph, each cell's colour fitted to its glyph.
    bool Dots;
    std::vector<double> Coverage;
};

class TRenderedChoice : public TCellChoice {
public:
    using TNewChooser = std::function<std::unique_ptr<TCellChooser>(std::unique_ptr<TGlyphMatcher>)>;
    TRenderedChoice(std::function<std::unique_ptr<TGlyphMatcher>()> newMatcher, TNewChooser newChooser, QSize tile,
                    bool diffusing)
        : MakeMatcher(std::move(newMatcher)), MakeChooser(std::move(newChooser)), Tile(tile), Diffusing(diffusing)
    {
    }
    std::unique_ptr<TTileBand> NewBand() const override
    {
        return std::make_unique<TLayoutBand>(Tile.width(), Tile.height(), First().NeedsLayout);
    }
    // The first chooser takes the matcher the run started with; the others, and those made after
    // the table changed, one of their own.
    std::unique_ptr<TCellChooser> NewChooser() const override
    {
        First();
        std::unique_ptr<TGlyphMatcher> matcher = std::move(FirstMatcher);
        return MakeChooser(matcher ? std::move(matcher) : MakeMatcher());
    }
    int CarriedChannels() const override { return Diffusing ? 1 : 0; }
    // The share of the matcher the run starts with, kept for the whole run.
    int CarriedError() const override { return First().CarriedError; }
    int CarriedErrorLimit() const override { return First().CarriedErrorLimit; }

private:
    struct TFirst {
        bool NeedsLayout;
        int CarriedError;
        int CarriedErrorLimit;
    };
    // What the matcher of the table as the run starts says.
    const TFirst &First() const
    {
        if (!FirstSays) {
            FirstMatcher = MakeMatcher();
            FirstSays = TFirst{FirstMatcher->NeedsLayout(), FirstMatcher->CarriedError(),
                               FirstMatcher->CarriedErrorLimit()};
        }
        return *FirstSays;
    }

    std::function<std::unique_ptr<TGlyphMatcher>()> MakeMatcher;
    TNewChooser MakeChooser;
    QSize Tile;
    bool Diffusing;
    mutable std::unique_ptr<TGlyphMatcher> FirstMatcher;
    mutable std::optional<TFirst> FirstSays;
};

} // namespace

std::vector<int> TCharList::GlyphTones() const
{
    std::vector<int> tones(Chars.size());
    for (int i = 0; i < Count(); ++i)
        tones[size_t(i)] = StretchedWeight(i);
    return tones;
}

std::unique_ptr<TGlyphMatcher> TCharList::MakeMatcher(TMatching matching) const
{
    if (matching == TMatching::Classic)
        return std::make_unique<TClassicMatcher>(ChoiceByWeight(), GlyphTones());
    std::vector<TInkLayout> layouts;
    std::vector<int> dotPatterns;
    layouts.reserve(Chars.size());
    dotPatterns.reserve(Chars.size());
    for (const auto &rec : Chars) {
        layouts.push_back(rec->Layout);
        dotPatterns.push_back(DotPatternOf(rec->Ch));
    }
    return std::make_unique<TDetailMatcher>(layouts, dotPatterns);
}

void TCharList::ConvertRendered(const TRgbPicture &picture, const TRenderOptions &options)
{
    const TPixels pixels = picture.Pixels();
    const QSize tile(CellWidth + 1, CellHeight + 1);
    // Detail matching is the rendering that aims to look most like the picture, so it uses the
    // whole range of tones; the classic choice keeps the picture's own.
    const TToneLevels levels = options.Matching == TMatching::Detail
        ? TToneLevels::Measure(pixels, tile.width(), tile.height(),
                               UseColor && !options.ColorCells ? TToneLevels::TLightAreas::Kept
                                                               : TToneLevels::TLightAreas::AsPaper,
                               TToneClips(), Threads)
        : TToneLevels();
    const TRenderedRun run{options, WantedTones(levels, Tone), Tone, UseColor, Font.Color};
    TRenderedChoice choice(
        [this, &run] { return MakeMatcher(run.Options.Matching); },
        [this, &run](std::unique_ptr<TGlyphMatcher> matcher) {
            std::vector<double> coverage;
            coverage.reserve(Chars.size());
            for (const auto &rec : Chars)
                coverage.push_back(InkCoverage(*rec, Font.Color));
            return std::make_unique<TRenderedChooser>(run, std::move(matcher), std::move(coverage));
        },
        tile, options.Dithering == TDithering::Diffusion);
    TWholePictureBands bands(picture);
    Walk(bands, choice);
}
