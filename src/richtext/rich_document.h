#pragma once

#include "code_point.h"
#include "font_desc.h"
#include "rich_output.h"
#include "text_grid.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <vector>

// The format that a character carries: its style (its face and size always come from the default
// font), its colour (top byte always clear) and its background, kNoBackground unless the cells
// were coloured.
struct TRichFormat {
    TCellStyle Style;
    TColor Color = 0;
    TColor Background = kNoBackground;

    bool HasBackground() const { return Background != kNoBackground; }

    bool operator==(const TRichFormat &) const = default;
};

struct TRichChar {
    char32_t Ch = U' ';
    TRichFormat Format;
};

using TRichLine = std::vector<TRichChar>;

// A place between two characters: a line index and the number of characters before it on that line.
struct TTextPos {
    int Line = 0;
    int Column = 0;

    auto operator<=>(const TTextPos &) const = default;
};

// The text of the text window without any widget: lines of formatted characters, a default
// font and a background colour. Appending a character or a line costs O(1) amortised.
//
// Text only ever goes in at the end: the insertion point is kept apart from the user's
// selection, so selecting text while a run is filling the document cannot redirect (or
// overwrite) what the run writes.
class TRichDocument : public QObject, public TRichOutput {
    Q_OBJECT
public:
    explicit TRichDocument(QObject *parent = nullptr);

    void SetSelectionStyle(TCellStyle style) override;
    void SetSelectionColor(TColor color) override;
    void SetSelectionBackground(TColor color) override;
    void ReplaceSelection(char32_t ch) override;
    void AddLine() override;
    void Empty() override;
    QByteArray StreamOutRtf() const override;

    // There is always at least one line; a final line break leaves an empty last line.
    int LineCount() const { return int(m_lines.size()); }
    const TRichLine &Line(int index) const { return m_lines[size_t(index)]; }
    int LineLength(int index) const { return int(m_lines[size_t(index)].size()); }
    // The whole text, lines joined by lineBreak.
    QString PlainText(const QString &lineBreak = QStringLiteral("\n")) const;
    TRichFormat InsertionFormat() const { return m_insertFormat; }

    void SetDefaultFont(const TFontDesc &font);
    const TFontDesc &DefaultFont() const { return m_font; }
    void SetBackgroundColor(TColor color);
    TColor BackgroundColor() const { return m_background; }

    // Selection: the anchor stays where it began, the cursor moves. Positions are clamped to
    // the text.
    void SetSelection(TTextPos anchor, TTextPos cursor);
    void SelectAll();
    TTextPos Anchor() const { return m_anchor; }
    TTextPos Cursor() const { return m_cursor; }
    TTextPos SelectionStart() const { return std::min(m_anchor, m_cursor); }
    TTextPos SelectionEnd() const { return std::max(m_anchor, m_cursor); }
    bool HasSelection() const { return m_anchor != m_cursor; }
    // Characters selected, each line break counting as one.
    int SelectionLength() const;
    TTextPos Clamp(TTextPos pos) const;
    TTextPos EndPos() const;

    QString SelectedText(const QString &lineBreak = QStringLiteral("\n")) const;
    // The selection as the store's rows and their backgrounds, for the writers of the store's
    // files: a selection that ends at the start of a line ends with that line's empty row, as a
    // complete run does.
    TRows SelectedRows(TBackgroundRows &backgrounds) const;
    QString SelectedHtml() const;
    QByteArray SelectedRtf() const;

signals:
    // The text changed; listeners repaint later, never once per character.
    void Changed();
    // The whole text was thrown away; measurements of earlier lines are void.
    void Emptied();
    void SelectionChanged();
    // Font or background changed: layout and painting must be redone.
    void FormatChanged();

private:
    std::vector<TRichLine> m_lines;
    TRichFormat m_insertFormat;
    TFontDesc m_font;
    TColor m_background;
    TTextPos m_anchor;
    TTextPos m_cursor;

    void ResetInsertFormat();
};

// The RTF and HTML forms of a range of a document.
QByteArray RichTextToRtf(const TRichDocument &doc, TTextPos from, TTextPos to);
QString RichTextToHtml(const TRichDocument &doc, TTextPos from, TTextPos to);
