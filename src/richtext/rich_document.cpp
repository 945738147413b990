/*
 * Holds the text as lines of formatted characters that grow at the end, and signals each kind of
 * change to listeners. The format setters touch only the insertion format, which ReplaceSelection
 * copies into the character it appends. The selection is a separate pair of positions, clamped by
 * SetSelection, from which the selection's readers take their range in text order.
 */
#include "rich_document.h"

#include <limits>

// The one empty line made here is what lets ReplaceSelection and EndPos call back() without a
// check.
TRichDocument::TRichDocument(QObject *parent) : QObject(parent), m_lines(1), m_background(MakeColor(255, 255, 255))
{
    m_font.Name = QStringLiteral("Courier New");
    m_font.Size = 8;
    ResetInsertFormat();
}

void TRichDocument::ResetInsertFormat()
{
    m_insertFormat.Style = m_font.Style();
    // Clearing the top byte keeps formats comparable: two colours that differ only there would
    // otherwise split a run of like characters.
    m_insertFormat.Color = m_font.Color & 0xFFFFFF;
    m_insertFormat.Background = kNoBackground;
}

void TRichDocument::SetSelectionStyle(TCellStyle style)
{
    m_insertFormat.Style = style;
}

void TRichDocument::SetSelectionColor(TColor color)
{
    m_insertFormat.Color = color & 0xFFFFFF;
}

void TRichDocument::SetSelectionBackground(TColor color)
{
    m_insertFormat.Background = color & 0xFFFFFF;
}

void TRichDocument::ReplaceSelection(char32_t ch)
{
    m_lines.back().push_back(TRichChar{ch, m_insertFormat});
    emit Changed();
}

void TRichDocument::AddLine()
{
    m_lines.emplace_back();
    emit Changed();
}

void TRichDocument::Empty()
{
    m_lines.clear();
    // The vector must not stay without a line, as back() on it would be undefined.
    m_lines.emplace_back();
    m_lines.shrink_to_fit();
    ResetInsertFormat();
    // Worked out before the positions are reset. A bare cursor away from the start counts too,
    // since it is about to move.
    const bool hadSelection = HasSelection() || m_anchor != TTextPos{};
    m_anchor = m_cursor = TTextPos{};
    // Lines, format and positions are all reset before the first signal, so a listener that reads
    // the document sees it whole. Emptied precedes Changed so that old measurements are dropped
    // first.
    emit Emptied();
    emit Changed();
    if (hadSelection)
        emit SelectionChanged();
}

QByteArray TRichDocument::StreamOutRtf() const
{
    return RichTextToRtf(*this, TTextPos{}, EndPos());
}

QString TRichDocument::PlainText(const QString &lineBreak) const
{
    QString text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            text += lineBreak;
        for (const TRichChar &c : m_lines[i])
            AppendCodePoint(text, c.Ch);
    }
    return text;
}

void TRichDocument::SetDefaultFont(const TFontDesc &font)
{
    m_font = font;
    // The insertion point takes the new font's look until the next explicit format, as an
    // empty control would.
    ResetInsertFormat();
    emit FormatChanged();
}

void TRichDocument::SetBackgroundColor(TColor color)
{
    m_background = color & 0xFFFFFF;
    emit FormatChanged();
}

TTextPos TRichDocument::EndPos() const
{
    return TTextPos{LineCount() - 1, int(m_lines.back().size())};
}

TTextPos TRichDocument::Clamp(TTextPos pos) const
{
    if (pos.Line < 0)
        return TTextPos{};
    if (pos.Line >= LineCount())
        return EndPos();
    pos.Column = std::clamp(pos.Column, 0, LineLength(pos.Line));
    return pos;
}

void TRichDocument::SetSelection(TTextPos anchor, TTextPos cursor)
{
    anchor = Clamp(anchor);
    cursor = Clamp(cursor);
    // Compared after clamping, so a request past the end that lands where the selection already is
    // emits nothing.
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    emit SelectionChanged();
}

void TRichDocument::SelectAll()
{
    SetSelection(TTextPos{}, EndPos());
}

int TRichDocument::SelectionLength() const
{
    const TTextPos from = SelectionStart();
    const TTextPos to = SelectionEnd();
    if (from.Line == to.Line)
        return to.Column - from.Column;
    qint64 length = LineLength(from.Line) - from.Column + 1;
    for (int line = from.Line + 1; line < to.Line; ++line)
        length += LineLength(line) + 1;
    length += to.Column;
    return int(std::min<qint64>(length, std::numeric_limits<int>::max()));
}

QString TRichDocument::SelectedText(const QString &lineBreak) const
{
    const TTextPos from = SelectionStart();
    const TTextPos to = SelectionEnd();
    QString text;
    for (int line = from.Line; line <= to.Line; ++line) {
        const TRichLine &chars = Line(line);
        const int first = line == from.Line ? from.Column : 0;
        const int last = line == to.Line ? to.Column : int(chars.size());
        for (int col = first; col < last; ++col)
            AppendCodePoint(text, chars[size_t(col)].Ch);
        if (line < to.Line)
            text += lineBreak;
    }
    return text;
}

TRows TRichDocument::SelectedRows(TBackgroundRows &backgrounds) const
{
    const TTextPos from = SelectionStart();
    const TTextPos to = SelectionEnd();
    TRows rows;
    backgrounds.clear();
    for (int line = from.Line; line <= to.Line; ++line) {
        const TRichLine &chars = Line(line);
        const int first = line == from.Line ? from.Column : 0;
        const int last = line == to.Line ? to.Column : int(chars.size());
        // Both lists get an entry for each line, even one without selected characters, and then
        // one item per character, so that a cell and its background share their indexes.
        TRow &row = rows.emplace_back();
        TBackgroundRow &rowBackgrounds = backgrounds.emplace_back();
        for (int col = first; col < last; ++col) {
            const TRichChar &ch = chars[size_t(col)];
            TCell cell;
            cell.Ch = ch.Ch;
            cell.Style = ch.Format.Style;
            cell.Red = quint8(RedOf(ch.Format.Color));
            cell.Green = quint8(GreenOf(ch.Format.Color));
            cell.Blue = quint8(BlueOf(ch.Format.Color));
            row.push_back(cell);
            rowBackgrounds.push_back(ch.Format.Background);
        }
    }
    return rows;
}

QString TRichDocument::SelectedHtml() const
{
    return RichTextToHtml(*this, SelectionStart(), SelectionEnd());
}

QByteArray TRichDocument::SelectedRtf() const
{
    return RichTextToRtf(*this, SelectionStart(), SelectionEnd());
}

// Its own meta-object, so that programs using the document without its widget need not load Qt's
// widget libraries.
#include "moc_rich_document.cpp"
