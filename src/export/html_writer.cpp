#include "html_writer.h"

#include "cell_text.h"

#include <QLocale>
#include <QStringList>
#include <QTime>

#include <algorithm>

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

// Tags stay open across row ends, so the state lives for the whole page, not per line.
class TRowWriter {
public:
    QString Line(const TRow &row)
    {
        QString line;
        for (const TCell &cell : row) {
            Switch(line, FlagSet(cell.Bold), BoldOpen, 'B');
            Switch(line, FlagSet(cell.Underline), UnderlineOpen, 'U');
            Switch(line, FlagSet(cell.Italic), ItalicOpen, 'I');
            Switch(line, FlagSet(cell.StrikeOut), StrikeOutOpen, 'S');
            SwitchColor(line, cell.Color());
            AppendEscaped(line, cell.Ch);
        }
        return line;
    }

private:
    static void AppendEscaped(QString &line, char32_t ch)
    {
        switch (ch) {
        case U'&': line += QLatin1String("&amp;"); break;
        case U'<': line += QLatin1String("&lt;"); break;
        case U'>': line += QLatin1String("&gt;"); break;
        case U'"': line += QLatin1String("&quot;"); break;
        default: AppendCellChar(line, ch);
        }
    }

    static void Switch(QString &line, bool set, bool &open, char tag)
    {
        if (set == open)
            return;
        line += set ? QStringLiteral("<") : QStringLiteral("</");
        line += QLatin1Char(tag);
        line += '>';
        open = set;
    }

    // Black is the page's own colour, so black cells before the first other colour need no tag.
    void SwitchColor(QString &line, TColor color)
    {
        if (color != CurrentColor) {
            line += FirstColor ? QStringLiteral("<FONT COLOR=\"") : QStringLiteral("</FONT><FONT COLOR=\"");
            line += ColorToHtml(color) + "\">";
            FirstColor = false;
        }
        CurrentColor = color;
    }

    bool BoldOpen = false;
    bool UnderlineOpen = false;
    bool ItalicOpen = false;
    bool StrikeOutOpen = false;
    TColor CurrentColor = 0;
    bool FirstColor = true;
};

QByteArray Encode(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    // Without a byte-order mark a browser reads a local file in a legacy code page; an ASCII
    // page reads the same either way and so keeps its exact bytes.
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) < 0x80; });
    if (!ascii)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

} // namespace

QByteArray HtmlPage(const TRows &rows, const QString &title, TColor bgColor, const QString &background,
                    const QString &faceName, const QDateTime &created)
{
    QStringList lines;
    lines << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"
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
    TRowWriter writer;
    for (const TRow &row : rows)
        lines << writer.Line(row);
    lines << "    </TT></PRE>"
          << "    </FONT>"
          << "  </BODY>"
          << ""
          << "</HTML>";
    return Encode(lines);
}
