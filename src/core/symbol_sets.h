#pragma once

#include "mosaic_cells.h"

#include <QString>
#include <optional>

// Character sets made of symbols rather than chosen letters, ready to fill a slot or --chars.
enum class TSymbolSet {
    Ascii,   // the 95 printable ASCII characters, the blank included
    Blocks,  // the block elements: halves, quadrants, eighths and shades, and the blank
    Braille, // the 256 braille patterns, the empty one included
    Sextants, // every pattern of 2 x 3 cells: the sextants, the blank, the halves and the full block
    Octants, // every pattern of 2 x 4 cells: the octants and the blocks Unicode gives the others
};

inline constexpr TSymbolSet kSymbolSets[] = {TSymbolSet::Ascii, TSymbolSet::Blocks, TSymbolSet::Braille,
                                             TSymbolSet::Sextants, TSymbolSet::Octants};

namespace symbol_sets_detail {

inline QString Range(char32_t first, char32_t last)
{
    QString text;
    for (char32_t ch = first; ch <= last; ++ch)
        text += QString::fromUcs4(&ch, 1);
    return text;
}

// The settings file drops blanks around a value, so a set that began with its blank would come
// back without it: the blank goes second.
inline QString BlankSecond(const QString &rest)
{
    const qsizetype first = !rest.isEmpty() && rest.front().isHighSurrogate() ? 2 : 1;
    return rest.left(first) + QLatin1Char(' ') + rest.mid(first);
}

// Each pattern's character, the patterns in order; the empty one is the blank.
inline QString Patterns(int count, char32_t (*charOf)(int))
{
    QString text;
    for (int pattern = 1; pattern < count; ++pattern) {
        const char32_t ch = charOf(pattern);
        text += QString::fromUcs4(&ch, 1);
    }
    return BlankSecond(text);
}

} // namespace symbol_sets_detail

inline QString SymbolSetChars(TSymbolSet set)
{
    using namespace symbol_sets_detail;
    switch (set) {
    case TSymbolSet::Ascii:
        return BlankSecond(Range(U'!', U'~'));
    case TSymbolSet::Blocks:
        return BlankSecond(Range(U'\u2580', U'\u259F'));
    case TSymbolSet::Braille:
        // The empty pattern stands for the blank; it is no blank to the settings file.
        return Range(U'\u2800', U'\u28FF');
    case TSymbolSet::Sextants:
        return Patterns(64, SextantChar);
    case TSymbolSet::Octants:
        return Patterns(256, OctantChar);
    }
    return {};
}

// The name on the command line: ascii, blocks, braille, sextants or octants.
inline QString SymbolSetName(TSymbolSet set)
{
    switch (set) {
    case TSymbolSet::Ascii:
        return QStringLiteral("ascii");
    case TSymbolSet::Blocks:
        return QStringLiteral("blocks");
    case TSymbolSet::Braille:
        return QStringLiteral("braille");
    case TSymbolSet::Sextants:
        return QStringLiteral("sextants");
    case TSymbolSet::Octants:
        return QStringLiteral("octants");
    }
    return {};
}

inline std::optional<TSymbolSet> SymbolSetByName(const QString &name)
{
    for (TSymbolSet set : kSymbolSets)
        if (SymbolSetName(set) == name.toLower())
            return set;
    return std::nullopt;
}
