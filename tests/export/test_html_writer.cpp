/*
 * Checks the web page that HtmlPage builds from rows of coloured, styled cells, and the helpers
 * that turn a colour into hex digits. Page fills in fixed arguments, Lines strips an optional byte
 * order mark and cuts the page at its line ends, and RowLines keeps the part inside the PRE block.
 * Fixed lines are looked up by index, so a line added to the page's head moves the numbers used in
 * several tests. Table-driven cases cover the row markup and the byte order mark; single tests
 * cover the rest.
 */
#include "cells.h"
#include "html_writer.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A page made at midnight carries the date alone, so tests that use this value need not work out a
// time text.
const QDateTime midnight(QDate(2026, 3, 4), QTime(0, 0));
const QByteArray bom("\xEF\xBB\xBF");

QByteArray Page(const TRows &rows, const QString &title = "Skribly", const QString &background = "")
{
    return HtmlPage(rows, title, MakeColor(255, 255, 255), background, "Courier New", midnight);
}

// The page's lines; every line, the last one too, must end in CR LF.
QStringList Lines(const QByteArray &page)
{
    QByteArray body = page.startsWith(bom) ? page.mid(bom.size()) : page;
    EXPECT_TRUE(body.endsWith("\r\n"));
    // Without this, split would add an empty string after the last line end, and the line count
    // would be one too high. A bare line feed is not a separator here, so it stays inside its line
    // and fails the comparison.
    body.chop(2);
    return QString::fromUtf8(body).split("\r\n");
}

// The lines that hold the rows: after "    <PRE><TT>", before "    </TT></PRE>".
QStringList RowLines(const QByteArray &page)
{
    const QStringList lines = Lines(page);
    // If the opening line is missing, indexOf gives -1 and first becomes 0, so the page's head
    // turns up in the result and the comparison fails.
    const qsizetype first = lines.indexOf("    <PRE><TT>") + 1;
    const qsizetype end = lines.indexOf("    </TT></PRE>");
    return lines.mid(first, end - first);
}

// GoogleTest builds the test's name from this text, so the case names must be unique within their
// suite and hold only letters, digits and underscores.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T> &param)
{
    return param.param.name;
}

// The expected date follows the system locale of the machine running the test, so it can't be
// written as a fixed string.
QString ShortDate(const QDateTime &when) { return QLocale::system().toString(when.date(), QLocale::ShortFormat); }

} // namespace

TEST(HtmlPage, NeverFilledStoreGivesTheTwentyLinePage)
{
    // One empty row gives one empty line inside the PRE block, at index 14.
    const QByteArray page = Page(TRows(1));
    const QStringList lines = Lines(page);

    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[0], "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].size(), 63);
        EXPECT_TRUE(lines[i].startsWith("<!-- "));
        EXPECT_TRUE(lines[i].endsWith("-->"));
        // In a line of 63 characters, "<!--" takes 0 to 3 and "-->" takes 60 to 62, so the 56
        // characters from 4 on are exactly what lies between them.
        EXPECT_FALSE(lines[i].mid(4, 56).contains("--")) << "would end the comment early";
    }
    EXPECT_EQ(lines[4], "<!-- Created on " + ShortDate(midnight) + " -->");
    const QStringList rest = lines.mid(5);
    EXPECT_EQ(rest, QStringList({"",
                                 "<HTML>",
                                 "  <HEAD>",
                                 "    <TITLE> Skribly</TITLE>",
                                 "  </HEAD>",
                                 "",
                                 "  <BODY BACKGROUND =\"\" BGCOLOR =\"#FFFFFF\">",
                                 "    <FONT SIZE=\"1\" FACE=\"Courier New\" COLOR=\"#000000\" >",
                                 "    <PRE><TT>",
                                 "",
                                 "    </TT></PRE>",
                                 "    </FONT>",
                                 "  </BODY>",
                                 "",
                                 "</HTML>"}));
}

TEST(HtmlPage, CreatedLineHasTheTimeUnlessItIsMidnight)
{
    const QDateTime afternoon(QDate(2026, 12, 31), QTime(13, 5, 9));
    const QLocale locale = QLocale::system();
    // The date and time are formatted together with a time-only pattern, since a long time format
    // may name the time zone, which a bare QTime does not carry.
    const QString time = locale.toString(afternoon, locale.timeFormat(QLocale::LongFormat));
    ASSERT_TRUE(time.contains("05")) << "the long time format shows minutes and seconds";

    const QByteArray page = HtmlPage(TRows(1), "", 0, "", "Courier New", afternoon);

    EXPECT_EQ(Lines(page)[4], "<!-- Created on " + ShortDate(afternoon) + " " + time + " -->");
    // The space before the title is part of the fixed text and stays when the title is empty.
    EXPECT_EQ(Lines(page)[8], "    <TITLE> </TITLE>");
}

struct TRowCase {
    const char *name;
    TRows rows;
    QStringList lines;
};

// GoogleTest finds this by the type's namespace, so it must stay in the same one as TRowCase; a
// failure then shows the case's name, not a dump of its contents.
void PrintTo(const TRowCase &rows, std::ostream *out) { *out << rows.name; }

class HtmlRows : public ::testing::TestWithParam<TRowCase> {};

TEST_P(HtmlRows, CarryStyleAndColourAcrossRows)
{
    EXPECT_EQ(RowLines(Page(GetParam().rows)), GetParam().lines);
}

const TColor green = MakeColor(0, 255, 0);
const TColor blue = MakeColor(0, 0, 255);

// Black is the page's own colour, so leading black cells need no tag, but going back to black
// after red does: ".WWi" gives a red tag before the first W, nothing before the second, then a
// close and a black tag before i. A row end closes nothing, so a change of style or colour is
// written in front of the next cell that differs. Style tags open as B, U, I, S and close in that
// same order, whatever the order of the letters in the cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlRows,
    ::testing::Values(
        TRowCase{"WorkedRowThenBlackRowWithoutTag",
                 {{Cell(U'.'), Cell(U'W', red), Cell(U'W', red), Cell(U'i')}, {Cell(U'i')}, {}},
                 {".<FONT COLOR=\"#FF0000\">WW</FONT><FONT COLOR=\"#000000\">i", "i", ""}},
        TRowCase{"BoldRunAcrossRowEnd",
                 {{Cell(U'a'), Cell(U'b', black, "B")}, {Cell(U'c', black, "B"), Cell(U'd')}},
                 {"a<B>b", "c</B>d"}},
        TRowCase{"TagsOpenAndCloseInFixedOrder",
                 {{Cell(U'x', black, "SIUB"), Cell(U'y'), Cell(U'z', black, "I")}},
                 {"<B><U><I><S>x</B></U></I></S>y<I>z"}},
        TRowCase{"StylesLeftOpenAtTheEnd", {{Cell(U'x', black, "BU")}}, {"<B><U>x"}},
        TRowCase{"FirstColourAtRowStartAndChangeBackInNextRow",
                 {{Cell(U'x', blue), Cell(U'y', blue)}, {Cell(U'z')}, {Cell(U'w', green)}},
                 {"<FONT COLOR=\"#0000FF\">xy", "</FONT><FONT COLOR=\"#000000\">z",
                  "</FONT><FONT COLOR=\"#00FF00\">w"}},
        TRowCase{"OnlyTheLastCellColoured",
                 {{Cell(U'a'), Cell(U'b')}, {Cell(U'c'), Cell(U'd', green)}},
                 {"ab", "c<FONT COLOR=\"#00FF00\">d"}},
        TRowCase{"EmptyRowsKeepTheirLines", {{}, {Cell(U'a', red)}, {}}, {"", "<FONT COLOR=\"#FF0000\">a", ""}}),
    CaseName<TRowCase>);

TEST(HtmlPage, TheLastColourTagIsNeverClosedBeforeThePageEnd)
{
    // With a single row, index 14 is that row, and the one FONT end tag after it is the page's
    // fixed line.
    const QStringList lines = Lines(Page({{Cell(U'a'), Cell(U'b', green)}}));

    EXPECT_EQ(lines.mid(14), QStringList({"a<FONT COLOR=\"#00FF00\">b", "    </TT></PRE>", "    </FONT>",
                                          "  </BODY>", "", "</HTML>"}));
}

// Coloured cells: one tag per run of equal colour and background, still one PRE block; a cell
// past its row's backgrounds shows the page's, and black cells with one still need a tag.
TEST(HtmlPage, CellBackgroundsAreWrittenPerRunOfCells)
{
    const TColor sand = MakeColor(0xC8, 0xB4, 0x8C);
    const TRows rows = {{Cell(U'a'), Cell(U'b'), Cell(U'c', red)}, {Cell(U'd', red), Cell(U'e', red)}};
    // The second row has one background for two cells. Its d matches c in both colour and
    // background, so the run goes on over the row end without a tag; e has no background left and
    // gets a tag without STYLE.
    const TBackgroundRows backgrounds = {{sand, sand, sand}, {sand}};
    const QByteArray page = HtmlPage(rows, "Skribly", MakeColor(255, 255, 255), "", "Courier New", midnight,
                                     backgrounds);

    EXPECT_EQ(RowLines(page),
              QStringList({"<FONT COLOR=\"#000000\" STYLE=\"background-color:#C8B48C\">ab"
                           "</FONT><FONT COLOR=\"#FF0000\" STYLE=\"background-color:#C8B48C\">c",
                           "d</FONT><FONT COLOR=\"#FF0000\">e"}));
    EXPECT_EQ(page.count("<PRE>"), 1);
    // An empty list of backgrounds must give the same bytes as leaving the argument out, as Page
    // does.
    EXPECT_EQ(HtmlPage(rows, "Skribly", MakeColor(255, 255, 255), "", "Courier New", midnight, {}), Page(rows));
}

// The last coloured background ends with the last cell, even when empty rows follow it, so that
// neither the line breaks nor the indentation of the closing lines take it on.
TEST(HtmlPage, LastCellBackgroundEndsWithItsRow)
{
    const TColor sand = MakeColor(0xC8, 0xB4, 0x8C);
    const TRows rows = {{Cell(U'a')}, {Cell(U'b', red)}, {}};
    const QByteArray page = HtmlPage(rows, "Skribly", MakeColor(255, 255, 255), "", "Courier New", midnight,
                                     {{sand}, {sand}});

    EXPECT_EQ(RowLines(page), QStringList({"<FONT COLOR=\"#000000\" STYLE=\"background-color:#C8B48C\">a",
                                           "</FONT><FONT COLOR=\"#FF0000\" STYLE=\"background-color:#C8B48C\">b"
                                           "</FONT>",
                                           ""}));
}

TEST(HtmlColour, HexDigits)
{
    // 10 needs its leading zero, 16 shows that the high digit comes first, and 171, which is 10 *
    // 16 + 11, shows capital letters.
    const std::pair<quint8, QString> bytes[] = {{0, "00"}, {10, "0A"}, {16, "10"}, {171, "AB"}, {255, "FF"}};
    for (const auto &[value, text] : bytes)
        EXPECT_EQ(ByteToHex(value), text) << int(value);

    // Three different bytes in 0x12, 0x34, 0x56 would reveal swapped channels; the last entry has
    // its top byte set, which must not reach the text.
    const std::pair<TColor, QString> colours[] = {
        {MakeColor(255, 255, 255), "#FFFFFF"},
        {MakeColor(0, 128, 255), "#0080FF"},
        {MakeColor(0x12, 0x34, 0x56), "#123456"},
        {0xAB000000 | MakeColor(1, 2, 3), "#010203"},
    };
    for (const auto &[colour, text] : colours)
        EXPECT_EQ(ColorToHtml(colour), text) << colour;
}

TEST(HtmlPage, BackgroundColourIsWrittenByItsThreeLowBytes)
{
    const QByteArray page = HtmlPage(TRows(1), "", 0xFF000000 | MakeColor(0, 128, 255), "", "Courier New", midnight);

    EXPECT_EQ(Lines(page)[11], "  <BODY BACKGROUND =\"\" BGCOLOR =\"#0080FF\">");
}

TEST(HtmlPage, EscapesMarkupInCharactersTitleAndBackground)
{
    // The bold quote shows the nesting at a colour change: B opens inside the red tag and is
    // closed before that tag ends.
    const TRows rows = {{Cell(U'<'), Cell(U'&', red), Cell(U'"', red, "B"), Cell(U'>')}, {}};

    const QStringList lines = Lines(Page(rows, "Tom & \"Jerry\" <3", "pics/a&b\"<c>.png"));

    EXPECT_EQ(lines[8], "    <TITLE> Tom &amp; &quot;Jerry&quot; &lt;3</TITLE>");
    EXPECT_EQ(lines[11], "  <BODY BACKGROUND =\"pics/a&amp;b&quot;&lt;c&gt;.png\" BGCOLOR =\"#FFFFFF\">");
    EXPECT_EQ(lines[14], "&lt;<FONT COLOR=\"#FF0000\">&amp;<B>&quot;</B></FONT><FONT COLOR=\"#000000\">&gt;");
}

struct TBomCase {
    const char *name;
    TRows rows;
    QString title;
    bool bom;
};

void PrintTo(const TBomCase &page, std::ostream *out) { *out << page.name; }

class HtmlBom : public ::testing::TestWithParam<TBomCase> {};

TEST_P(HtmlBom, OnlyWhenThePageHoldsNonAscii)
{
    const QByteArray page = Page(GetParam().rows, GetParam().title);

    EXPECT_EQ(page.startsWith(bom), GetParam().bom);
    // Searching from position 1 passes over a mark at the very start, so a second one anywhere
    // later is caught in both kinds of case.
    EXPECT_EQ(page.indexOf(bom, 1), -1);
    const QByteArray body = GetParam().bom ? page.mid(3) : page;
    EXPECT_TRUE(body.startsWith("<!DOCTYPE HTML"));
    // Malformed bytes decode to the replacement character and come back as other bytes. The mark
    // had to be cut off first, since fromUtf8 drops it and the round trip would differ.
    EXPECT_EQ(QString::fromUtf8(body).toUtf8(), body) << "valid UTF-8";
}

// Markup characters alone must not bring the mark, while one accent in the title is enough even
// when the row is empty.
INSTANTIATE_TEST_SUITE_P(Cases, HtmlBom,
                         ::testing::Values(TBomCase{"Ascii", PlainRows({U"#@&< .", U""}), "Art", false},
                                           TBomCase{"AccentInCell", PlainRows({U"caf\u00e9"}), "Art", true},
                                           TBomCase{"BlockAndEmojiInCells", PlainRows({U"\u2588\U0001F600"}), "Art",
                                                    true},
                                           TBomCase{"AccentInTitle", TRows(1), "Caf\u00e9", true}),
                         CaseName<TBomCase>);

TEST(HtmlPage, NonAsciiCharactersAreWrittenAsUtf8)
{
    const QByteArray page = Page(PlainRows({U"\u00e9\u2588\U0001F600"}));

    // The characters take two, three and four bytes in UTF-8. The line ends around them show that
    // the row holds nothing else, neither character references nor tags.
    EXPECT_TRUE(page.contains("\r\n\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80\r\n    </TT></PRE>\r\n"));
}
