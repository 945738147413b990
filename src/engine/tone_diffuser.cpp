#include "tone_diffuser.h"

#include <algorithm>
#include <QString>
#include <QtGlobal>

namespace {

constexpr int kFine = 256;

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
    static const int strength = qEnvironmentVariableIsSet("TUNE_DIFF") ? qEnvironmentVariable("TUNE_DIFF").toInt() : 16;
    const int error = (WantedFine(slot, tone) - got * kFine) * strength / 16;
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
