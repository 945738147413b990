// The run of shaped cells: each tile becomes the glyph and the pair of colours that reproduce its
// parts best. It walks the tiles and yields as the other runs do, and reads the picture a band of
// lines at a time, so a picture still being decoded is converted as it comes.
#include "char_list.h"
#include "helper_thread.h"
#include "run_progress.h"
#include "shape_matcher.h"
#include "tile_ink.h"
#include "tone_diffuser.h"

#include <atomic>
#include <functional>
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

// Smaller pictures are over before sharing their rows with a helper would pay for itself.
constexpr qint64 kMinHelpedPixels = 1'000'000;

// The tiles of a row shared between the run's thread, which takes runs of a few of them from
// the left, and its helper, which takes them from the right, each taking the next run as it is
// free for one: however busy either thread is besides, they finish the row together.
class TRowShare {
public:
    explicit TRowShare(int columns) : Columns(columns), Runs((columns + kRunTiles - 1) / kRunTiles) {}
    // Before the row is handed to the helper.
    void Restart()
    {
        Claimed = 0;
        OurEnd = 0;
        HelperRuns = 0;
    }
    // For the run's thread, column by column from the left: whether the tile at `column` is its
    // own to choose; once it is not, the rest of the row is the helper's.
    bool OursAt(int column)
    {
        if (column < OurEnd)
            return true;
        if (Claimed.fetch_add(1) >= Runs)
            return false;
        OurEnd += kRunTiles;
        return true;
    }
    // For the helper: the next run of tiles from the right, the columns from first to end.
    bool NextForHelper(int &first, int &end)
    {
        if (Claimed.fetch_add(1) >= Runs)
            return false;
        const int run = Runs - 1 - HelperRuns++;
        first = run * kRunTiles;
        end = std::min(Columns, first + kRunTiles);
        return true;
    }
    // The helper takes no more tiles of the row.
    void StopHelper() { Claimed = Runs; }

private:
    // Few enough that the two threads end close together, enough that they seldom meet on the count.
    static constexpr int kRunTiles = 4;
    int Columns;
    int Runs;
    std::atomic<int> Claimed{0};
    int OurEnd = 0;
    int HelperRuns = 0;
};

// A tile's cell, and the weight it stands for in the run's scores.
struct TShapedTile {
    TShapedCell Cell;
    int Weight = 0;
};

// Chooses the cells of a run's tiles from the band the reader holds. Without diffusion a tile's
// cell depends on that tile alone, so two choosers, each with a matcher of its own, can share a
// band's tiles.
class TTileChooser {
public:
    TTileChooser(const std::array<float, kCoverageParts> &partPixels, const TToneMap *tone, bool color)
        : PartPixels(partPixels), Tone(tone), Color(color)
    {
    }
    // The matcher and, in monochrome, the ink's strength, rebuilt whenever the glyph table changes.
    void Use(std::unique_ptr<TShapeMatcher> matcher, float ink)
    {
        Matcher = std::move(matcher);
        Ink = ink;
    }

    // The cell of the tile at `left` of the band the reader holds.
    TShapedTile Choose(const TTileReader &reader, int left, int column, TColorDiffusers *colorDiffusers,
                       TToneDiffuser *toneDiffuser) const
    {
        return Color ? ChooseColored(reader, left, column, colorDiffusers)
                     : ChooseForInk(reader, left, column, toneDiffuser);
    }

private:
    int GlyphWeightFor(int tileWeight) const { return Tone ? Tone->GlyphWeight(tileWeight) : tileWeight; }
    TShapedTile ChooseColored(const TTileReader &reader, int left, int column, TColorDiffusers *diffusers) const;
    TShapedTile ChooseForInk(const TTileReader &reader, int left, int column, TToneDiffuser *diffuser) const;

    const std::array<float, kCoverageParts> &PartPixels;
    const TToneMap *Tone;
    bool Color;
    std::unique_ptr<TShapeMatcher> Matcher;
    float Ink = 255;
};

TShapedTile TTileChooser::ChooseColored(const TTileReader &reader, int left, int column,
                                       TColorDiffusers *diffusers) const
{
    TShapeTile tile;
    const TTileSums whole = reader.ReadPartChannels(left, tile.Red.data(), tile.Green.data(), tile.Blue.data());
    const int weight = GlyphWeightFor(WeightOf(whole));
    const TColor mean = ColorOf(whole);
    TColorShift shift;
    if (diffusers) {
        shift.Red = float(diffusers->Red.Wanted(column, RedOf(mean)) - RedOf(mean));
        shift.Green = float(diffusers->Green.Wanted(column, GreenOf(mean)) - GreenOf(mean));
        shift.Blue = float(diffusers->Blue.Wanted(column, BlueOf(mean)) - BlueOf(mean));
    }
    const TShapedCell cell = Matcher->Choose(tile, shift);
    if (diffusers) {
        const float share = Matcher->MeanCoverage(cell.Index);
        diffusers->Red.Spread(column, RedOf(mean), ChannelOfMix(RedOf(cell.Background), RedOf(cell.Ink), share));
        diffusers->Green.Spread(column, GreenOf(mean),
                                ChannelOfMix(GreenOf(cell.Background), GreenOf(cell.Ink), share));
        diffusers->Blue.Spread(column, BlueOf(mean), ChannelOfMix(BlueOf(cell.Background), BlueOf(cell.Ink), share));
    }
    return {cell, weight};
}

TShapedTile TTileChooser::ChooseForInk(const TTileReader &reader, int left, int column, TToneDiffuser *diffuser) const
{
    std::array<TTileSums, kCoverageParts> parts;
    const int weight = GlyphWeightFor(WeightOf(reader.ReadParts(left, parts.data())));
    std::array<float, kCoverageParts> darkness;
    const int shift = diffuser ? diffuser->Wanted(column, weight) - weight : 0;
    for (size_t k = 0; k < parts.size(); ++k)
        darkness[k] = float(GlyphWeightFor(WeightOf(parts[k])) + shift) * PartPixels[k];
    TShapedCell cell;
    cell.Index = Matcher->ChooseForInk(darkness, Ink);
    if (diffuser)
        diffuser->Spread(column, weight, std::min(255, int(std::lround(Ink * Matcher->MeanCoverage(cell.Index)))));
    return {cell, weight};
}

// The helper of a run without diffusion: for each row of tiles it first reads the next band, then
// chooses cells from the row's right end with a chooser of its own, while the run's thread
// chooses them from the left and adds them all in order.
class TRowHelper {
public:
    TRowHelper(THelperThread &thread, int columns, int tileWidth, const std::array<float, kCoverageParts> &partPixels,
               const TToneMap *tone, bool color)
        : Thread(thread), Share(columns), TileWidth(tileWidth), Chooser(partPixels, tone, color), Tiles(size_t(columns))
    {
    }
    // Whatever ends the run, the helper is done with the bands before they go.
    ~TRowHelper()
    {
        Share.StopHelper();
        if (Busy)
            Thread.Wait();
    }
    TRowHelper(const TRowHelper &) = delete;
    TRowHelper &operator=(const TRowHelper &) = delete;

    void Use(std::unique_ptr<TShapeMatcher> matcher, float ink) { Chooser.Use(std::move(matcher), ink); }
    // Hands the helper the row of the band the reader holds, after `readNext`.
    void StartRow(const TTileReader &reader, std::function<void()> readNext)
    {
        Share.Restart();
        Thread.Start([this, &reader, readNext = std::move(readNext)] {
            readNext();
            for (int first, end; Share.NextForHelper(first, end);)
                for (int column = first; column < end; ++column)
                    Tiles[size_t(column)] = Chooser.Choose(reader, column * TileWidth, column, nullptr, nullptr);
        });
        Sharing = Busy = true;
    }
    // For the run's thread, column by column: the cell of the tile at `column` if the helper has
    // it, once the helper is done; none if the tile is the run's thread's to choose.
    const TShapedTile *TileAt(int column)
    {
        if (!Sharing || Share.OursAt(column))
            return nullptr;
        Wait();
        return &Tiles[size_t(column)];
    }
    // The helper takes no more of the row, the run's thread chooses the rest; the next band is
    // read all the same.
    void StopRow()
    {
        Share.StopHelper();
        EndRow();
    }
    // Waits for the helper to be done with the row; throws what it threw.
    void EndRow()
    {
        Sharing = false;
        Wait();
    }

private:
    void Wait()
    {
        if (!Busy)
            return;
        Busy = false;
        if (const std::exception_ptr failure = Thread.Wait())
            std::rethrow_exception(failure);
    }

    THelperThread &Thread;
    TRowShare Share;
    int TileWidth;
    TTileChooser Chooser;
    std::vector<TShapedTile> Tiles;
    // The row is shared; the helper has not been waited for.
    bool Sharing = false;
    bool Busy = false;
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

void TCharList::ConvertShaped(TPictureBands &picture, bool diffuse)
{
    const QSize size = picture.Size();
    const int cellWidth = CellWidth;
    const int cellHeight = CellHeight;
    TRunProgress progress(size, cellWidth, cellHeight);
    ShowProgress(0);
    const std::array<float, kCoverageParts> partPixels = PartPixels(cellWidth + 1, cellHeight + 1);
    TTileChooser chooser(partPixels, Tone, UseColor);
    const int columns = int((qint64(size.width()) + cellWidth) / (cellWidth + 1));
    // Two readers: with a helper, it reads the next band into one while the cells of the band in
    // the other are chosen.
    std::array<TTileReader, 2> readers{TTileReader(cellWidth + 1, cellHeight + 1, kCoverageColumns, kCoverageRows),
                                       TTileReader(cellWidth + 1, cellHeight + 1, kCoverageColumns, kCoverageRows)};
    const auto readBand = [&](int band) {
        const int top = int(std::min<qint64>(qint64(band) * (cellHeight + 1), size.height()));
        if (top >= size.height())
            return;
        const int bottom = int(std::min<qint64>(qint64(top) + cellHeight, size.height() - 1));
        readers[size_t(band % 2)].Load(picture.Lines(top, bottom), top);
    };
    // Declared after the readers, so that the helper is done with them before they go.
    std::optional<TRowHelper> helper;
    if (TileHelper && !diffuse && qint64(size.width()) * size.height() >= kMinHelpedPixels)
        helper.emplace(*TileHelper, columns, cellWidth + 1, partPixels, Tone, UseColor);
    // The helper's matcher is a copy of this thread's: each keeps room of its own for a tile.
    const auto rebuildMatchers = [&] {
        std::unique_ptr<TShapeMatcher> matcher = MakeShapeMatcher(cellWidth + 1, cellHeight + 1);
        const float ink = InkStrength(*matcher, Count());
        if (helper)
            helper->Use(std::make_unique<TShapeMatcher>(*matcher), ink);
        chooser.Use(std::move(matcher), ink);
    };
    rebuildMatchers();
    TTableState matcherBuiltFrom = TableState();
    std::optional<TColorDiffusers> colorDiffusers;
    std::optional<TToneDiffuser> toneDiffuser;
    if (diffuse && UseColor)
        colorDiffusers.emplace(columns);
    else if (diffuse)
        toneDiffuser.emplace(columns, kToneCarriedError);
    int lastWeight = 0;

    readBand(0);
    for (int y = 0, band = 0; y < size.height(); y += cellHeight + 1, ++band) {
        const TTileReader &reader = readers[size_t(band % 2)];
        if (helper)
            helper->StartRow(reader, [&readBand, band] { readBand(band + 1); });
        int column = 0;
        for (int x = 0; x < size.width(); x += cellWidth + 1, ++column) {
            const TShapedTile *helped = helper ? helper->TileAt(column) : nullptr;
            const TShapedTile tile =
                helped ? *helped
                       : chooser.Choose(reader, x, column, colorDiffusers ? &*colorDiffusers : nullptr,
                                        toneDiffuser ? &*toneDiffuser : nullptr);
            lastWeight = tile.Weight;
            const PCharRec rec = GetChar(tile.Cell.Index);
            if (UseColor)
                Data.AddCell(*rec, rec->Bold, rec->Underline, rec->Italic, rec->StrikeOut, tile.Cell.Ink,
                             tile.Cell.Background);
            else
                Data.AddCell(*rec, rec->Bold, rec->Underline, rec->Italic, rec->StrikeOut, Font.Color);

            const TAfterTile next = AfterTile(progress, lastWeight, matcherBuiltFrom);
            if (next == TAfterTile::Stop)
                return;
            if (next == TAfterTile::TableChanged) {
                // The helper's cells come from the table as it was: the rest of the row is
                // chosen here again with the table as it is now.
                if (helper)
                    helper->StopRow();
                rebuildMatchers();
            }
        }
        if (helper)
            helper->EndRow();
        else
            readBand(band + 1);
        if (colorDiffusers)
            colorDiffusers->NextRow();
        if (toneDiffuser)
            toneDiffuser->NextRow();
        Data.NewRow();
    }
    ChooseChar(lastWeight);
}
