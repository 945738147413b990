/*
 * Checks how glyphs are measured: a character is drawn in the cell of the chosen font, and its
 * darkness becomes a weight and its ink a centre point. Adding a character measures it and widens
 * the table's lightest and heaviest bounds, while RemeasureAll works both out anew from the glyphs
 * present. The rest covers the limits: cells too small or too large to draw, sizes at the ends of
 * the int range, and characters that the font, or any installed font, lacks.
 */
#include "char_list.h"
#include "engine_fakes.h"
#include "error.h"
#include "glyph_table.h"
#include "run_messages.h"

#include <QRawFont>

#include <gtest/gtest.h>
#include <limits>

namespace {

// Black is the default because weight is darkness; a lighter colour makes the same glyphs weigh
// less.
TFontDesc Courier10(TColor color = MakeColor(0, 0, 0))
{
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    font.Color = color;
    return font;
}

const QString kDefaultSet = QStringLiteral(". ,:;=+itIYVXRBMW");

// Varies bold and italic alone, the first and third flags. Going through UCS-4 adds a character
// outside the 16-bit range as one glyph, not as two surrogates.
void AddSet(TCharList &list, const QString &chars, bool bold = false, bool italic = false)
{
    for (char32_t ch : chars.toUcs4())
        list.AddChar(ch, TCellStyle(bold, false, italic, false));
}

QImage Row(std::initializer_list<QColor> pixels)
{
    QImage image(int(pixels.size()), 1, QImage::Format_RGB32);
    int x = 0;
    for (const QColor &c : pixels)
        image.setPixelColor(x++, 0, c);
    return image;
}

const QColor B = Qt::black;
const QColor W = Qt::white;

} // namespace

// The divisor covers the whole rectangle, and pixels outside the image add no darkness. One black
// pixel in a rectangle of two gives 765 / (3 * 2) = 127, and the colour 1,2,3 gives 759 / 3 = 253.
TEST(AverageWeight, IsDarknessSumOverThreeTimesPixelCountTruncated)
{
    struct Case {
        const char *name;
        QImage image;
        QRect rect;
        int weight;
    } cases[] = {
        {"black and white", Row({B, W}), QRect(0, 0, 2, 1), 127},
        {"all white", Row({W, W, W}), QRect(0, 0, 3, 1), 0},
        {"all black", Row({B, B}), QRect(0, 0, 2, 1), 255},
        {"outside counts white", Row({B}), QRect(0, 0, 2, 1), 127},
        {"wholly outside", Row({B}), QRect(-5, -5, 3, 3), 0},
        {"grey 1,2,3", Row({QColor(1, 2, 3)}), QRect(0, 0, 1, 1), (765 - 6) / 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCharList::AverageWeight(c.image, c.rect), c.weight) << c.name;
}

// Positions are averaged with darkness as the weight: black at 1 and 2 gives 3 / 2, cut to 1. With
// no ink at all the total is zero, and the result is the origin instead of a division by zero.
TEST(WeightCentre, TruncatesTheDarknessWeightedMean)
{
    EXPECT_EQ(TCharList::WeightCentre(Row({B, W, B}), QRect(0, 0, 3, 1)), QPoint(1, 0));
    EXPECT_EQ(TCharList::WeightCentre(Row({W, B, B}), QRect(0, 0, 3, 1)), QPoint(1, 0));
    EXPECT_EQ(TCharList::WeightCentre(Row({W, W, W}), QRect(0, 0, 3, 1)), QPoint(0, 0));
}

// An offset from the rectangle would be (2, 3); the expected point is (7, 8).
TEST(WeightCentre, UsesImageCoordinatesNotOffsetsFromTheRectangle)
{
    QImage image = FilledImage(10, 10, Qt::white);
    image.setPixelColor(7, 8, Qt::black);
    EXPECT_EQ(TCharList::WeightCentre(image, QRect(5, 5, 5, 5)), QPoint(7, 8));
}

TEST(GlyphTable, CourierTenHasAnEightByThirteenCell)
{
    TCharList list;
    list.SetFont(Courier10());
    EXPECT_EQ(list.CellWidth, 8);
    EXPECT_EQ(list.CellHeight, 13);
}

TEST(GlyphTable, ASpaceWeighsNothingAndInkedGlyphsLieInsideTheCell)
{
    TCharList list;
    list.SetFont(Courier10());
    AddSet(list, QStringLiteral(" #"));
    const PCharRec space = list.GetChar(0);
    EXPECT_EQ(space->Weight, 0);
    EXPECT_EQ(space->CenterX, 0);
    EXPECT_EQ(space->CenterY, 0);
    const PCharRec hash = list.GetChar(1);
    EXPECT_GT(hash->Weight, 0);
    // The centre must lie off the outermost pixels of the cell, which a glyph drawn at the wrong
    // place would fail.
    EXPECT_GE(hash->CenterX, 1);
    EXPECT_LT(hash->CenterX, list.CellWidth - 1);
    EXPECT_GE(hash->CenterY, 1);
    EXPECT_LT(hash->CenterY, list.CellHeight - 1);
    EXPECT_EQ(hash->Match, 0);
}

TEST(GlyphTable, BoundsTrackTheMeasuredWeights)
{
    TCharList list;
    list.SetFont(Courier10());
    // These starting values lie outside the 0 to 255 a weight can take, so the first glyph
    // replaces both.
    EXPECT_EQ(list.MaxWeight, -1000) << "RemeasureAll of an empty table";
    EXPECT_EQ(list.MinWeight, 1000);

    list.AddChar(U'M', TCellStyle());
    EXPECT_EQ(list.MaxWeight, list.GetChar(0)->Weight) << "the first glyph sets both";
    EXPECT_EQ(list.MinWeight, list.GetChar(0)->Weight);

    AddSet(list, QStringLiteral(" .W"));
    EXPECT_EQ(list.MinWeight, 0);
    int heaviest = 0;
    for (const auto &rec : list.Chars)
        heaviest = std::max(heaviest, int(rec->Weight));
    EXPECT_EQ(list.MaxWeight, heaviest);
}

// Bounds that outlive their glyphs matter, because scores are stretched between them. Adding a
// character can widen them but not narrow them: '.' weighs more than 0, so the old minimum from
// the space stays until RemeasureAll.
TEST(GlyphTable, ClearCharsKeepsTheBoundsUntilTheNextRemeasure)
{
    TCharList list;
    list.SetFont(Courier10());
    AddSet(list, QStringLiteral(" W"));
    const int max = list.MaxWeight;

    list.ClearChars();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.MinWeight, 0);
    EXPECT_EQ(list.MaxWeight, max);

    list.AddChar(U'.', TCellStyle());
    EXPECT_EQ(list.MinWeight, 0) << "below the new glyph's weight";
    EXPECT_GT(list.GetChar(0)->Weight, 0);
    EXPECT_EQ(list.MaxWeight, max);

    list.RemeasureAll();
    EXPECT_EQ(list.MinWeight, list.GetChar(0)->Weight);
    EXPECT_EQ(list.MaxWeight, list.GetChar(0)->Weight);
}

// A glyph's look comes from its record's flags, so a bold or struck-out settings font must give
// the same cell and the same measurements as the plain one.
TEST(GlyphTable, TheSettingsFontStyleNeverReachesAGlyph)
{
    TCharList regular;
    regular.SetFont(Courier10());
    AddSet(regular, kDefaultSet);

    for (auto [bold, italic] : {std::pair(true, false), std::pair(false, true), std::pair(true, true)}) {
        TFontDesc styled = Courier10();
        styled.Bold = bold;
        styled.Italic = italic;
        styled.Underline = true;
        styled.StrikeOut = true;
        TCharList list;
        list.SetFont(styled);
        AddSet(list, kDefaultSet);
        ASSERT_EQ(list.CellWidth, regular.CellWidth);
        ASSERT_EQ(list.CellHeight, regular.CellHeight);
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.GetChar(i)->Weight, regular.GetChar(i)->Weight) << "bold " << bold << " italic " << italic;
            EXPECT_EQ(list.GetChar(i)->CenterX, regular.GetChar(i)->CenterX);
            EXPECT_EQ(list.GetChar(i)->CenterY, regular.GetChar(i)->CenterY);
        }
    }
}

// The same character is added twice, plain and styled, so any difference in weight comes from the
// flag.
TEST(GlyphTable, TheRecordsOwnFlagsChooseTheStyle)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddChar(U'#', TCellStyle());
    list.AddChar(U'#', TCellStyle(true, false, false, false));
    list.AddChar(U'.', TCellStyle());
    list.AddChar(U'.', TCellStyle(false, false, false, true));
    EXPECT_GT(int(list.GetChar(1)->Weight), int(list.GetChar(0)->Weight)) << "bold";
    EXPECT_GT(int(list.GetChar(3)->Weight), int(list.GetChar(2)->Weight)) << "struck out";
    EXPECT_TRUE(list.GetChar(1)->Style.IsBold());
    EXPECT_TRUE(list.GetChar(3)->Style.IsStrikeOut());
}

TEST(GlyphTable, TheFontColourSetsTheWeight)
{
    TCharList black;
    black.SetFont(Courier10());
    AddSet(black, kDefaultSet);
    TCharList red;
    red.SetFont(Courier10(MakeColor(255, 0, 0)));
    AddSet(red, kDefaultSet);
    const PCharRec w = black.GetChar(black.Count() - 1);
    const PCharRec redW = red.GetChar(red.Count() - 1);
    EXPECT_LT(redW->Weight, w->Weight);
    // A red pixel has a darkness of 765 - 255 = 510 out of 765. The tolerance of 2 allows for
    // truncation.
    EXPECT_NEAR(redW->Weight, w->Weight * 2 / 3, 2) << "a red pixel is two thirds as dark as a black one";

    TCharList white;
    white.SetFont(Courier10(MakeColor(255, 255, 255)));
    AddSet(white, kDefaultSet);
    for (const auto &rec : white.Chars)
        EXPECT_EQ(rec->Weight, 0) << QString::fromUcs4(&rec->Ch, 1).toStdString();
    // White ink on white leaves no darkness, so the bounds meet; this is the equal-bounds case
    // that scoring has to handle.
    EXPECT_EQ(white.MaxWeight, white.MinWeight);
}

TEST(GlyphTable, AFontLargerThanTheGlyphImageIsCutWithoutError)
{
    TCharList list;
    TFontDesc huge = Courier10();
    huge.Size = 150;
    list.SetFont(huge);
    ASSERT_GT(list.CellHeight, 105);
    list.AddChar(U'W', TCellStyle());
    EXPECT_GT(list.GetChar(0)->Weight, 0);
}

// The cell is checked before the record is added, so a refused character leaves the count at 2.
// RemeasureAll makes the same check, as it draws into the same cell.
TEST(GlyphTable, ACellWithoutPixelsIsAClearErrorAndAddsNothing)
{
    TCharList list;
    list.SetFont(Courier10());
    AddSet(list, QStringLiteral("ab"));
    for (auto [width, height] : {std::pair(0, 13), std::pair(8, 0), std::pair(-1, -1)}) {
        list.CellWidth = width;
        list.CellHeight = height;
        try {
            list.AddChar(U'x', TCellStyle());
            ADD_FAILURE() << "no error for " << width << "x" << height;
        } catch (const TError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(kEmptyCellError));
        }
        EXPECT_EQ(list.Count(), 2);
        EXPECT_THROW(list.RemeasureAll(), TError);
    }

    // SetFont throws here because the table still holds two glyphs to measure again. On an empty
    // table it accepts such a size, and the error comes with the first AddChar.
    TFontDesc zero = Courier10();
    zero.Size = 0;
    EXPECT_THROW(list.SetFont(zero), TError);
}

// Every 32-bit size is safe: a cell that cannot be drawn is refused with its reason, and the
// largest size that can be drawn is measured.
TEST(GlyphTable, FontSizesAtTheEndsOfTheRangeGiveAClearErrorOrAMeasuredGlyph)
{
    // Pixels are size * 96 / 72. 49151 gives 65534.67, rounded to 65535, the largest cell drawn;
    // 49152 gives 65536. The biggest int gives about 2.86 billion, which no longer fits an int; if
    // it wrapped to a negative number, the message would wrongly speak of an empty cell.
    struct Case {
        int size;
        const char *error; // nullptr: the glyph is measured
    } cases[] = {
        {std::numeric_limits<int>::min(), kEmptyCellError},
        {-1, kEmptyCellError},
        {49151, nullptr}, // 65535 pixels at 96 pixels per inch
        {49152, kHugeCellError},
        {1073741824, kHugeCellError},
        {1610612735, kHugeCellError},
        {std::numeric_limits<int>::max(), kHugeCellError},
    };
    for (const Case &c : cases) {
        TCharList list;
        TFontDesc font = Courier10();
        font.Size = c.size;
        list.SetFont(font);
        if (!c.error) {
            list.AddChar(U'W', TCellStyle());
            EXPECT_EQ(list.CellHeight, 65535);
            continue;
        }
        try {
            list.AddChar(U'W', TCellStyle());
            ADD_FAILURE() << "no error for size " << c.size;
        } catch (const TError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.error)) << c.size;
        }
        EXPECT_EQ(list.Count(), 0) << c.size;
    }
}

// Valid indexes run from 0 to Count() - 1; the index one past the end is refused, and so is a
// negative one.
TEST(GlyphTable, GetCharOutsideTheTableIsAnError)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddChar(U'a', TCellStyle());
    EXPECT_EQ(list.GetChar(0)->Ch, U'a');
    EXPECT_THROW(list.GetChar(1), TError);
    EXPECT_THROW(list.GetChar(-1), TError);
}

TEST(GlyphTable, MeasuresCharactersBeyondLatin1)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddChar(U'\u2588', TCellStyle()); // full block
    list.AddChar(U'\u00b7', TCellStyle()); // middle dot
    // The block fills far more of the cell than the dot, so the order of the weights shows that
    // real glyphs were drawn; two identical placeholder boxes would weigh the same.
    EXPECT_GT(list.GetChar(0)->Weight, list.GetChar(1)->Weight);
    EXPECT_GT(list.GetChar(1)->Weight, 0);
}

// A glyph the font lacks is drawn, and measured, from the font that stands in for it: the ink of
// braille dot 1 lies left of dot 4's and above dot 3's, where a box drawn in their place would
// put it in the same spot for all three.
TEST(GlyphTable, GlyphsTheFontLacksAreMeasuredFromTheFontStandingIn)
{
    TFontDesc font = Courier10();
    font.Name = QStringLiteral("Liberation Mono");
    // QRawFont reports the glyphs of this one font, without substitutes. If it had braille itself,
    // the test would pass without using another font.
    ASSERT_FALSE(QRawFont::fromFont(font.ToQFont()).supportsCharacter(U'\u2801')) << "the font itself has braille";
    EXPECT_EQ(CharsWithoutGlyphs(font, QStringLiteral("\u2801\u2840\u2580 a")), QString());

    TCharList list;
    list.SetFont(font);
    list.AddCharSet(QStringLiteral("\u2801\u2808\u2804\u2800"));
    const TCharRec &dot1 = *list.GetChar(0), &dot4 = *list.GetChar(1), &dot3 = *list.GetChar(2);
    EXPECT_GT(dot1.Weight, 0);
    // The three dots are the same size and so weigh the same; their centres are what tells them
    // apart.
    EXPECT_EQ(dot4.Weight, dot1.Weight);
    EXPECT_EQ(dot3.Weight, dot1.Weight);
    EXPECT_LT(dot1.CenterX, dot4.CenterX);
    EXPECT_LT(dot1.CenterY, dot3.CenterY);
    // The blank braille pattern has no ink, whereas a placeholder box would have some.
    EXPECT_EQ(list.GetChar(3)->Weight, 0);
}

// U+0378 and U+0379 are unassigned, so no font has them; a set that holds them is refused with
// a message naming them, once each.
TEST(GlyphTable, CharactersNoFontHasAreNamedAndTheTableIsRefused)
{
    const QString set = QStringLiteral(" .\u0378:\u0379\u0378");
    // The result keeps the order of first appearance and drops the repeated U+0378.
    EXPECT_EQ(CharsWithoutGlyphs(Courier10(), set), QStringLiteral("\u0378\u0379"));
    try {
        TMeasuredGlyphTables().Table(Courier10(), set);
        ADD_FAILURE() << "no error";
    } catch (const TError &e) {
        EXPECT_EQ(e.Message(), "No installed font has a glyph for U+0378, U+0379. Install a font that has them, or "
                               "leave them out of the character set.");
    }
    // Ten characters, to go past the eight that the message names before it counts the rest as "2
    // more". They lie above U+FFFF, so each takes two QChars in the string and must still be
    // reported as one code.
    QString many;
    for (char32_t ch = 0xE0080; ch < 0xE0080 + 10; ++ch) // unassigned too
        many += QString::fromUcs4(&ch, 1);
    EXPECT_EQ(MissingGlyphsMessage(many), "No installed font has a glyph for U+E0080, U+E0081, U+E0082, U+E0083, "
                                          "U+E0084, U+E0085, U+E0086, U+E0087 and 2 more. Install a font that has "
                                          "them, or leave them out of the character set.");
}
