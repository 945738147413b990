#pragma once

#include <QChar>
#include <QString>

// A code point as text: one UTF-16 unit or a surrogate pair. Anything that is not a valid code
// point (a lone surrogate, a value past U+10FFFF) is shown as the replacement character rather
// than as a broken sequence.
inline void AppendCodePoint(QString &text, char32_t ch)
{
    const bool surrogate = ch >= 0xD800 && ch <= 0xDFFF;
    if (surrogate || ch > 0x10FFFF) {
        text.append(QChar(QChar::ReplacementCharacter));
    } else if (QChar::requiresSurrogates(ch)) {
        text.append(QChar(QChar::highSurrogate(ch)));
        text.append(QChar(QChar::lowSurrogate(ch)));
    } else {
        text.append(QChar(char16_t(ch)));
    }
}
