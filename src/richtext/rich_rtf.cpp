// The document, or a range of it, in Rich Text Format: what word processors read back with the
// characters' own colours and styles.
#include "rich_document.h"
#include "rich_range.h"

#include <QHash>

namespace {

void AppendUnit(QByteArray &out, char16_t unit)
{
    // \uN takes a signed 16-bit number; the '?' is the one-byte stand-in for readers without
    // Unicode (\uc1).
    out += "\\u";
    // The cast makes units from 0x8000 up negative: 0xFF21 is 65313 and comes out as -223.
    out += QByteArray::number(int(qint16(unit)));
    out += '?';
}

void AppendEscaped(QByteArray &out, char32_t ch)
{
    if (ch == U'\\' || ch == U'{' || ch == U'}') {
        out += '\\';
        out += char(ch);
    } else if (ch == U'\t') {
        // The space ends the control word; without it a letter after the tab would be read as part
        // of the word.
        out += "\\tab ";
    } else if (ch >= 0x20 && ch < 0x7F) {
        out += char(ch);
    } else if (QChar::requiresSurrogates(ch)) {
        AppendUnit(out, QChar::highSurrogate(ch));
        AppendUnit(out, QChar::lowSurrogate(ch));
    } else {
        AppendUnit(out, char16_t(ch));
    }
}

void AppendEscaped(QByteArray &out, const QString &text)
{
    for (char32_t ch : text.toUcs4())
        AppendEscaped(out, ch);
}

// Walks the range twice, first to number the colours and then to write the text with those
// numbers. A writer serves one Write(), since a second would append to the same buffer, and it
// holds a reference to the document, which must outlive it.
class TRtfWriter {
public:
    TRtfWriter(const TRichDocument &doc, TTextPos from, TTextPos to) : m_doc(doc), m_from(from), m_to(to) {}

    QByteArray Write()
    {
        CollectColors();
        // An estimate that spares reallocations, at 32 bytes a colour and two a character; longer
        // output still grows the buffer.
        m_out.reserve(256 + qsizetype(m_colors.size()) * 32 + m_characters * 2);
        WriteHeader();
        WriteBody();
        m_out += "}\r\n";
        return m_out;
    }

private:
    const TRichDocument &m_doc;
    TTextPos m_from;
    TTextPos m_to;
    QByteArray m_out;
    std::vector<TColor> m_colors;
    // The number of each colour in the table: AddColor() uses it to drop duplicates, WriteBody()
    // to look colours up.
    QHash<TColor, int> m_colorIndex;
    qsizetype m_characters = 0;

    int AddColor(TColor color)
    {
        auto it = m_colorIndex.constFind(color);
        if (it != m_colorIndex.constEnd())
            return *it;
        m_colors.push_back(color);
        const int index = int(m_colors.size()); // index 0 is the reader's automatic colour
        m_colorIndex.insert(color, index);
        return index;
    }

    void CollectColors()
    {
        // Added first so that it gets number 1, which the header's \cf1 and the starting colour in
        // WriteBody() count on.
        AddColor(m_doc.DefaultFont().Color & 0xFFFFFF);
        AddColor(m_doc.BackgroundColor());
        ForEachRun(
            m_doc, m_from, m_to,
            [this](int, int first, int end, TRichFormat f) {
                AddColor(f.Color);
                if (f.HasBackground())
                    AddColor(f.Background);
                m_characters += end - first;
            },
            [] {});
    }

    void WriteHeader()
    {
        const TFontDesc &font = m_doc.DefaultFont();
        m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 ";
        AppendEscaped(m_out, font.Name);
        m_out += ";}}\r\n{\\colortbl ;";
        for (TColor c : m_colors) {
            m_out += "\\red" + QByteArray::number(RedOf(c)) + "\\green" + QByteArray::number(GreenOf(c))
                + "\\blue" + QByteArray::number(BlueOf(c)) + ';';
        }
        m_out += "}\r\n";
        // Page background as word processors store it; readers that do not know it skip it.
        m_out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv "
            + QByteArray::number(m_doc.BackgroundColor()) + "}}}}}\\viewbksp1\r\n";
        // \fs counts half points, so size 11 gives \fs22; a size of zero or less falls back to 10.
        m_out += "\\viewkind4\\pard\\plain\\f0\\fs" + QByteArray::number((font.Size > 0 ? font.Size : 10) * qint64(2))
            + "\\cf1 ";
    }

    void WriteBody()
    {
        // These mirror the state the header leaves the reader in. Only differences from them are
        // written, and they carry over line breaks, as \par keeps the character formatting.
        TCellStyle style;
        int color = 1;
        int background = 0;
        ForEachRun(
            m_doc, m_from, m_to,
            [&](int line, int first, int end, TRichFormat f) {
                bool wroteControl = WriteStyleChange(style, f.Style);
                style = f.Style;
                const int index = m_colorIndex.value(f.Color);
                if (index != color) {
                    m_out += "\\cf" + QByteArray::number(index);
                    color = index;
                    wroteControl = true;
                }
                // The |= calls the function even when wroteControl is already true; a
                // short-circuiting || would then skip the background change.
                wroteControl |= WriteBackgroundChange(background, f);
                if (wroteControl)
                    m_out += ' '; // ends the control word; the reader drops it
                const TRichLine &chars = m_doc.Line(line);
                for (int col = first; col < end; ++col)
                    AppendEscaped(m_out, chars[size_t(col)].Ch);
            },
            [&] { m_out += "\\par\r\n"; });
    }

    // A character's own background: \chcbpat for word processors that shade characters, and
    // \highlight for those that read only that. 0 is none, the page's background.
    bool WriteBackgroundChange(int &current, TRichFormat f)
    {
        const int index = f.HasBackground() ? m_colorIndex.value(f.Background) : 0;
        if (index == current)
            return false;
        const QByteArray number = QByteArray::number(index);
        m_out += "\\chcbpat" + number + "\\highlight" + number;
        current = index;
        return true;
    }

    bool WriteStyleChange(TCellStyle from, TCellStyle to)
    {
        if (from == to)
            return false;
        // A flag is written only where the two styles differ, so going from bold to bold italic
        // gives just \i.
        const auto flag = [&](TCellStyle::TFlag bit, const char *on, const char *off) {
            if (from.Has(bit) != to.Has(bit))
                m_out += to.Has(bit) ? on : off;
        };
        flag(TCellStyle::Bold, "\\b", "\\b0");
        flag(TCellStyle::Italic, "\\i", "\\i0");
        flag(TCellStyle::Underline, "\\ul", "\\ulnone");
        flag(TCellStyle::StrikeOut, "\\strike", "\\strike0");
        return true;
    }
};

} // namespace

QByteArray RichTextToRtf(const TRichDocument &doc, TTextPos from, TTextPos to)
{
    return TRtfWriter(doc, from, to).Write();
}
