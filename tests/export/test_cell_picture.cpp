#include "cell_picture.h"
#include "cells.h"
#include "error.h"
#include "picture_cells.h"

#include <QRawFont>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Bytes that do not decode give a null image, which the size checks in the tests then catch.
QImage Png(const TPicturePage &page, TColor background = picturePage)
{
    return QImage::fromData(CellPicture(TPictureFormat::Png, page.Rows, page.Backgrounds, background, page.Font),
                            "PNG");
}

// The rows of ink of a picture's column range: the first and the last that differ from the page.
std::pair<int, int> InkRows(const QImage &picture, int left, int right)
{
    // Both stay -1 when the range holds no ink. The column right is excluded, and ink means
    // anything not pure white, so the page must be drawn on white.
    int first = -1, last = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = left; x < right; ++x)
            if (picture.pixelColor(x, y) != QColor(Qt::white)) {
                // Lines are scanned from the top, so first is set once while last moves down to
                // the lowest inked line.
                first = first < 0 ? y : first;
                last = y;
            }
    return {first, last};
}

// One text element of the SVG: its characters with markup resolved, one x for each character, and
// the baseline they share. The positions stay strings as written in the file.
struct TSvgRow {
    QString Text;
    QStringList X;
    QString Y;
};

std::vector<TSvgRow> SvgRows(const QByteArray &svg)
{
    std::vector<TSvgRow> rows;
    QXmlStreamReader reader(svg);
    // A parse error also ends this loop, so the hasError check after it is what tells a broken
    // document from a finished one.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("text")) {
            TSvgRow row;
            row.X = reader.attributes().value("x").toString().split(' ');
            row.Y = reader.attributes().value("y").toString();
            EXPECT_EQ(reader.attributes().value("xml:space"), QLatin1String("preserve"));
            // Joins the text of the nested tspans. It moves the reader to the closing tag, so the
            // attributes have to be taken before it.
            row.Text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            rows.push_back(row);
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return rows;
}

} // namespace

TEST(PngPicture, EachCellShowsItsColourWhereTheTextWindowPutsIt)
{
    const TPicturePage page = ColourCellsPage();
    // The default tolerance of 0 applies: PNG is lossless, so the colours must match exactly.
    ExpectCellsWhereTheTextPutsThem(Png(page), page, LayoutOf(page.Font));
}

TEST(PngPicture, GlyphStandsOnTheBaselineInsideItsOwnCell)
{
    TPicturePage page;
    page.Font.Name = QStringLiteral("Courier New");
    page.Font.Size = 30;
    page.Rows = {{Cell(U' '), Cell(U'M'), Cell(U' ')}};
    const TCellLayout cells = LayoutOf(page.Font);
    const QImage picture = Png(page, MakeColor(255, 255, 255));
    // Taking off 1e-6 before rounding up keeps a floating-point excess from adding a column:
    // 36.0000001 gives 36, while 36.2 still gives 37.
    ASSERT_EQ(picture.width(), int(std::ceil(3 * cells.Advance - 1e-6)));
    ASSERT_EQ(picture.height(), cells.LineHeight);
    // Not a dot of ink outside the middle cell; in it, the letter ends on the baseline.
    EXPECT_EQ(InkRows(picture, 0, int(cells.Advance)).first, -1);
    // Columns shared by two cells are left out of the blank ranges. With an advance of 24.4 the
    // left range ends before column 24 and the right one starts at 49.
    EXPECT_EQ(InkRows(picture, int(std::ceil(2 * cells.Advance)), picture.width()).first, -1);
    const auto [top, bottom] = InkRows(picture, int(cells.Advance), int(2 * cells.Advance));
    EXPECT_GT(top, 0);
    // The baseline lies at Ascent, so the last line above it is Ascent - 1; one line either way
    // allows for smoothing of the edge.
    EXPECT_NEAR(bottom, cells.Ascent - 1, 1);
}

TEST(PngPicture, EmptyPageIsOneCellOfBackground)
{
    TPicturePage page;
    page.Font.Name = QStringLiteral("Courier New");
    // One row without cells must still give a picture with a size, not one of zero width.
    page.Rows = TRows(1);
    const TCellLayout cells = LayoutOf(page.Font);
    const QImage picture = Png(page);
    EXPECT_EQ(picture.size(), QSize(int(std::ceil(cells.Advance - 1e-6)), cells.LineHeight));
    EXPECT_EQ(picture.pixelColor(0, 0), ToQColor(picturePage));
}

TEST(PngPicture, TooLargeIsRefusedBeforeAnyMemoryIsTaken)
{
    TPicturePage page;
    page.Font.Name = QStringLiteral("Courier New");
    page.Font.Size = 200;
    page.Rows = TRows(400, TRow(400));
    try {
        CellPicture(TPictureFormat::Png, page.Rows, {}, picturePage, page.Font);
        FAIL() << "no error";
    } catch (const TError &e) {
        // Just the start of the message is compared; what follows it is left open.
        EXPECT_TRUE(e.Message().startsWith("The picture of the text would be ")) << e.Message().toStdString();
    }
}

TEST(SvgPicture, KeepsEachRowAsTextWithEveryCharacterAtItsCell)
{
    TPicturePage page;
    page.Font.Name = QStringLiteral("Courier New");
    page.Font.Size = 12;
    // U+0001 may not occur in XML at all, even escaped, so U+FFFD is expected in its place. The
    // two spaces in a row would show a loss of white space.
    page.Rows = {{Cell(U'<'), Cell(U'&', red, "BU"), Cell(U'>'), Cell(U' '), Cell(U' '), Cell(U'\u00e9')},
                 {},
                 {Cell(U'\x01'), Cell(U'"', red, "IS")},
                 {}};
    const QByteArray svg = CellPicture(TPictureFormat::Svg, page.Rows, {}, picturePage, page.Font);
    const TCellLayout cells = LayoutOf(page.Font);

    const std::vector<TSvgRow> rows = SvgRows(svg);
    ASSERT_EQ(rows.size(), 2u); // an empty row has nothing to select
    EXPECT_EQ(rows[0].Text, QString::fromUtf8("<&>  \u00e9"));
    EXPECT_EQ(rows[1].Text, QString::fromUtf8("\uFFFD\""));
    EXPECT_EQ(rows[0].Y, QString::number(cells.Ascent));
    // The empty second row writes no element but keeps its height, so the third row's baseline is
    // two line heights down.
    EXPECT_EQ(rows[1].Y, QString::number(2 * cells.LineHeight + cells.Ascent));
    ASSERT_EQ(rows[0].X.size(), 6);
    // The tolerance accepts positions rounded to three decimals, which are off by at most 0.0005.
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(rows[0].X[c].toDouble(), c * cells.Advance, 0.0006);

    // The parsed rows carry no styles, so these are looked up in the raw bytes, where the
    // ampersand is still escaped.
    EXPECT_TRUE(svg.contains("<tspan fill=\"#FF0000\" font-weight=\"bold\" text-decoration=\"underline\">&amp;"));
    EXPECT_TRUE(svg.contains("font-style=\"italic\" text-decoration=\"line-through\">\""));
    // The widest row sets the width, six cells. The height counts three of the four rows: the
    // empty one in the middle, not the one at the end.
    EXPECT_TRUE(svg.contains(QByteArray("width=\"") + QByteArray::number(int(std::ceil(6 * cells.Advance - 1e-6))) +
                             "\" height=\"" + QByteArray::number(3 * cells.LineHeight) + "\""));
}

namespace {

// A page in Liberation Mono, which has no sextants or octants: an octant of the second cell of
// its third row (U+1CD00), a sextant of the left column's upper two thirds (U+1FB04, cells 1 and
// 3) and the lower half block, which the font has, between blanks.
TPicturePage MosaicsPage()
{
    TPicturePage page;
    page.Font.Name = QStringLiteral("Liberation Mono");
    page.Font.Size = 24;
    page.Rows = {{Cell(U'\U0001CD00', red), Cell(U' '), Cell(U'\U0001FB04', red), Cell(U' '), Cell(U'\u2584', red)}};
    return page;
}

} // namespace

// Mosaics are drawn as their shapes, exactly in their cells, as terminals draw them: those the
// font lacks, and those it has too.
TEST(PngPicture, MosaicsAreDrawnAsTheirShapes)
{
    const TPicturePage page = MosaicsPage();
    const QRawFont raw = QRawFont::fromFont(page.Font.ToQFont());
    ASSERT_FALSE(raw.supportsCharacter(0x1CD00u));
    ASSERT_FALSE(raw.supportsCharacter(0x1FB04u));
    const QImage picture = Png(page, MakeColor(255, 255, 255));
    const TCellLayout cells = LayoutOf(page.Font);
    const auto at = [&](int column, double x, double y) {
        return picture.pixelColor(int((column + x) * cells.Advance), int(y * cells.LineHeight));
    };
    const QColor ink = ToQColor(red), paper = Qt::white;
    // The octant fills the left half of the second quarter of its cell, and nothing else.
    EXPECT_EQ(at(0, 0.25, 0.375), ink);
    EXPECT_EQ(at(0, 0.02, 0.28), ink);
    EXPECT_EQ(at(0, 0.45, 0.47), ink);
    for (const auto &[x, y] : std::vector<std::pair<double, double>>{{0.25, 0.1}, {0.75, 0.375}, {0.25, 0.6}})
        EXPECT_EQ(at(0, x, y), paper) << x << "," << y;
    EXPECT_EQ(InkRows(picture, int(cells.Advance) + 1, int(2 * cells.Advance) - 1).first, -1);
    // The sextant fills the left column's upper two thirds.
    EXPECT_EQ(at(2, 0.25, 0.1), ink);
    EXPECT_EQ(at(2, 0.25, 0.6), ink);
    EXPECT_EQ(at(2, 0.25, 0.9), paper);
    EXPECT_EQ(at(2, 0.75, 0.3), paper);
    // The half block covers the lower half of its cell to the pixel, its width and its last row,
    // the cell's edges rounded as those of its background.
    const int left = qRound(4 * cells.Advance), right = qRound(5 * cells.Advance);
    EXPECT_EQ(InkRows(picture, left, right), std::make_pair(cells.LineHeight / 2, cells.LineHeight - 1));
    EXPECT_EQ(picture.pixelColor(left, cells.LineHeight - 1), ink);
    EXPECT_EQ(picture.pixelColor(right - 1, cells.LineHeight / 2), ink);
}

// In an SVG picture a mosaic is drawn in rectangles of the ink's colour, and the character stays in
// the text, unpainted, to be selected and copied.
TEST(SvgPicture, MosaicsAreDrawnAsTheirShapesAndStayText)
{
    const TPicturePage page = MosaicsPage();
    const QByteArray svg = CellPicture(TPictureFormat::Svg, page.Rows, {}, picturePage, page.Font);
    const TCellLayout cells = LayoutOf(page.Font);
    const std::vector<TSvgRow> rows = SvgRows(svg);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text, QString::fromUcs4(U"\U0001CD00 \U0001FB04 \u2584"));
    EXPECT_TRUE(svg.contains("<tspan fill=\"none\">\xF0\x9C\xB4\x80</tspan>")) << svg.toStdString();
    EXPECT_TRUE(svg.contains("<tspan fill=\"none\">\xE2\x96\x84</tspan>"));
    // The octant: the left half of the second quarter of the first cell.
    const int quarter = cells.LineHeight / 4, half = int(cells.Advance / 2);
    EXPECT_TRUE(svg.contains("<rect x=\"0\" y=\"" + QByteArray::number(quarter) + "\" width=\"" +
                             QByteArray::number(half) + "\" height=\"" +
                             QByteArray::number(2 * cells.LineHeight / 4 - quarter) + "\" fill=\"#FF0000\"/>"))
        << svg.toStdString();
    EXPECT_EQ(svg.count("<rect "), 1 + 1 + 2 + 1); // the page, the octant's part, the sextant's two, the half
}

namespace {

TPicturePage StyledRow(const std::u32string &text, const char *flags)
{
    TPicturePage page;
    page.Font = ColourCellsPage().Font;
    page.Rows.emplace_back();
    for (char32_t ch : text)
        page.Rows.back().push_back(Cell(ch, red, flags));
    return page;
}

std::u32string MosaicsBlanked(std::u32string text)
{
    std::replace_if(text.begin(), text.end(), IsMosaic, U' ');
    return text;
}

// Rows of letters and mosaics, each mosaic with the blank space of its cell where its lines show.
const std::u32string kStyledMosaicRows[] = {U"\u2580", U"\u2582", U"\u2801", U"\U0001CD00", U"A\u2580", U"\u2580\u2580A",
                                            U"A\u2598A"};
const char *const kLineStyles[] = {"U", "S", "US", "BU"};

} // namespace

// An underlined or struck-out mosaic has the line a letter of the font has, where the letter has
// it: in its own cell what its shape leaves blank shows the line of a blank in its place, and
// every other pixel is that of the row with blanks for the mosaics.
TEST(PngPicture, UnderlinedAndStruckOutMosaicsHaveTheLinesOfALetter)
{
    for (const std::u32string &text : kStyledMosaicRows)
        for (const char *flags : kLineStyles) {
            SCOPED_TRACE(QString::fromStdU32String(text).toStdString() + " " + flags);
            const QImage styled = Png(StyledRow(text, flags)), plain = Png(StyledRow(text, ""));
            const QImage blankStyled = Png(StyledRow(MosaicsBlanked(text), flags));
            const QImage blankPlain = Png(StyledRow(MosaicsBlanked(text), ""));
            ASSERT_EQ(styled.size(), blankStyled.size());
            ASSERT_NE(blankStyled, blankPlain); // the style draws lines at all
            int wrong = 0;
            for (int y = 0; y < styled.height(); ++y)
                for (int x = 0; x < styled.width(); ++x) {
                    const bool shape = plain.pixel(x, y) != blankPlain.pixel(x, y);
                    wrong += styled.pixel(x, y) != (shape ? plain.pixel(x, y) : blankStyled.pixel(x, y));
                }
            EXPECT_EQ(wrong, 0);
        }
}

// In an SVG picture a mosaic's lines are rectangles of its ink on the pixels that the PNG picture
// inks for them.
TEST(SvgPicture, UnderlinedAndStruckOutMosaicsHaveTheirLinesWhereThePngHasThem)
{
    for (const char *flags : kLineStyles) {
        SCOPED_TRACE(flags);
        const TPicturePage page = StyledRow(U"\u2580\u2801\U0001CD00", flags);
        const QImage png = Png(page, MakeColor(255, 255, 255));
        const QByteArray svg = CellPicture(TPictureFormat::Svg, page.Rows, {}, picturePage, page.Font);
        // The shapes' and lines' rectangles (the page's has no corner of its own), drawn as pixels.
        QImage drawn(png.size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QXmlStreamReader reader(svg);
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("rect") &&
                reader.attributes().hasAttribute("x")) {
                const auto number = [&](const char *name) { return reader.attributes().value(name).toInt(); };
                EXPECT_EQ(reader.attributes().value("fill"), QLatin1String("#FF0000"));
                for (int y = number("y"); y < number("y") + number("height"); ++y)
                    for (int x = number("x"); x < number("x") + number("width"); ++x)
                        drawn.setPixelColor(x, y, Qt::red);
            }
        int wrong = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                wrong += (png.pixelColor(x, y) != Qt::white) != (drawn.pixelColor(x, y) == Qt::red);
        EXPECT_EQ(wrong, 0);
    }
}
