#include "cell_palette.h"

#include <algorithm>

namespace {

// Sixteen colours are few enough to try every pair of them.
class TBasicPalette final : public TCellPalette {
public:
    TBasicPalette()
    {
        for (int i = 0; i < 16; ++i)
            Colors.push_back(PaletteColor(i));
    }
    void ColorsNear(const std::array<double, 3> &, std::vector<TColor> &colors) const override { colors = Colors; }

private:
    std::vector<TColor> Colors;
};

// The 256-colour palette's colour cube and grey ramp (the sixteen basic colours left out, as the
// writer leaves them out): the cube's corners around the wanted colour and the greys either side
// of its mean. Its steps are close enough that a pair further off never shows a tile better.
class TCubePalette final : public TCellPalette {
public:
    void ColorsNear(const std::array<double, 3> &wanted, std::vector<TColor> &colors) const override
    {
        colors.clear();
        std::array<std::array<int, 2>, 3> levels;
        for (size_t ch = 0; ch < 3; ++ch)
            levels[ch] = CubeLevelsAround(wanted[ch]);
        for (int r : levels[0])
            for (int g : levels[1])
                for (int b : levels[2])
                    AddOnce(colors, MakeColor(r, g, b));
        const double mean = (wanted[0] + wanted[1] + wanted[2]) / 3;
        const int step = std::clamp(int((mean - 8) / 10), 0, 22);
        for (int grey : {8 + 10 * step, 18 + 10 * step})
            AddOnce(colors, MakeColor(grey, grey, grey));
    }

private:
    static constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
    static std::array<int, 2> CubeLevelsAround(double value)
    {
        size_t upper = 1;
        while (upper + 1 < kLevels.size() && kLevels[upper] < value)
            ++upper;
        return {kLevels[upper - 1], kLevels[upper]};
    }
    static void AddOnce(std::vector<TColor> &colors, TColor color)
    {
        if (std::find(colors.begin(), colors.end(), color) == colors.end())
            colors.push_back(color);
    }
};

} // namespace

std::unique_ptr<TCellPalette> TerminalPalette(TAnsiColors colors)
{
    switch (colors) {
    case TAnsiColors::Palette16:
        return std::make_unique<TBasicPalette>();
    case TAnsiColors::Palette256:
        return std::make_unique<TCubePalette>();
    case TAnsiColors::TrueColor:
    case TAnsiColors::None:
        break;
    }
    return nullptr;
}
