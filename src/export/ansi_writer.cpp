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

void AppendNumber(QByteArray &out, int value) { out += QByteArray::number(value); }

// The SGR parameters that give a cell its colour, without the escape around them.
QByteArray ColorParameters(TColor color, TAnsiColors colors)
{
    QByteArray p;
    switch (colors) {
    case TAnsiColors::None:
        break;
    case TAnsiColors::TrueColor:
        p = "38;2;";
        AppendNumber(p, RedOf(color));
        p += ';';
        AppendNumber(p, GreenOf(color));
        p += ';';
        AppendNumber(p, BlueOf(color));
        break;
    case TAnsiColors::Palette256:
        p = "38;5;";
        AppendNumber(p, NearestPalette256(color));
        break;
    case TAnsiColors::Palette16: {
        const int index = NearestPalette16(color);
        AppendNumber(p, index < 8 ? 30 + index : 90 + index - 8);
        break;
    }
    }
    return p;
}

QByteArray StyleParameters(const TCell &cell)
{
    QByteArray p;
    const std::pair<char, const char *> styles[] = {
        {cell.Bold, "1;"}, {cell.Italic, "3;"}, {cell.Underline, "4;"}, {cell.StrikeOut, "9;"}};
    for (const auto &[flag, parameter] : styles)
        if (FlagSet(flag))
            p += parameter;
    return p;
}

// Writes one line, giving escapes only where a cell looks different from the one before it.
// The line starts in the terminal's own colours, as the previous line ended with a reset.
void AppendLine(QByteArray &out, const TRow &row, TAnsiColors colors)
{
    QByteArray currentStyles;
    QByteArray currentColor;
    QString text;
    for (const TCell &cell : row) {
        const QByteArray styles = StyleParameters(cell);
        const QByteArray color = ColorParameters(cell.Color(), colors);
        if (styles != currentStyles) {
            // Styles are switched off only by a reset, which takes the colour with it.
            out += "\x1b[0;" + styles + color;
            if (out.endsWith(';'))
                out.chop(1);
            out += 'm';
        } else if (color != currentColor) {
            out += "\x1b[" + color + 'm';
        }
        currentStyles = styles;
        currentColor = color;
        text.clear();
        AppendCellChar(text, cell.Ch);
        out += text.toUtf8();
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
    for (int i = 1; i < 16; ++i) {
        const auto &c = BasicColors[size_t(i)];
        const auto &b = BasicColors[size_t(best)];
        if (DistanceSquared(color, c[0], c[1], c[2]) < DistanceSquared(color, b[0], b[1], b[2]))
            best = i;
    }
    return best;
}

QByteArray AnsiText(const TRows &rows, TAnsiColors colors)
{
    QByteArray out;
    size_t count = rows.size();
    if (count > 0 && rows.back().empty())
        --count;
    for (size_t i = 0; i < count; ++i)
        AppendLine(out, rows[i], colors);
    return out;
}
