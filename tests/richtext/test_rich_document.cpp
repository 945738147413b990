/*
 * Pins down how a TRichDocument grows, is selected and is turned into plain text, HTML and RTF.
 * Each test builds its own document and writes characters at its end, either through Fill or by
 * setting style and colour before each ReplaceSelection. The exports are then checked, HTML and
 * RTF by the fragments that matter rather than as a whole. Positions are a line and a column
 * counted in characters, and a format once set stays in force until it is changed or the document
 * is emptied.
 */
#include "rich_document.h"
#include "rich_fill.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr TColor Red = MakeColor(255, 0, 0);
constexpr TColor Blue = MakeColor(0, 0, 255);

TEST(RichDocument, StartsAsOneEmptyLine)
{
    TRichDocument doc;
    EXPECT_EQ(doc.LineCount(), 1);
    EXPECT_EQ(doc.LineLength(0), 0);
    EXPECT_EQ(doc.PlainText(), QString());
    EXPECT_EQ(doc.DefaultFont().Name, QStringLiteral("Courier New"));
    EXPECT_EQ(doc.DefaultFont().Size, 8);
    EXPECT_EQ(doc.BackgroundColor(), MakeColor(255, 255, 255));
}

TEST(RichDocument, LinesGrowAtTheEndAndAFinalBreakLeavesAnEmptyLine)
{
    TRichDocument doc;
    Fill(doc, QStringLiteral("abc\nde\n"));
    // There is one line more than there are breaks. The text's final break is kept as an empty
    // third line, which is why joining the lines gives it back.
    ASSERT_EQ(doc.LineCount(), 3);
    EXPECT_EQ(doc.LineLength(0), 3);
    EXPECT_EQ(doc.LineLength(1), 2);
    EXPECT_EQ(doc.LineLength(2), 0);
    EXPECT_EQ(doc.PlainText(QStringLiteral("\r\n")), QStringLiteral("abc\r\nde\r\n"));
}

TEST(RichDocument, EachCharacterKeepsItsOwnStyleAndColour)
{
    TRichDocument doc;
    doc.SetSelectionStyle(TCellStyle(true, false, true, false));
    doc.SetSelectionColor(Red | 0xAB000000); // the top byte is not part of the colour
    doc.ReplaceSelection(U'a');
    doc.SetSelectionStyle(TCellStyle(false, true, false, true));
    doc.SetSelectionColor(Blue);
    doc.ReplaceSelection(U'b');
    // No format is set before this character, so it must take that of the b. Outside the 16-bit
    // range, it still fills one place in the line, not two.
    doc.ReplaceSelection(U'\U0001F600');

    const TRichLine &line = doc.Line(0);
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].Format, (TRichFormat{TCellStyle(true, false, true, false), Red}));
    EXPECT_EQ(line[1].Format, (TRichFormat{TCellStyle(false, true, false, true), Blue}));
    EXPECT_EQ(line[2].Ch, U'\U0001F600');
    EXPECT_EQ(line[2].Format, line[1].Format);
}

// A coloured cell keeps its background through the copy: the clipboard's HTML and RTF both carry
// it, and characters without one carry none.
TEST(RichDocument, BackgroundsOfColouredCellsReachTheClipboard)
{
    TRichDocument doc;
    doc.ReplaceSelection(U'a');
    doc.SetSelectionColor(Blue);
    doc.SetSelectionBackground(MakeColor(0xC8, 0x1E, 0x28));
    doc.ReplaceSelection(U'b');
    doc.SelectAll();

    EXPECT_EQ(doc.Line(0)[0].Format.HasBackground(), false);
    const QString html = doc.SelectedHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#000000\">a</span>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#0000FF;background-color:#C81E28\">b</span>")));
    const QByteArray rtf = doc.SelectedRtf();
    // The same colour as in the HTML, in decimal: C8, 1E and 28 are 200, 30 and 40.
    EXPECT_TRUE(rtf.contains("\\red200\\green30\\blue40;")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\chcbpat4\\highlight4 b")) << rtf.toStdString();

    // Emptying must also drop the background set for coming characters, or the c would inherit it.
    doc.Empty();
    doc.ReplaceSelection(U'c');
    EXPECT_FALSE(doc.Line(0)[0].Format.HasBackground());
}

TEST(RichDocument, EmptyDiscardsTextSelectionAndFormat)
{
    TRichDocument doc;
    Fill(doc, QStringLiteral("abc\ndef"), Red, true);
    doc.SelectAll();
    // The spy is attached after the filling, so it counts just the signals of the Empty call
    // below.
    QSignalSpy emptied(&doc, &TRichDocument::Emptied);

    doc.Empty();

    EXPECT_EQ(emptied.count(), 1);
    EXPECT_EQ(doc.LineCount(), 1);
    EXPECT_EQ(doc.LineLength(0), 0);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.InsertionFormat(), (TRichFormat{TCellStyle(), doc.DefaultFont().Color}));
}

TEST(RichDocument, TextGoesInAtTheEndWhateverIsSelected)
{
    TRichDocument doc;
    Fill(doc, QStringLiteral("abc\nde"));
    // Despite its name, ReplaceSelection leaves the selected text in place: the f lands after "de"
    // and "ab" stays selected.
    doc.SetSelection(TTextPos{0, 0}, TTextPos{0, 2});
    Fill(doc, QStringLiteral("f\ng"));
    EXPECT_EQ(doc.PlainText(), QStringLiteral("abc\ndef\ng"));
    EXPECT_EQ(doc.SelectedText(), QStringLiteral("ab"));
}

TEST(RichDocument, SelectedTextAndLength)
{
    struct Case {
        TTextPos anchor, cursor;
        QString text;
        int length;
    };
    const Case cases[] = {
        {{0, 1}, {0, 3}, QStringLiteral("bc"), 2},
        {{1, 2}, {0, 2}, QStringLiteral("cd\nab"), 5},        // dragged backwards
        {{0, 4}, {1, 0}, QStringLiteral("\n"), 1},            // just the line break
        {{0, 0}, {2, 0}, QStringLiteral("abcd\nabcd\n"), 10}, // up to the empty last line
        {{-3, 7}, {9, 9}, QStringLiteral("abcd\nabcd\n"), 10}, // clamped to the text
        {{1, 1}, {1, 1}, QString(), 0},
    };
    TRichDocument doc;
    Fill(doc, QStringLiteral("abcd\nabcd\n"));
    for (const Case &c : cases) {
        doc.SetSelection(c.anchor, c.cursor);
        EXPECT_EQ(doc.SelectedText(), c.text) << c.anchor.Line << ',' << c.anchor.Column;
        // A line break counts as one character, so two lines of four with their breaks are 10,
        // even though the text with "\r\n" below is 12 long.
        EXPECT_EQ(doc.SelectionLength(), c.length) << c.anchor.Line << ',' << c.anchor.Column;
    }
    doc.SelectAll();
    EXPECT_EQ(doc.SelectedText(QStringLiteral("\r\n")), QStringLiteral("abcd\r\nabcd\r\n"));
}

TEST(RichDocument, SelectedHtmlEscapesAndColoursRuns)
{
    TRichDocument doc;
    // Three characters of one format must come out as a single span, with the two special ones
    // escaped inside it.
    Fill(doc, QStringLiteral("<a&"), Red, true);
    Fill(doc, QStringLiteral("\"\nx"), Blue);
    doc.SelectAll();
    const QString html = doc.SelectedHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("<pre "))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#FF0000;font-weight:bold\">&lt;a&amp;</span>")))
        << html.toStdString();
    // A span ends before the line break and a new one opens after it, even though the colour stays
    // the same.
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#0000FF\">&quot;</span>\n<span style=\"color:#0000FF\">x</span>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("background-color:#FFFFFF")));
}

TEST(RichDocument, RtfCarriesFontColoursStylesAndEscapes)
{
    TRichDocument doc;
    TFontDesc font;
    font.Name = QStringLiteral("Liberation Mono");
    font.Size = 12;
    doc.SetDefaultFont(font);
    Fill(doc, QStringLiteral("a{b}\\"), Red, true);
    Fill(doc, QStringLiteral("\n\u00E9\U0001F600z\n"), Blue);
    const QByteArray rtf = doc.StreamOutRtf();

    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Liberation Mono;}}"));
    // RTF gives font sizes in half points, so 12 points are written as 24.
    EXPECT_TRUE(rtf.contains("\\fs24"));
    EXPECT_TRUE(rtf.contains("\\red255\\green0\\blue0;"));
    EXPECT_TRUE(rtf.contains("\\red0\\green0\\blue255;"));
    EXPECT_TRUE(rtf.contains("\\b\\cf3 a\\{b\\}\\\\\\par")) << rtf.toStdString();
    // é, then U+1F600 as its two UTF-16 halves, each a signed 16-bit \u number.
    EXPECT_TRUE(rtf.contains("\\b0\\cf4 \\u233?\\u-10179?\\u-8704?z\\par")) << rtf.toStdString();
    // The text ends in a break and so has three lines, but just two paragraph marks: the empty
    // last line gets none of its own.
    EXPECT_EQ(rtf.count("\\par\r\n"), 2);
    // With the escaped braces of the text taken off, as many groups must close as open.
    EXPECT_EQ(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));

    // Twice this size is 2147483648, one more than a signed 32-bit int holds, so the doubling has
    // to be done in a wider type.
    font.Size = 1073741824;
    doc.SetDefaultFont(font);
    EXPECT_TRUE(doc.StreamOutRtf().contains("\\fs2147483648"));
}

TEST(RichDocument, SelectedRtfHoldsOnlyTheSelection)
{
    TRichDocument doc;
    Fill(doc, QStringLiteral("abc\ndef"), Red);
    doc.SetSelection(TTextPos{0, 2}, TTextPos{1, 1});
    const QByteArray rtf = doc.SelectedRtf();
    // The header is cut off first, so that letters in its control words are not taken for text of
    // the document.
    const QByteArray body = rtf.mid(rtf.indexOf("\\viewkind4"));
    EXPECT_TRUE(body.endsWith(" c\\par\r\nd}\r\n")) << rtf.toStdString();
    EXPECT_FALSE(body.contains("ab"));
    EXPECT_FALSE(body.contains("ef"));
}

} // namespace
