// The conversion run with matching, dithering or cell colours other than the classic ones. It
// walks the tiles and yields exactly as the classic run does; only how a tile becomes a cell
// differs, and that is decided by the pieces the options choose.
#include "cell_colors.h"
#include "char_list.h"
#include "glyph_matcher.h"
#include "run_progress.h"
#include "tile_ink.h"
#include "tone_diffuser.h"
#include "tone_levels.h"

#include <array>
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
    layouts.reserve(Chars.size());
    for (const auto &rec : Chars)
        layouts.push_back(rec->Layout);
    return std::make_unique<TDetailMatcher>(layouts);
}

void TCharList::ConvertRendered(const TPixels &pixels, const TRenderOptions &options)
{
    const int cellWidth = CellWidth;
    const int cellHeight = CellHeight;
    TRunProgress progress(QSize(pixels.Width, pixels.Height), cellWidth, cellHeight);
    ShowProgress(0);
    // Rebuilt whenever a yield may have changed the glyph table.
    std::unique_ptr<TGlyphMatcher> matcher = MakeMatcher(options.Matching);
    TTableState matcherBuiltFrom = TableState();
    const int columns = int((qint64(pixels.Width) + cellWidth) / (cellWidth + 1));
    std::optional<TToneDiffuser> diffuser;
    if (options.Dithering == TDithering::Diffusion)
        diffuser.emplace(columns, matcher->CarriedError(), matcher->CarriedErrorLimit());
    TTileReader reader(cellWidth + 1, cellHeight + 1, matcher->NeedsLayout());
    // Detail matching is the rendering that aims to look most like the picture, so it uses the
    // whole range of tones; the classic choice keeps the picture's own.
    const TToneLevels levels = options.Matching == TMatching::Detail
        ? TToneLevels::Measure(pixels, cellWidth + 1, cellHeight + 1,
                               UseColor && !options.ColorCells ? TToneLevels::TLightAreas::Kept
                                                               : TToneLevels::TLightAreas::AsPaper)
        : TToneLevels();
    const TWantedTones wantedTones = WantedTones(levels, Tone);
    int lastWeight = 0;

    for (int y = 0; y < pixels.Height; y += cellHeight + 1) {
        reader.Load(pixels, y);
        int column = 0;
        for (int x = 0; x < pixels.Width; x += cellWidth + 1, ++column) {
            const TTileInk ink = reader.Read(x);
            const int tileWeight = WeightOf(ink.Sums);
            lastWeight = GlyphWeightFor(tileWeight);
            const int wanted = wantedTones[size_t(tileWeight)];
            const int tone = diffuser ? diffuser->Wanted(column, wanted) : wanted;
            const int index = matcher->Choose(tone, LayoutForTone(ink.Layout, wantedTones, tone - wanted));
            if (diffuser)
                diffuser->Spread(column, wanted, matcher->Tone(index));
            const PCharRec rec = GetChar(index);
            if (options.ColorCells) {
                const TCellColors colors =
                    ColorsForCell(UseColor ? ColorOf(ink.Sums) : GreyOfTone(tileWeight), InkCoverage(*rec, Font.Color));
                Data.AddCell(*rec, rec->Bold, rec->Underline, rec->Italic, rec->StrikeOut, colors.Ink,
                             colors.Background);
            } else {
                const TColor color = UseColor ? ColorOf(ink.Sums) : Font.Color;
                Data.AddCell(*rec, rec->Bold, rec->Underline, rec->Italic, rec->StrikeOut, color);
            }

            const TAfterTile next = AfterTile(progress, lastWeight, matcherBuiltFrom);
            if (next == TAfterTile::Stop)
                return;
            if (next == TAfterTile::TableChanged)
                matcher = MakeMatcher(options.Matching);
        }
        if (diffuser)
            diffuser->NextRow();
        Data.NewRow();
    }
    ChooseChar(lastWeight);
}
