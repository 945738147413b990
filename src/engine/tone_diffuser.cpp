#include "tone_diffuser.h"

#include <algorithm>

namespace {

constexpr int kFine = 256;
// Sixteenths of each error carried on. With the whole error the few tones of a character set
// build up into a busy texture; three quarters keep an area's average tone within about 1% and
// look calmer (measured with scripts/bench-quality).
constexpr int kCarried = 12;

} // namespace

TToneDiffuser::TToneDiffuser(int columns)
    : ThisRow(size_t(std::max(columns, 0)) + 2, 0), NextRowErrors(ThisRow.size(), 0)
{
}

// A tone asked beyond black or white cannot be given, so the error stops at the ends of the
// scale instead of piling up behind them.
int TToneDiffuser::WantedFine(size_t slot, int tone) const
{
    return std::clamp(tone * kFine + ThisRow[slot], 0, 255 * kFine);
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
    const int error = (WantedFine(slot, tone) - got * kFine) * kCarried / 16;
    ThisRow[slot + 1] += error * 7 / 16;
    NextRowErrors[slot - 1] += error * 3 / 16;
    NextRowErrors[slot] += error * 5 / 16;
    NextRowErrors[slot + 1] += error / 16;
}

void TToneDiffuser::NextRow()
{
    ThisRow.swap(NextRowErrors);
    std::fill(NextRowErrors.begin(), NextRowErrors.end(), 0);
}
