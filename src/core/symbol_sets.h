#pragma once

#include <QString>
#include <optional>

// Character sets made of symbols rather than chosen letters, ready to fill a slot or --chars.
enum class TSymbolSet {
    Ascii,   // the 95 printable ASCII characters, the blank included
    Blocks,  // the block elements: halves, quadrants, eighths and shades, and the blank
    Braille, // the 256 braille patterns, the empty one included
};

inline constexpr TSymbolSet kSymbolSets[] = {TSymbolSet::Ascii, TSymbolSet::Blocks, TSymbolSet::Braille};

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
    return rest.left(1) + QLatin1Char(' ') + rest.mid(1);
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
    }
    return {};
}

// The name on the command line: ascii, blocks or braille.
inline QString SymbolSetName(TSymbolSet set)
{
    switch (set) {
    case TSymbolSet::Ascii:
        return QStringLiteral("ascii");
    case TSymbolSet::Blocks:
        return QStringLiteral("blocks");
    case TSymbolSet::Braille:
        return QStringLiteral("braille");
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
