/*
 * Runs conversions with fake pictures, outputs and progress displays, and checks which glyph and
 * colour a tile gets and how a run starts, yields, stops and fails. The picture is cut into tiles
 * one pixel larger than the cell, the glyph with the highest score for the tile's darkness is
 * chosen, and the cell goes to both the stored rows and the output. The fakes call back in the
 * middle of a run, which lets a test cancel it or swap its table or picture at an exact tile.
 * Preconditions come first, and the old result is cleared once they hold.
 */
#include "char_list.h"
#include "engine_fakes.h"
#include "error.h"
#include "run_messages.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A table whose weights are fixed by hand, so the stretched weight of each glyph equals its
// weight, and a cell of 8 x 12 pixels (tiles of 9 x 13).
class ConversionRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTable();
        // Three different channel values, so a swapped or lost channel would show in the cells of
        // a monochrome run.
        List.Font.Color = MakeColor(200, 10, 20);
        List.SetPicture(&Picture);
        List.SetOutput(&Output);
        List.ProgressBar = &Progress;
        List.ProgressLabel = &Progress;
    }

    // Resets both the glyphs and the cell, so a test that has broken either can call it to start
    // afresh. The weights 0 and 255 span the full range, which is why stretching changes nothing;
    // 19 and 56 are exactly the weights of two partly covered edge tiles checked further down.
    void BuildTable()
    {
        List.ClearChars();
        AddMeasured(List, U' ', 0);
        AddMeasured(List, U'.', 19);
        AddMeasured(List, U':', 56);
        AddMeasured(List, U'#', 255);
        List.CellWidth = 8;
        List.CellHeight = 12;
    }

    // Convert returns when the run is over, so a test that wants to act during the run has to set
    // its OnCharacter or OnCaption hook before calling this.
    void Run(const QImage &image)
    {
        Picture.Image = image;
        List.Convert();
    }

    TCharList List;
    TImagePicture Picture;
    TRecordingOutput Output;
    TRecordingProgress Progress;
};

// The seed fixes the picture, so a failure can be repeated. Red climbs from 0 at the left edge to
// 255 at the right, green is random and blue also shifts by 3 a line, so tiles differ in weight
// and in each channel. The max keeps a picture one pixel wide from dividing by zero.
QImage NoisePicture(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int base = (x * 255) / std::max(1, width - 1);
            line[x] = qRgb(base, int(random.bounded(256)), (base + y * 3) % 256);
        }
    }
    return image;
}

TFontDesc Courier10()
{
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    return font;
}

// Lists the tiles in the order a run visits them, row by row from the left, so tile i belongs to
// row i / columns and column i % columns. A QRect built from two corner points includes both,
// which makes each tile cellWidth + 1 by cellHeight + 1; tiles at the right and bottom may reach
// past the image.
std::vector<QRect> TilesOf(const QImage &image, int cellWidth, int cellHeight)
{
    std::vector<QRect> tiles;
    for (int y = 0; y < image.height(); y += cellHeight + 1)
        for (int x = 0; x < image.width(); x += cellWidth + 1)
            tiles.emplace_back(QPoint(x, y), QPoint(x + cellWidth, y + cellHeight));
    return tiles;
}

// Copies the scores out of the records, because the next FindBestChar overwrites them in place.
std::vector<int> Matches(const TCharList &list)
{
    std::vector<int> matches;
    for (const auto &rec : list.Chars)
        matches.push_back(rec->Match);
    return matches;
}

} // namespace

// The glyph stretches to 100 * 255 / 200 = 127. A tile of 130 is 3 darker and scores 255 - 3 =
// 252. A tile of 120 is 7 lighter than the glyph, so 255 + 7 = 262 wraps to 6: a glyph slightly
// too heavy scores far worse than one slightly too light.
TEST(MatchScore, StretchesTheGlyphWeightAndWrapsInEightBits)
{
    TCharList list;
    AddMeasured(list, U'x', 100);
    list.MinWeight = 0;
    list.MaxWeight = 200;
    EXPECT_EQ(list.MatchScore(0, 127), 255);
    EXPECT_EQ(list.MatchScore(0, 130), 252);
    EXPECT_EQ(list.MatchScore(0, 120), 6);
}

// With equal bounds there is no range to stretch over, and the score comes out as if the glyph
// weighed 0. Both glyphs then tie on white and on black alike, and the tie goes to index 0.
TEST(MatchScore, EqualBoundsScoreEveryGlyphByTheTileAloneAndTheFirstWins)
{
    TCharList list;
    AddMeasured(list, U'a', 40);
    AddMeasured(list, U'b', 40);
    for (int t : {0, 1, 128, 255})
        EXPECT_EQ(list.MatchScore(1, t), 255 - t);
    EXPECT_EQ(list.FindBestChar(FilledImage(4, 4, Qt::white), QRect(0, 0, 4, 4)), 0);
    EXPECT_EQ(list.FindBestChar(FilledImage(4, 4, Qt::black), QRect(0, 0, 4, 4)), 0);
}

// The second glyph of each equal pair is there to show that a tie keeps the earlier index,
// whatever the order of weights in the table.
TEST(FindBestChar, PicksTheFirstOfTheLightestForWhiteAndOfTheHeaviestForBlack)
{
    TCharList list;
    AddMeasured(list, U'a', 50);
    AddMeasured(list, U' ', 0);
    AddMeasured(list, U'b', 0);
    AddMeasured(list, U'#', 255);
    AddMeasured(list, U'@', 255);
    const QRect tile(0, 0, 9, 13);

    EXPECT_EQ(list.FindBestChar(FilledImage(9, 13, Qt::white), tile), 1);
    // For white (0) the glyph of weight 50 scores 305 - 256 = 49, and the heaviest scores 510 -
    // 256 = 254, just one below the winning 255. An error of one in the sum could therefore put
    // the blackest glyph on a white tile.
    EXPECT_EQ(Matches(list), std::vector<int>({49, 255, 255, 254, 254}));

    EXPECT_EQ(list.FindBestChar(FilledImage(9, 13, Qt::black), tile), 3);
    EXPECT_EQ(Matches(list), std::vector<int>({50, 0, 0, 255, 255}));

    // A mid-grey tile takes the heaviest glyph not above it.
    EXPECT_EQ(list.FindBestChar(FilledImage(9, 13, QColor(128, 128, 128)), tile), 0);
}

// The 0 returned here is not a usable index, since the table has no record 0; a caller has to
// check for an empty table first, as Convert does with its own error.
TEST(FindBestChar, OfAnEmptyTableIsZero)
{
    TCharList list;
    EXPECT_EQ(list.FindBestChar(FilledImage(2, 2, Qt::black), QRect(0, 0, 2, 2)), 0);
}

// Channels are averaged with truncation: one black and one white pixel give 255 / 2 = 127. The
// third check gets the same 127 from a single black pixel, because the missing half of the
// rectangle counts as white.
TEST(AverageColor, AveragesEachChannelWithOutsidePixelsWhite)
{
    QImage split = FilledImage(2, 1, Qt::white);
    split.setPixelColor(0, 0, Qt::black);
    EXPECT_EQ(TCharList::AverageColor(FilledImage(3, 3, Qt::white), QRect(0, 0, 3, 3)), MakeColor(255, 255, 255));
    EXPECT_EQ(TCharList::AverageColor(split, QRect(0, 0, 2, 1)), MakeColor(127, 127, 127));
    EXPECT_EQ(TCharList::AverageColor(FilledImage(1, 1, Qt::black), QRect(0, 0, 2, 1)), MakeColor(127, 127, 127));
    EXPECT_EQ(TCharList::AverageColor(FilledImage(2, 2, QColor(10, 20, 30)), QRect(0, 0, 2, 2)), MakeColor(10, 20, 30));
}

// A tile has 9 * 13 = 117 pixels. The top right one holds 2 * 13 = 26 black ones and weighs 255 *
// 26 / 117 = 56, just enough for ':'. The bottom left one holds 9 and weighs 19, just enough for
// '.', while the corner holds 2, weighs 4 and stays blank.
TEST_F(ConversionRun, TilesAreOnePixelLargerThanTheCellAndReachPastTheEdges)
{
    List.UseColor = true;
    Run(FilledImage(20, 14, Qt::black));

    // Columns at x = 0, 9, 18 and rows at y = 0, 13; the edge tiles hold few picture pixels.
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"##:", ".. ", ""}));
    // White pixels over all pixels of the tile, as the part outside the picture counts as white:
    // 91, 108 and 115 of 117.
    const int grey[2][3] = {{0, 0, 255 * 91 / 117}, {255 * 108 / 117, 255 * 108 / 117, 255 * 115 / 117}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(List.Data.Rows[size_t(r)][size_t(c)].Color(), MakeColor(grey[r][c], grey[r][c], grey[r][c]))
                << "row " << r << " column " << c;
    EXPECT_EQ(Output.Text, QStringLiteral("##:\r\n.. \r\n"));
}

// A started tile counts as a whole one: a width of 9 is one column and 10 is two, a height of 26
// is two rows and 27 is three. One more row is expected in the store because a finished run ends
// its last line too, which opens an empty row.
TEST_F(ConversionRun, CountsTilesPerRowAndRowsByTheTileSize)
{
    struct Case {
        int width, height, columns, rows;
    } cases[] = {{9, 13, 1, 1}, {10, 13, 2, 1}, {18, 14, 2, 2}, {19, 26, 3, 2}, {1, 27, 1, 3}};
    for (const Case &c : cases) {
        Run(FilledImage(c.width, c.height, Qt::white));
        ASSERT_EQ(List.Data.Rows.size(), size_t(c.rows + 1)) << c.width << "x" << c.height;
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(List.Data.Rows[size_t(r)].size(), size_t(c.columns)) << c.width << "x" << c.height;
        EXPECT_TRUE(List.Data.Rows.back().empty());
    }
}

// With one glyph in the table the choice is fixed, so the cells can differ in colour alone. The
// second run also shows that Rows[0] is replaced and not appended to.
TEST_F(ConversionRun, ColourModeGivesEachCellItsTileColour)
{
    List.ClearChars();
    AddMeasured(List, U'i', 30);
    List.UseColor = true;
    Run(FilledImage(9, 13, QColor(64, 128, 255)));
    EXPECT_EQ(List.Data.Rows[0], TRow({TCell{U'i', {}, 64, 128, 255}}));

    Run(FilledImage(9, 13, Qt::black));
    EXPECT_EQ(List.Data.Rows[0], TRow({TCell{U'i', {}, 0, 0, 0}}));
}

// A transparent picture reads as laid on white: transparent black must not come out as ink.
TEST_F(ConversionRun, TransparentPartsOfAPictureReadAsWhite)
{
    // The boundary at x = 9 falls on a tile edge, so one tile is fully transparent and the other
    // fully opaque. Both have colour bytes of zero; if alpha were ignored, both would come out as
    // '#'.
    QImage picture(18, 13, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 13; ++y)
        for (int x = 9; x < 18; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 255));
    List.UseColor = true;
    Run(picture);
    ASSERT_EQ(List.Data.Rows[0].size(), 2u);
    EXPECT_EQ(List.Data.Rows[0][0], (TCell{U' ', {}, 255, 255, 255}));
    EXPECT_EQ(List.Data.Rows[0][1], (TCell{U'#', {}, 0, 0, 0}));
}

// For a dark screen the glyph follows the tile's brightness; the glyph table stays as it is.
TEST_F(ConversionRun, MirroredToneGivesDarkTilesTheLightestGlyphAndLightTilesTheHeaviest)
{
    const TMirroredTone mirrored;
    List.Tone = &mirrored;
    QImage picture = FilledImage(27, 13, Qt::black);
    for (int y = 0; y < 13; ++y) {
        for (int x = 9; x < 18; ++x)
            picture.setPixelColor(x, y, QColor(200, 200, 200));
        for (int x = 18; x < 27; ++x)
            picture.setPixelColor(x, y, Qt::white);
    }
    Run(picture);
    // The grey weighs 55, which would take '.' (19); mirrored it is 200 and takes ':' (56).
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({" :#", ""}));
    // A single lookup has to apply the tone as the run does, or the two would disagree about the
    // same pixels.
    EXPECT_EQ(List.GetChar(List.FindBestChar(picture, QRect(18, 0, 8, 12)))->Ch, U'#');
    EXPECT_EQ(List.GetChar(List.FindBestChar(picture, QRect(0, 0, 8, 12)))->Ch, U' ');
}

// The noise makes the tiles differ, yet the colour must stay that of the font. The loop stops
// before the last row, which is the empty one left by the final line break.
TEST_F(ConversionRun, MonochromeGivesEveryCellTheFontColour)
{
    List.UseColor = false;
    Run(NoisePicture(40, 30, 7));
    for (size_t r = 0; r + 1 < List.Data.Rows.size(); ++r)
        for (const TCell &cell : List.Data.Rows[r])
            EXPECT_EQ(cell.Color(), List.Font.Color);
}

TEST_F(ConversionRun, TheGlyphsOwnFlagsReachTheCells)
{
    List.ClearChars();
    AddMeasured(List, U'b', 0);
    // The flags are set after the weight was fixed by hand, so they cannot affect the choice. They
    // must show up twice, in the stored cell and in the call the output records.
    List.GetChar(0)->Style = TCellStyle(true, false, false, true);
    Run(FilledImage(9, 13, Qt::white));
    EXPECT_EQ(List.Data.Rows[0], TRow({TCell{U'b', TCellStyle(true, false, false, true), 200, 10, 20}}));
    EXPECT_TRUE(Output.Calls.contains(QStringLiteral("style TFFT")));
}

// The run picks glyphs by its own prepared table, while FindBestChar scores them one by one; this
// holds the two to the same answer. Output and progress are detached, which also shows that a run
// works without them.
TEST_F(ConversionRun, ChoosesAsFindBestCharDoesForEveryTileAndLeavesTheLastScores)
{
    TCharList &list = List;
    list.ProgressBar = nullptr;
    list.ProgressLabel = nullptr;
    list.SetOutput(nullptr);
    list.ClearChars();
    list.SetFont(Courier10());
    for (char32_t ch : QStringLiteral(". ,:;=+itIYVXRBMW").toUcs4())
        list.AddChar(ch, TCellStyle());

    auto check = [&](const QImage &image, const char *what) {
        list.UseColor = true;
        Run(image);
        // Taken before the loop below, whose FindBestChar calls overwrite the scores the run left
        // behind.
        const std::vector<int> afterRun = Matches(list);
        const std::vector<QRect> tiles = TilesOf(image, list.CellWidth, list.CellHeight);
        const int columns = int(list.Data.Rows[0].size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            const TCell &cell = list.Data.Rows[i / size_t(columns)][i % size_t(columns)];
            ASSERT_EQ(cell.Ch, list.GetChar(list.FindBestChar(image, tiles[i]))->Ch) << what << " tile " << i;
            ASSERT_EQ(cell.Color(), TCharList::AverageColor(image, tiles[i])) << what << " tile " << i;
        }
        // The run must leave the scores of its last tile, so that tile is scored once more for the
        // comparison.
        list.FindBestChar(image, tiles.back());
        EXPECT_EQ(afterRun, Matches(list)) << what;
    };
    // With a cell of 8 x 13 the tiles are 9 x 14, so 301 x 97 pixels give 34 columns and 7 rows,
    // with the last of both reaching past the picture.
    check(NoisePicture(301, 97, 42), "measured table");

    // Bounds left over from another table make some stretched weights negative; the choice
    // must still follow the scores exactly.
    list.MinWeight += 20;
    list.MaxWeight -= 10;
    check(NoisePicture(301, 97, 43), "stale bounds");

    // Tiles taller than 256 lines overflow any 16-bit partial sums.
    list.RemeasureAll();
    list.CellWidth = 5;
    list.CellHeight = 299;
    check(NoisePicture(40, 700, 44), "tall tiles");
    // White gives the largest sums: a column of 300 lines adds up to 300 * 255 = 76500, past the
    // 65535 that 16 bits hold.
    check(FilledImage(40, 700, Qt::white), "tall white tiles");
}

// The run keeps its choice table between yields; a table rebuilt during a yield must still
// take over from the next tile on.
TEST_F(ConversionRun, AGlyphTableRebuiltDuringAYieldServesTheNextTiles)
{
    BuildTable();
    // The first caption comes before any tile is converted, so the swap waits for the second, when
    // at least one '#' has been placed.
    Progress.OnCaption = [&](qsizetype captions) {
        if (captions == 2) {
            List.ClearChars();
            AddMeasured(List, U'o', 0);
        }
    };
    Run(FilledImage(200, 100, Qt::black));
    const QString text = RowTexts(List.Data.Rows).join(QString());
    EXPECT_TRUE(text.startsWith(u'#')) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u'o')) << text.toStdString();
    // The rows were joined without a separator, so this also catches a return to the old glyph
    // across a row boundary.
    EXPECT_FALSE(text.contains(QStringLiteral("o#"))) << text.toStdString();
}

// A later glyph of the same weight ties with the earlier one and loses, so '-' and 'O' are dead
// entries. The prepared table of the run has to keep this rule, not just FindBestChar.
TEST_F(ConversionRun, AGlyphEqualInWeightToAnEarlierOneIsNeverChosen)
{
    List.ClearChars();
    AddMeasured(List, U' ', 0);
    AddMeasured(List, U'-', 0);
    AddMeasured(List, U'o', 128);
    AddMeasured(List, U'O', 128);
    AddMeasured(List, U'#', 255);
    Run(NoisePicture(200, 100, 3));
    const QString text = RowTexts(List.Data.Rows).join(QString());
    EXPECT_TRUE(text.contains(u' ') && text.contains(u'o'));
    EXPECT_FALSE(text.contains(u'-'));
    EXPECT_FALSE(text.contains(u'O'));
}

// The display changes when the whole percentage does, not at each tile: 400 x 300 pixels make 45 *
// 24 = 1080 tiles, but at most 101 positions can follow each other in rising order.
TEST_F(ConversionRun, ProgressStartsAtZeroEndsAtExactlyHundredAndNeverGoesBack)
{
    // 10 x 10 is two tiles; 100 x 100 is 96 tiles; a picture smaller than a tile is one.
    for (QSize size : {QSize(10, 10), QSize(100, 100), QSize(1, 1), QSize(400, 300)}) {
        // Assigned in place, so the pointers the list holds to this object stay valid while its
        // records and hooks start empty.
        Progress = TRecordingProgress();
        Run(FilledImage(size.width(), size.height(), Qt::gray));
        const auto &p = Progress.Positions;
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p.front(), 0);
        EXPECT_EQ(p.back(), 100);
        for (size_t i = 1; i < p.size(); ++i)
            EXPECT_GT(p[i], p[i - 1]) << "the display changes only when the percentage does";
        EXPECT_EQ(Progress.Captions.front(), QStringLiteral("Complete 0%.  "));
        EXPECT_EQ(Progress.Captions.back(), QStringLiteral("Complete 100%.  "));
        EXPECT_EQ(Progress.Captions.size(), qsizetype(p.size()));
    }
    Progress = TRecordingProgress();
    Run(FilledImage(10, 10, Qt::gray));
    EXPECT_EQ(Progress.Positions, std::vector<int>({0, 50, 100}));
}

// Cancel just raises a flag that the run looks at after a tile is complete. The eighth cell is
// therefore kept, and the cut row gets no line break and no empty row after it.
TEST_F(ConversionRun, CancelFinishesTheTileUnderWayAndAddsNoRowAfterIt)
{
    // Three rows of three tiles; Esc arrives while the second tile of the third row is appended.
    Output.OnCharacter = [&](int n) {
        if (n == 8)
            List.Cancel();
    };
    Run(FilledImage(27, 39, Qt::black));
    EXPECT_TRUE(List.Cancelled);
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"###", "###", "##"}));
    EXPECT_EQ(Output.Text, QStringLiteral("###\r\n###\r\n##"));
}

// The third character is the last of its row. The flag has to be checked between that tile and the
// line break, or the store would end in an empty row and the output would record a "line" call.
TEST_F(ConversionRun, CancelAtTheEndOfARowStopsBeforeItsNewRow)
{
    Output.OnCharacter = [&](int n) {
        if (n == 3)
            List.Cancel();
    };
    Run(FilledImage(27, 39, Qt::black));
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"###"}));
    EXPECT_FALSE(Output.Calls.contains(QStringLiteral("line")));
}

// The 0% update comes before the first tile, but the flag is not looked at until after it, so a
// cancelled run still yields one cell.
TEST_F(ConversionRun, CancelDuringTheFirstProgressUpdateStillConvertsTheFirstTile)
{
    Progress.OnCaption = [&](qsizetype n) {
        if (n == 1)
            List.Cancel();
    };
    Run(FilledImage(27, 39, Qt::black));
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"#"}));
}

TEST_F(ConversionRun, EscQueuedInTheEventLoopIsSeenAtTheNextYield)
{
    // A queued call runs when the event loop is served, here inside the progress update, and not
    // at the moment it is posted. This stands in for a key press that waits while tiles are being
    // converted.
    auto queueCancel = [&] { QMetaObject::invokeMethod(qApp, [&] { List.Cancel(); }, Qt::QueuedConnection); };

    // Before the run: handled in the progress update before the first tile.
    queueCancel();
    Run(FilledImage(90, 13, Qt::black));
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"#"}));

    // Mid-run: ten tiles move the percentage at every tile, so every tile is followed by a yield.
    Output.Characters = 0;
    Output.OnCharacter = [&](int n) {
        if (n == 4)
            queueCancel();
    };
    Run(FilledImage(90, 13, Qt::black));
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"####"}));
    // Four of ten tiles are done. The progress records were not cleared between the runs, so the
    // last position is the one that belongs to this run.
    EXPECT_EQ(Progress.Positions.back(), 40);
}

// Cancel sets the flag even when nothing is running; Convert clears it at the start, so a stale
// Esc cannot cut the next run short.
TEST_F(ConversionRun, CancelOutsideARunDoesNotAffectTheNextRun)
{
    List.Cancel();
    EXPECT_TRUE(List.Cancelled);
    Run(FilledImage(27, 39, Qt::black));
    EXPECT_FALSE(List.Cancelled);
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"###", "###", "###", ""}));
}

// The run works from the picture as it was at the start: neither painting on it nor setting
// another one reaches the tiles still to come.
TEST_F(ConversionRun, APictureChangedDuringTheRunAffectsOnlyTheNextRun)
{
    TImagePicture other(FilledImage(90, 90, Qt::black));
    Output.OnCharacter = [&](int n) {
        if (n == 1) {
            Picture.Image.fill(Qt::black); // painted on in place
            List.SetPicture(&other);       // and another picture loaded
        }
    };
    Run(FilledImage(27, 39, Qt::white));
    EXPECT_EQ(RowTexts(List.Data.Rows), QStringList({"   ", "   ", "   ", ""}));

    // The hook is removed so the second run changes nothing, and Convert is called directly
    // because the list now points at the other picture, which Run does not fill. Its 90 x 90
    // pixels give 10 columns and 7 rows, plus the empty last row.
    Output.OnCharacter = nullptr;
    List.Convert();
    EXPECT_EQ(List.Data.Rows.size(), size_t(90 / 13 + 1 + 1));
    EXPECT_EQ(RowText(List.Data.Rows[0]), QStringLiteral("##########"));
}

// Each case breaks one precondition. The error has to come before the rows are cleared, the output
// emptied or 0% shown, or the user would lose the last good result to a run that produced nothing.
TEST_F(ConversionRun, ARunThatCannotStartLeavesThePreviousResult)
{
    Run(FilledImage(27, 26, Qt::black));
    const TRows previous = List.Data.Rows;
    const QString previousText = Output.Text;
    TImagePicture none;

    // The tile is the cell plus one, which is why bad cells are refused before any arithmetic: a
    // height of -2 would step by -1 and not advance, and the largest int plus one would overflow.
    struct Case {
        const char *name;
        std::function<void()> breakIt;
        const char *message;
    } cases[] = {
        {"empty character set", [&] { List.ClearChars(); }, kEmptyCharSetError},
        {"no picture", [&] { List.SetPicture(nullptr); }, kEmptyPictureError},
        {"null picture", [&] { List.SetPicture(&none); }, kEmptyPictureError},
        {"zero width", [&] { Picture.Image = QImage(0, 10, QImage::Format_RGB32); }, kEmptyPictureError},
        {"zero height", [&] { Picture.Image = QImage(10, 0, QImage::Format_RGB32); }, kEmptyPictureError},
        {"zero cell width", [&] { List.CellWidth = 0; }, kEmptyCellError},
        {"negative cell height", [&] { List.CellHeight = -2; }, kEmptyCellError},
        {"cell too tall to draw", [&] { List.CellHeight = std::numeric_limits<int>::max(); }, kHugeCellError},
        {"cell too wide to draw", [&] { List.CellWidth = 65536; }, kHugeCellError},
    };
    for (const Case &c : cases) {
        // Undoes the previous case, so that a single fault is present and the message can be tied
        // to it.
        BuildTable();
        List.SetPicture(&Picture);
        Picture.Image = FilledImage(27, 26, Qt::black);
        Progress = TRecordingProgress();
        c.breakIt();
        try {
            List.Convert();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.name;
        }
        EXPECT_EQ(List.Data.Rows, previous) << c.name;
        EXPECT_EQ(Output.Text, previousText) << c.name;
        EXPECT_TRUE(Progress.Positions.empty()) << c.name;
    }
}

// The text of one run is bounded like the picture: a picture within the pixel limit cut into
// tiny cells would otherwise fill gigabytes with cells, page and text window.
TEST_F(ConversionRun, TextPastTheCellLimitIsRefusedBeforeTheStoreIsCleared)
{
    // Leaves a result in the store, to be compared after the refusal. The cell of 1 x 1 set next
    // makes tiles of 2 x 2, so 8193 pixels a side need 4097 tiles, and 4097 * 4097 is just over
    // the limit.
    Run(FilledImage(27, 26, Qt::black));
    const TRows previous = List.Data.Rows;
    List.CellWidth = 1;
    List.CellHeight = 1;
    // Refused before a pixel is read, so the pixels need not be set.
    Picture.Image = QImage(8193, 8193, QImage::Format_RGB32);
    try {
        List.Convert();
        ADD_FAILURE() << "no error";
    } catch (const TError &e) {
        EXPECT_EQ(e.Message(), "The text art would be 4097 x 4097 characters; Skribly makes at most 16777216 "
                               "characters (4096 x 4096)");
    }
    EXPECT_EQ(List.Data.Rows, previous);

    // The same tiny cell is fine when the total is small: 4096 columns by 4 rows are 16384
    // characters.
    Picture.Image = FilledImage(8192, 8, Qt::black);
    List.Convert();
    EXPECT_EQ(List.Data.Rows.front().size(), 4096u);
}
