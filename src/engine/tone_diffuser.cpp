#include "tone_diffuser.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kFine = 256;
// Sixteenths of the carried error for the tile to the right and for the three below it, left to
// right.
constexpr int kToRight = 10;
constexpr std::array<int, 3> kBelow = {2, 3, 1};
// A tile whose tone differs from the giving tile's by this much or more takes none of its error;
// a closer one takes a share that grows as the tones come together. Within an area of one tone,
// as in a flat sky, the whole error arrives.
constexpr int kAreaStep = 16;
// Sixteenths of a dot's error for the dot to its right and for the three below it, left to right
// (Floyd and Steinberg's weights).
constexpr int kDotRight = 7;
constexpr std::array<int, 3> kDotBelow = {3, 5, 1};
// A dot this close to white or to black asks for white or black. Diffused, such a tone would be a
// dot, or a hole, every few cells: single dots a viewer close up sees as a speckle the picture does
// not have, where the whole dark coat or pale wall reads as one tone. A hole in black shows more
// than a dot on the paper. Tuned with scripts/bench-quality: the score up close rises with these
// to about 40 and 56, the one at a distance falls a little.
constexpr int kDotPaper = 40;
constexpr int kDotInk = 255 - 56;

int DotTone(int tone)
{
    return tone < kDotPaper ? 0 : tone > kDotInk ? 255 : tone;
}

} // namespace

void TToneDiffuser::TReceived::Add(int error, int from)
{
    if (Count < int(Shares.size()))
        Shares[size_t(Count++)] = {error, from};
}

TToneDiffuser::TToneDiffuser(int columns, int carried, int limit)
    : Carried(carried)
    , Limit(limit * kFine)
    , ThisRow(size_t(std::max(columns, 0)) + 2), NextRowErrors(ThisRow.size())
{
}

// A tone asked beyond black or white cannot be given, so the error stops at the ends of the
// scale instead of piling up behind them.
int TToneDiffuser::WantedFine(size_t slot, int tone) const
{
    const TReceived &received = ThisRow[slot];
    int carried = 0;
    for (int i = 0; i < received.Count; ++i) {
        const TShare &share = received.Shares[size_t(i)];
        carried += share.Error * std::max(0, kAreaStep - std::abs(tone - share.From)) / kAreaStep;
    }
    return std::clamp(tone * kFine + carried, 0, 255 * kFine);
}

int TToneDiffuser::Wanted(int column, int tone) const
{
    const size_t slot = size_t(column) + 1;
    if (column < 0 || slot + 1 >= ThisRow.size())
        return tone;
    return (WantedFine(slot, tone) + kFine / 2) / kFine;
}

void TToneDiffuser::Spread(int column, int tone, int got)
{
    const size_t slot = size_t(column) + 1;
    if (column < 0 || slot + 1 >= ThisRow.size())
        return;
    const int error = std::clamp((WantedFine(slot, tone) - got * kFine) * Carried / 16, -Limit, Limit);
    ThisRow[slot + 1].Add(error * kToRight / 16, tone);
    std::vector<TReceived> &below = Below ? Below->ThisRow : NextRowErrors;
    for (size_t k = 0; k < kBelow.size(); ++k)
        below[slot - 1 + k].Add(error * kBelow[k] / 16, tone);
}

void TToneDiffuser::AddToDot(size_t slot, int row, int column, int error)
{
    if (column < 0) {
        --slot;
        column += kDotColumns;
    } else if (column >= kDotColumns) {
        ++slot;
        column -= kDotColumns;
    }
    std::vector<TReceived> &tiles = row < kDotRows ? ThisRow : Below ? Below->ThisRow : NextRowErrors;
    tiles[slot].Dots[size_t((row % kDotRows) * kDotColumns + column)] += error;
}

// A dot asked beyond black or white is given as black or white, so that the error stops at the
// ends of the scale: a light area after a dark line starts afresh rather than paying the line's
// excess back with a blank halo.
int TToneDiffuser::PlaceDots(int column, const TDotTones &tones)
{
    const size_t slot = size_t(column) + 1;
    if (column < 0 || slot + 1 >= ThisRow.size())
        return 0;
    int pattern = 0;
    for (int row = 0; row < kDotRows; ++row) {
        for (int dotColumn = 0; dotColumn < kDotColumns; ++dotColumn) {
            const int dot = row * kDotColumns + dotColumn;
            const int value =
                std::clamp(DotTone(tones[size_t(dot)]) * kFine + ThisRow[slot].Dots[size_t(dot)], 0, 255 * kFine);
            const bool inked = 2 * value >= 255 * kFine;
            if (inked)
                pattern |= 1 << dot;
            const int error = value - (inked ? 255 * kFine : 0);
            AddToDot(slot, row, dotColumn + 1, error * kDotRight / 16);
            // The tile to the left has its dots already: what would go down to the left of the
            // first column goes straight down.
            const int belowLeft = dotColumn == 0 && row + 1 < kDotRows ? dotColumn : dotColumn - 1;
            AddToDot(slot, row + 1, belowLeft, error * kDotBelow[0] / 16);
            AddToDot(slot, row + 1, dotColumn, error * kDotBelow[1] / 16);
            AddToDot(slot, row + 1, dotColumn + 1, error * kDotBelow[2] / 16);
        }
    }
    return pattern;
}

void TToneDiffuser::NextRow()
{
    ThisRow.swap(NextRowErrors);
    std::fill(NextRowErrors.begin(), NextRowErrors.end(), TReceived{});
}

void TToneDiffuser::ClearRow()
{
    std::fill(ThisRow.begin(), ThisRow.end(), TReceived{});
}
