/*
 * Draws small pages with CellPicture and reads the result back, the PNG as decoded pixels and the
 * SVG through an XML parser. Expected positions come from LayoutOf for the same font, so the
 * checks follow the metrics of whatever font the system supplies instead of fixed pixel numbers.
 * The remaining tests cover the edges: a page without text, one too large to draw, and characters
 * that XML escapes or forbids.
 */
#include "cell_picture.h"
#include "cells.h"
#include "error.h"
#include "picture_cells.h"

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
