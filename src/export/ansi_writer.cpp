#include "ansi_writer.h"

#include "cell_text.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

int DistanceSquared(TColor a, int r, int g, int b)
{
    const int dr = RedOf(a) - r, dg = GreenOf(a) - g, db = BlueOf(a) - b;
    return dr * dr + dg * dg + db * db;
}

// The six levels of each channel of the 256-colour cube.
constexpr std::array<int, 6> CubeLevels = {0, 95, 135, 175, 215, 255};

int NearestCubeLevel(int value)
{
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(CubeLevels[size_t(i)] - value) < std::abs(CubeLevels[size_t(best)] - value))
            best = i;
    return best;
}

constexpr std::array<std::array<int, 3>, 16> BasicColors = {{
    {0, 0, 0}, {205, 0, 0}, {0, 205, 0}, {205, 205, 0}, {0, 0, 238}, {205, 0, 205}, {0, 205, 205},
    {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {92, 92, 255},
    {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// One escape being put together; room for a reset, four styles and two 24-bit colours.
class TEscape {
public:
    void Add(char c) { Bytes[Size++] = c; }
    void Add(const char *text)
    {
        while (*text)
            Bytes[Size++] = *text++;
    }
    void AddNumber(int value)
    {
        char digits[4];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (count > 0)
            Add(digits[--count]);
    }
    void AppendTo(QByteArray &out) const { out.append(Bytes, Size); }

private:
    char Bytes[64];
    qsizetype Size = 0;
};

constexpr int NoColor = -1;

// What the terminal is told for a colour: the colour itself, or its palette entry, so that two
// colours with the same entry need no escape between them.
int ColorKey(TColor color, TAnsiColors colors)
{
    switch (colors) {
    case TAnsiColors::TrueColor:
        return int(color & 0xFFFFFF);
    case TAnsiColors::Palette256:
        return NearestPalette256(color);
    case TAnsiColors::Palette16:
        return NearestPalette16(color);
    case TAnsiColors::None:
        break;
    }
    return NoColor;
}

// Which of a cell's two colours an escape sets.
enum class TLayer { Ink, Background };

// The SGR parameters of a colour key, after a separator when others come before them. A
// background without a key goes back to the terminal's own.
void AddColor(TEscape &escape, int key, TAnsiColors colors, bool separate, TLayer layer = TLayer::Ink)
{
    const bool ink = layer == TLayer::Ink;
    if (key == NoColor && ink)
        return;
    if (separate)
        escape.Add(';');
    if (key == NoColor) {
        escape.Add("49");
        return;
    }
    switch (colors) {
    case TAnsiColors::TrueColor:
        escape.Add(ink ? "38;2;" : "48;2;");
        escape.AddNumber(RedOf(TColor(key)));
        escape.Add(';');
        escape.AddNumber(GreenOf(TColor(key)));
        escape.Add(';');
        escape.AddNumber(BlueOf(TColor(key)));
        break;
    case TAnsiColors::Palette256:
        escape.Add(ink ? "38;5;" : "48;5;");
        escape.AddNumber(key);
        break;
    case TAnsiColors::Palette16:
        escape.AddNumber((key < 8 ? 30 + key : 90 + key - 8) + (ink ? 0 : 10));
        break;
    case TAnsiColors::None:
        break;
    }
}

// A cell's background as the run gave it: none beyond the end of its row's backgrounds.
TColor BackgroundAt(const TBackgroundRow *backgrounds, size_t index)
{
    return backgrounds && index < backgrounds->size() ? (*backgrounds)[index] : kNoBackground;
}

void AddStyles(TEscape &escape, TCellStyle style)
{
    const std::pair<TCellStyle::TFlag, const char *> styles[] = {{TCellStyle::Bold, ";1"},
                                                                  {TCellStyle::Italic, ";3"},
                                                                  {TCellStyle::Underline, ";4"},
                                                                  {TCellStyle::StrikeOut, ";9"}};
    for (const auto &[flag, parameter] : styles)
        if (style.Has(flag))
            escape.Add(parameter);
}

// Writes one line, giving escapes only where a cell looks different from the one before it.
// The line starts in the terminal's own colours, as the previous line ended with a reset.
void AppendLine(QByteArray &out, const TRow &row, const TBackgroundRow *backgrounds, TAnsiColors colors)
{
    TCell previous; // plain styles
    int currentKey = colors == TAnsiColors::None ? NoColor : NoColor - 1;
    TColor previousBackground = kNoBackground;
    int currentBackgroundKey = NoColor;
    for (size_t i = 0; i < row.size(); ++i) {
        const TCell &cell = row[i];
        // Neighbours mostly share their colour; the palette is searched only when it changes.
        const bool sameColor = currentKey != NoColor - 1 && cell.Color() == previous.Color();
        const int key = sameColor ? currentKey : ColorKey(cell.Color(), colors);
        const TColor background = colors == TAnsiColors::None ? kNoBackground : BackgroundAt(backgrounds, i);
        const int backgroundKey = background == previousBackground ? currentBackgroundKey
                                  : background == kNoBackground    ? NoColor
                                                                   : ColorKey(background, colors);
        TEscape escape;
        if (cell.Style != previous.Style) {
            // Styles are switched off only by a reset, which takes the colours with it.
            escape.Add("\x1b[0");
            AddStyles(escape, cell.Style);
            AddColor(escape, key, colors, true);
            if (backgroundKey != NoColor)
                AddColor(escape, backgroundKey, colors, true, TLayer::Background);
            escape.Add('m');
        } else if (key != currentKey || backgroundKey != currentBackgroundKey) {
            escape.Add("\x1b[");
            if (key != currentKey)
                AddColor(escape, key, colors, false);
            if (backgroundKey != currentBackgroundKey)
                AddColor(escape, backgroundKey, colors, key != currentKey, TLayer::Background);
            escape.Add('m');
        }
        escape.AppendTo(out);
        currentKey = key;
        currentBackgroundKey = backgroundKey;
        previousBackground = background;
        previous = cell;
        AppendCellCharUtf8(out, cell.Ch);
    }
    out += "\x1b[0m\n";
}

} // namespace

int NearestPalette256(TColor color)
{
    const int r = NearestCubeLevel(RedOf(color)), g = NearestCubeLevel(GreenOf(color)),
              b = NearestCubeLevel(BlueOf(color));
    const int cube = 16 + 36 * r + 6 * g + b;
    const int cubeDistance = DistanceSquared(color, CubeLevels[size_t(r)], CubeLevels[size_t(g)], CubeLevels[size_t(b)]);

    // Greys 232 to 255 run from 8 to 238 in steps of 10.
    const int average = (RedOf(color) + GreenOf(color) + BlueOf(color)) / 3;
    const int step = std::clamp((average - 8 + 5) / 10, 0, 23);
    const int level = 8 + 10 * step;
    return DistanceSquared(color, level, level, level) < cubeDistance ? 232 + step : cube;
}

int NearestPalette16(TColor color)
{
    int best = 0;
    int bestDistance = DistanceSquared(color, BasicColors[0][0], BasicColors[0][1], BasicColors[0][2]);
    for (int i = 1; i < 16; ++i) {
        const auto &c = BasicColors[size_t(i)];
        const int distance = DistanceSquared(color, c[0], c[1], c[2]);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

TColor PaletteColor(int index)
{
    if (index < 16) {
        const auto &c = BasicColors[size_t(std::max(index, 0))];
        return MakeColor(c[0], c[1], c[2]);
    }
    if (index < 232) {
        const int cube = index - 16;
        return MakeColor(CubeLevels[size_t(cube / 36)], CubeLevels[size_t(cube / 6 % 6)], CubeLevels[size_t(cube % 6)]);
    }
    const int level = 8 + 10 * (std::min(index, 255) - 232);
    return MakeColor(level, level, level);
}

QByteArray AnsiText(const TRows &rows, TAnsiColors colors, const TBackgroundRows &backgrounds)
{
    QByteArray out;
    qsizetype cells = 0;
    for (const TRow &row : rows)
        cells += qsizetype(row.size());
    out.reserve(cells * (backgrounds.empty() ? 4 : 8) + qsizetype(rows.size()) * 8);
    size_t count = rows.size();
    if (count > 0 && rows.back().empty())
        --count;
    for (size_t i = 0; i < count; ++i)
        AppendLine(out, rows[i], i < backgrounds.size() ? &backgrounds[i] : nullptr, colors);
    return out;
}
