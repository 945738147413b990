/*
 * Gives tests output and progress sinks that log what they receive, plus helpers that build images
 * and weight tables and flatten rows to strings. Code under test drives the sinks through their
 * base interfaces, and a test then compares the logged lists. Optional callbacks run inside a
 * call, after it has been logged, so a test can step in partway.
 */
#pragma once

#include "char_list.h"
#include "progress_view.h"
#include "rich_output.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

// Records every call the store makes on its rich-text control, and keeps the text it would show.
class TRecordingOutput : public TRichOutput {
public:
    void SetSelectionStyle(TCellStyle style) override
    {
        // Flags appear in the order bold, underline, italic, strikeout, so bold italic logs as
        // "style TFTF".
        Calls << QStringLiteral("style %1%2%3%4")
                     .arg(Flag(style.IsBold()), Flag(style.IsUnderline()), Flag(style.IsItalic()),
                          Flag(style.IsStrikeOut()));
    }
    // Six zero-padded lowercase hex digits, so the value 255 logs as "color 0000ff".
    void SetSelectionColor(TColor color) override { Calls << QStringLiteral("color %1").arg(color, 6, 16, QChar('0')); }
    void SetSelectionBackground(TColor color) override
    {
        Calls << QStringLiteral("background %1").arg(color, 6, 16, QChar('0'));
    }
    void ReplaceSelection(char32_t ch) override
    {
        const QString text = QString::fromUcs4(&ch, 1);
        Calls << QStringLiteral("char ") + text;
        Text += text;
        // Counted before the callback, which therefore sees 1 for the first character; line breaks
        // don't count.
        ++Characters;
        if (OnCharacter)
            OnCharacter(Characters);
    }
    void AddLine() override
    {
        Calls << QStringLiteral("line");
        Text += QStringLiteral("\r\n");
    }
    void Empty() override
    {
        // Only Text is reset; Calls and Characters keep running across an empty.
        Calls << QStringLiteral("empty");
        Text.clear();
    }
    QByteArray StreamOutRtf() const override { return QByteArrayLiteral("{\\rtf1 recorded}"); }

    QStringList Calls;
    QString Text;
    int Characters = 0;
    // Called after each inserted character with the count so far; lets a test act mid-run.
    std::function<void(int)> OnCharacter;

private:
    static QString Flag(bool set) { return set ? QStringLiteral("T") : QStringLiteral("F"); }
};

class TRecordingProgress : public TProgressBarView, public TProgressLabelView {
public:
    void SetPosition(int percent) override { Positions.push_back(percent); }
    void SetCaption(const QString &caption) override
    {
        Captions << caption;
        // The size already includes this caption, so the first call passes 1.
        if (OnCaption)
            OnCaption(Captions.size());
    }

    std::vector<int> Positions;
    QStringList Captions;
    std::function<void(qsizetype)> OnCaption;
};

inline QImage FilledImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A glyph record with a given weight, as if measured; lets run tests fix the table exactly.
inline void AddMeasured(TCharList &list, char32_t ch, int weight)
{
    auto rec = std::make_unique<TCharRec>();
    rec->Ch = ch;
    rec->Weight = quint8(weight);
    list.Chars.push_back(std::move(rec));
    // The size is read after the push, so the first record replaces whatever bounds the list held.
    // Weights 40 then 10 give a maximum of 40 and a minimum of 10.
    list.MaxWeight = list.Chars.size() == 1 ? weight : std::max(list.MaxWeight, weight);
    list.MinWeight = list.Chars.size() == 1 ? weight : std::min(list.MinWeight, weight);
}

inline QString RowText(const TRow &row)
{
    QString text;
    for (const TCell &cell : row)
        text += QString::fromUcs4(&cell.Ch, 1);
    return text;
}

inline QStringList RowTexts(const TRows &rows)
{
    QStringList texts;
    for (const TRow &row : rows)
        texts << RowText(row);
    return texts;
}
