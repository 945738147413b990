#include "html_writer.h"

#include "cell_text.h"

#include <QLocale>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <sys/mman.h>

QString ByteToHex(quint8 value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char pair[] = {digits[value >> 4], digits[value & 0x0F]};
    return QString::fromLatin1(pair, 2);
}

QString ColorToHtml(TColor color)
{
    return '#' + ByteToHex(quint8(RedOf(color))) + ByteToHex(quint8(GreenOf(color))) +
           ByteToHex(quint8(BlueOf(color)));
}

namespace {

// The comment lines are all 63 characters wide, the closing marker in the last three columns.
QString CommentLine(const QString &text)
{
    return ("<!-- " + text).leftJustified(60, ' ', true) + "-->";
}

// The user's own date and time notation; a moment exactly at midnight is shown as the date alone.
QString CreatedText(const QDateTime &created)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(created.date(), QLocale::ShortFormat);
    if (created.time() != QTime(0, 0))
        text += ' ' + locale.toString(created, locale.timeFormat(QLocale::LongFormat));
    return text;
}

// Makes room for a page of megabytes in one block backed, where the kernel allows, by huge pages.
// Fresh memory is handed out a small page at a time, with a fault for each, and on a virtual
// machine those faults took longer than writing the page itself. Only whole, aligned 2 MiB
// stretches of the block can be huge pages, so the block is one such stretch larger than asked;
// the room past the page is never touched. A page smaller than a huge page gains nothing from
// one, and would have a huge page zeroed for its few kilobytes.
void ReserveLargePage(QByteArray &page, qsizetype size)
{
    constexpr quintptr kHugePage = 2 * 1024 * 1024;
    if (size < qsizetype(kHugePage)) {
        page.reserve(size);
        return;
    }
    page.reserve(size + qsizetype(kHugePage));
    const quintptr start = (quintptr(page.data()) + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr end = (quintptr(page.data()) + quintptr(page.capacity())) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

// Tags stay open across row ends, so the state lives for the whole page, not per line. Rows are
// written straight into the page's UTF-8 bytes, each cell's tags and character in one piece: a
// colour page has a tag for nearly every cell, and building it through strings took longer than
// the conversion run itself.
class TRowWriter {
public:
    void Line(const TRow &row, const TBackgroundRow &backgrounds, QByteArray &page)
    {
        for (size_t i = 0; i < row.size(); ++i) {
            const TCell &cell = row[i];
            TCellText text;
            Switch(text, cell.Style.IsBold(), BoldOpen, 'B');
            Switch(text, cell.Style.IsUnderline(), UnderlineOpen, 'U');
            Switch(text, cell.Style.IsItalic(), ItalicOpen, 'I');
            Switch(text, cell.Style.IsStrikeOut(), StrikeOutOpen, 'S');
            SwitchColor(text, cell.Color(), i < backgrounds.size() ? backgrounds[i] : kNoBackground);
            AppendEscaped(text, cell.Ch);
            page.append(text.Bytes, text.Size);
        }
    }

    // Called after the page's last cell: a run of coloured backgrounds left open would also
    // colour the line break and the indentation of the page's closing lines, a dark block under
    // the picture. A run without a background stays open, as pages have always had it.
    void EndBackground(QByteArray &page)
    {
        if (CurrentBackground == kNoBackground)
            return;
        page += "</FONT>";
        CurrentColor = 0;
        CurrentBackground = kNoBackground;
        FirstColor = true;
    }

private:
    // Room for the longest cell: four closing style tags, a change of colour and background and
    // an escaped character.
    struct TCellText {
        char Bytes[128];
        qsizetype Size = 0;

        void Add(char c) { Bytes[Size++] = c; }
        void Add(const char *s)
        {
            while (*s)
                Bytes[Size++] = *s++;
        }
    };

    static void AppendEscaped(TCellText &text, char32_t ch)
    {
        switch (ch) {
        case U'&': text.Add("&amp;"); break;
        case U'<': text.Add("&lt;"); break;
        case U'>': text.Add("&gt;"); break;
        case U'"': text.Add("&quot;"); break;
        default: AppendUtf8(text, ch);
        }
    }

    // The bytes AppendCodePoint and QString::toUtf8 give for the cell's character.
    static void AppendUtf8(TCellText &text, char32_t ch)
    {
        if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF)
            ch = QChar::ReplacementCharacter;
        if (ch < 0x80) {
            text.Add(char(ch));
        } else if (ch < 0x800) {
            text.Add(char(0xC0 | ch >> 6));
            text.Add(char(0x80 | (ch & 0x3F)));
        } else if (ch < 0x10000) {
            text.Add(char(0xE0 | ch >> 12));
            text.Add(char(0x80 | (ch >> 6 & 0x3F)));
            text.Add(char(0x80 | (ch & 0x3F)));
        } else {
            text.Add(char(0xF0 | ch >> 18));
            text.Add(char(0x80 | (ch >> 12 & 0x3F)));
            text.Add(char(0x80 | (ch >> 6 & 0x3F)));
            text.Add(char(0x80 | (ch & 0x3F)));
        }
    }

    static void Switch(TCellText &text, bool set, bool &open, char tag)
    {
        if (set == open)
            return;
        text.Add(set ? "<" : "</");
        text.Add(tag);
        text.Add('>');
        open = set;
    }

    static void AddHex(TCellText &text, TColor color)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        for (int channel : {RedOf(color), GreenOf(color), BlueOf(color)}) {
            text.Add(digits[channel >> 4]);
            text.Add(digits[channel & 0x0F]);
        }
    }

    // Black is the page's own colour, so black cells before the first other colour need no tag.
    // A cell's background rides on the same tag as its colour: a browser carries a FONT element
    // across the other tags it is interleaved with, and so each run of cells keeps its background.
    void SwitchColor(TCellText &text, TColor color, TColor background)
    {
        if (color != CurrentColor || background != CurrentBackground) {
            text.Add(FirstColor ? "<FONT COLOR=\"#" : "</FONT><FONT COLOR=\"#");
            AddHex(text, color);
            if (background != kNoBackground) {
                text.Add("\" STYLE=\"background-color:#");
                AddHex(text, background);
            }
            text.Add("\">");
            FirstColor = false;
        }
        CurrentColor = color;
        CurrentBackground = background;
    }

    bool BoldOpen = false;
    bool UnderlineOpen = false;
    bool ItalicOpen = false;
    bool StrikeOutOpen = false;
    TColor CurrentColor = 0;
    TColor CurrentBackground = kNoBackground;
    bool FirstColor = true;
};

void AppendLines(QByteArray &page, const QStringList &lines)
{
    for (const QString &line : lines)
        page += line.toUtf8() + "\r\n";
}

// Without a byte-order mark a browser reads a local file in a legacy code page; an ASCII
// page reads the same either way and so keeps its exact bytes.
void MarkUtf8(QByteArray &page)
{
    const bool ascii = std::all_of(page.cbegin(), page.cend(), [](char c) { return quint8(c) < 0x80; });
    if (!ascii)
        page.prepend("\xEF\xBB\xBF");
}

} // namespace

QByteArray HtmlPage(const TRows &rows, const QString &title, TColor bgColor, const QString &background,
                    const QString &faceName, const QDateTime &created, const TBackgroundRows &cellBackgrounds,
                    const QByteArray &bodyEnd)
{
    QStringList head;
    head << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"
         << CommentLine("Skribly " SKRIBLY_VERSION)
         << CommentLine("Text art: a picture drawn in characters")
         << CommentLine("Best viewed in a fixed-width font")
         << "<!-- Created on " + CreatedText(created) + " -->"
         << ""
         << "<HTML>"
         << "  <HEAD>"
         << "    <TITLE> " + title.toHtmlEscaped() + "</TITLE>"
         << "  </HEAD>"
         << ""
         << "  <BODY BACKGROUND =\"" + background.toHtmlEscaped() + "\" BGCOLOR =\"" + ColorToHtml(bgColor) +
                "\">"
         << "    <FONT SIZE=\"1\" FACE=\"" + faceName + "\" COLOR=\"#000000\" >"
         << "    <PRE><TT>";
    // Room for a colour page up front: growing a page of megabytes step by step copies it over
    // and over, and room that a plain page leaves unused is never touched.
    qsizetype cells = 0;
    for (const TRow &row : rows)
        cells += qsizetype(row.size());
    QByteArray page;
    ReserveLargePage(page, cells * 32 + 4096);
    AppendLines(page, head);
    TRowWriter writer;
    const TBackgroundRow noBackgrounds;
    const auto lastWithCells = std::find_if(rows.rbegin(), rows.rend(), [](const TRow &row) { return !row.empty(); });
    const size_t last = rows.size() - size_t(lastWithCells - rows.rbegin()) - 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        writer.Line(rows[i], i < cellBackgrounds.size() ? cellBackgrounds[i] : noBackgrounds, page);
        if (i == last)
            writer.EndBackground(page);
        page += "\r\n";
    }
    AppendLines(page, {"    </TT></PRE>", "    </FONT>"});
    page += bodyEnd;
    AppendLines(page, {"  </BODY>", "", "</HTML>"});
    MarkUtf8(page);
    return page;
}
