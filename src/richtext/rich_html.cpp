// A range of the document as an HTML fragment for the clipboard, so that a paste into an editor
// keeps the characters' colours and styles.
#include "rich_document.h"
#include "rich_range.h"

namespace {

QString HtmlColor(TColor c)
{
    return QString::asprintf("#%02X%02X%02X", RedOf(c), GreenOf(c), BlueOf(c));
}

// The double quote is escaped as well because the font's name, which comes through here by way of
// Escaped, stands inside a quoted attribute.
void AppendEscaped(QString &out, char32_t ch)
{
    switch (ch) {
    case U'&': out += QLatin1String("&amp;"); break;
    case U'<': out += QLatin1String("&lt;"); break;
    case U'>': out += QLatin1String("&gt;"); break;
    case U'"': out += QLatin1String("&quot;"); break;
    default: AppendCodePoint(out, ch);
    }
}

QString Escaped(const QString &text)
{
    QString out;
    for (char32_t ch : text.toUcs4())
        AppendEscaped(out, ch);
    // Apostrophes are replaced last: done before the loop, the ampersand of their own entity would
    // be escaped again.
    return out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString SpanStyle(TRichFormat f)
{
    QString style = QLatin1String("color:") + HtmlColor(f.Color);
    if (f.HasBackground())
        style += QLatin1String(";background-color:") + HtmlColor(f.Background);
    if (f.Style.IsBold())
        style += QLatin1String(";font-weight:bold");
    if (f.Style.IsItalic())
        style += QLatin1String(";font-style:italic");
    if (f.Style.IsUnderline() || f.Style.IsStrikeOut()) {
        // Both lines share one declaration, as a second text-decoration would override the first.
        // Each name brings its own leading space.
        style += QLatin1String(";text-decoration:");
        if (f.Style.IsUnderline())
            style += QLatin1String(" underline");
        if (f.Style.IsStrikeOut())
            style += QLatin1String(" line-through");
    }
    return style;
}

} // namespace

QString RichTextToHtml(const TRichDocument &doc, TTextPos from, TTextPos to)
{
    const TFontDesc &font = doc.DefaultFont();
    // The pre element keeps runs of spaces and line breaks as they are, which text art depends on.
    // A font size of zero or less is written as 10 points.
    QString html = QLatin1String("<html><head><meta charset=\"utf-8\"></head><body><pre style=\"font-family:'")
        + Escaped(font.Name) + QLatin1String("',monospace;font-size:") + QString::number(font.Size > 0 ? font.Size : 10)
        + QLatin1String("pt;background-color:") + HtmlColor(doc.BackgroundColor()) + QLatin1String("\">");
    // A span covers a whole run of one format, from first up to but not including end, so the
    // style is written once and not for each character. Line breaks go in between spans as plain
    // newlines.
    ForEachRun(
        doc, from, to,
        [&](int line, int first, int end, TRichFormat f) {
            html += QLatin1String("<span style=\"") + SpanStyle(f) + QLatin1String("\">");
            const TRichLine &chars = doc.Line(line);
            for (int col = first; col < end; ++col)
                AppendEscaped(html, chars[size_t(col)].Ch);
            html += QLatin1String("</span>");
        },
        [&] { html += QLatin1Char('\n'); });
    html += QLatin1String("</pre></body></html>");
    return html;
}
