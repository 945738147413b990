/*
 * Drives a TRichTextEdit the way a user does, with mouse, wheel and keys, and judges it by its
 * selection, clipboard, scroll bars and painted pixels. Text is written straight into the
 * document, and the view is then brought up to date with Refresh, a repaint or a grab. PointAt
 * turns text positions into points of the viewport, so the mouse and pixel tests need no fixed
 * character sizes. The widget is new for each test, but the clipboard is shared by the whole
 * process, so tests that read it put their own content there first.
 */
#include "rich_fill.h"
#include "rich_text_edit.h"

#include "error.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPrinter>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

class RichTextEditTest : public ::testing::Test {
protected:
    TRichTextEdit edit;

    // The size is fixed so that the long texts below are sure to need scroll bars. Events and
    // grabs need a window that is really on screen; if it does not appear in time, the fatal
    // assertion keeps the test's body from running.
    void SetUp() override
    {
        edit.resize(400, 300);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }

    // Fill writes at the end of the document, so a second call adds to the first one's text: "a"
    // and then "bcd" make one line of four characters.
    void Show(const QString &text, TColor color = 0)
    {
        Fill(edit.Document(), text, color);
        edit.Refresh();
    }

    // The point is at the left edge of the column and halfway down the line, rounded to whole
    // pixels. The column after the last character gives that character's right edge.
    QPoint At(int line, int column) const { return edit.PointAt(TTextPos{line, column}).toPoint(); }

    // The events go to the viewport, since that is the widget whose coordinates PointAt uses; sent
    // to the edit itself they could be off by its frame.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(edit.viewport(), to);
        QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, to);
    }
};

TEST_F(RichTextEditTest, CopyPutsTextHtmlAndRtfOnTheClipboard)
{
    Show(QStringLiteral("ab\ncd"), MakeColor(255, 0, 0));
    edit.SelectAll();
    edit.CopySelection();

    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QStringLiteral("ab\ncd"));
    EXPECT_TRUE(mime->html().contains(QStringLiteral("color:#FF0000"))) << mime->html().toStdString();
    EXPECT_TRUE(mime->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
    // The same RTF is offered under two type names, because programs differ in which one they ask
    // for.
    EXPECT_EQ(mime->data(QStringLiteral("application/rtf")), mime->data(QStringLiteral("text/rtf")));
}

TEST_F(RichTextEditTest, TerminalCopyHoldsTheSelectionWithItsColoursAsEscapes)
{
    Show(QStringLiteral("ab\ncd\n"), MakeColor(255, 0, 0));
    edit.SelectAll();
    edit.CopySelectionAsTerminalText(TAnsiColors::TrueColor);
    // Each line sets its colour anew and resets it before its break, so any line can be pasted by
    // itself. The empty last line adds nothing.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("\x1b[38;2;255;0;0mab\x1b[0m\n\x1b[38;2;255;0;0mcd\x1b[0m\n"));

    // The selection is "b", a break and "c", without the second line's break. The copy still ends
    // in one, and the resets are written even when no colours are asked for.
    edit.Document().SetSelection(TTextPos{0, 1}, TTextPos{1, 1});
    edit.CopySelectionAsTerminalText(TAnsiColors::None);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b\x1b[0m\nc\x1b[0m\n"));
}

// The wheel with Ctrl held and the zoom commands change the size the text is shown at, and that
// alone: the document, its font, what is copied and streamed out stay as they were.
TEST_F(RichTextEditTest, ZoomChangesOnlyHowLargeTheTextIsShown)
{
    Show(QStringLiteral("zoom me\nplease"), MakeColor(0, 128, 0));
    const TFontDesc font = edit.DefaultFont();
    const QByteArray rtf = edit.Document().StreamOutRtf();
    const int lineHeight = edit.LineHeight();
    const double width = edit.ContentWidth();
    // Sends the event at once rather than queueing it, so the zoom can be read right after. Qt
    // counts wheel turns in eighths of a degree, 120 being one notch of an ordinary mouse; the
    // pixel delta is left empty, as such a mouse does.
    const auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(20, 20);
        QWheelEvent event(at, edit.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit.viewport(), &event);
    };

    wheel(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(edit.Zoom(), 1.1);
    // Two notches in a single event must count as two steps.
    wheel(240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(edit.Zoom(), 1.5);
    EXPECT_GT(edit.LineHeight(), lineHeight);
    // The width may be off by a tenth of the original, because glyph widths need not grow exactly
    // with the font's size.
    EXPECT_NEAR(edit.ContentWidth(), width * 1.5, width * 0.1);
    wheel(60, Qt::ControlModifier); // half a notch of a touchpad's steps
    EXPECT_DOUBLE_EQ(edit.Zoom(), 1.5);
    wheel(-120, {}); // without Ctrl the wheel scrolls
    EXPECT_DOUBLE_EQ(edit.Zoom(), 1.5);

    EXPECT_EQ(edit.DefaultFont(), font);
    EXPECT_EQ(edit.Document().StreamOutRtf(), rtf);
    edit.SelectAll();
    EXPECT_EQ(edit.SelectedText(), QStringLiteral("zoom me\nplease"));

    // Twenty steps are more than the range holds, so the zoom must stop at its ends, 0.25 and 4,
    // instead of running on.
    for (int i = 0; i < 20; ++i)
        edit.ZoomOut();
    EXPECT_DOUBLE_EQ(edit.Zoom(), 0.25);
    EXPECT_LT(edit.LineHeight(), lineHeight);
    for (int i = 0; i < 20; ++i)
        edit.ZoomIn();
    EXPECT_DOUBLE_EQ(edit.Zoom(), 4);
    // Back at 1, height and width must be exactly what they were: going through the other sizes
    // may leave no rounding behind.
    edit.SetZoom(1);
    EXPECT_EQ(edit.LineHeight(), lineHeight);
    EXPECT_DOUBLE_EQ(edit.ContentWidth(), width);
}

TEST_F(RichTextEditTest, CopyWithoutSelectionLeavesTheClipboardAlone)
{
    Show(QStringLiteral("ab"));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    edit.CopySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(RichTextEditTest, MouseSelectsByDragShiftClickAndDoubleClick)
{
    Show(QStringLiteral("hello world\nsecond line"));

    Drag(At(0, 6), At(1, 3));
    EXPECT_EQ(edit.SelectedText(), QStringLiteral("world\nsec"));

    // A click with Shift keeps the anchor of the drag, at the w, and moves just the other end,
    // from column 3 to column 6.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ShiftModifier, At(1, 6));
    EXPECT_EQ(edit.SelectedText(), QStringLiteral("world\nsecond"));

    // One pixel to the right puts the point inside the n rather than on the edge it shares with
    // the i. The double click takes the whole word around it.
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, At(1, 9) + QPoint(1, 0));
    EXPECT_EQ(edit.SelectedText(), QStringLiteral("line"));
}

TEST_F(RichTextEditTest, DragPastTheBottomScrollsAndSelectsOnward)
{
    // 300 breaks make 301 empty lines, far more than the view holds.
    Show(QString(300, QLatin1Char('\n')));
    edit.verticalScrollBar()->setValue(0);
    const QPoint below(10, edit.viewport()->height() + 20);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, At(0, 0));
    QTest::mouseMove(edit.viewport(), below);
    // Taken after the single mouse move. No further event is sent while waiting, so any later
    // progress must come from the widget's own timing.
    const int firstLine = edit.Document().Cursor().Line;
    // The mouse held still outside the view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.verticalScrollBar()->value() > 2; }, 5000));
    EXPECT_GT(edit.Document().Cursor().Line, firstLine);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, below);

    // Once the button is up the scrolling has to end; the wait gives a timer left running the time
    // to show itself.
    const int stoppedAt = edit.verticalScrollBar()->value();
    QTest::qWait(150);
    EXPECT_EQ(edit.verticalScrollBar()->value(), stoppedAt);
}

TEST_F(RichTextEditTest, DisabledControlTakesNoMouseOrKeyboardInput)
{
    Show(QStringLiteral("hello world\nsecond line"));
    edit.setEnabled(false);

    Drag(At(0, 0), At(1, 4));
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, At(0, 1));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    // None of the drag, the double click or Ctrl+A may have selected anything.
    EXPECT_EQ(edit.SelectionLength(), 0);

    // The same drag on the enabled control is the counterpart: it shows that the points do hit
    // text, so the zero above comes from disabling. It selects "hello world", the break and
    // "seco", 11 + 1 + 4 = 16 characters.
    edit.setEnabled(true);
    Drag(At(0, 0), At(1, 4));
    EXPECT_EQ(edit.SelectionLength(), 16);
}

TEST_F(RichTextEditTest, ScrollRangeReachesTheEndOfTheLongestLineAndTheLastLine)
{
    Show(QString(3000, QLatin1Char('x')) + QStringLiteral("\nshort\n") + QString(200, QLatin1Char('\n')));
    QScrollBar *hbar = edit.horizontalScrollBar();
    QScrollBar *vbar = edit.verticalScrollBar();
    ASSERT_GT(hbar->maximum(), 0);
    ASSERT_GT(vbar->maximum(), 0);

    hbar->setValue(hbar->maximum());
    vbar->setValue(0);
    // Column 3000 lies just after the last character, so its x is the right edge of the text.
    // Scrolled fully right, that edge must be inside the view.
    const double lastCharRight = edit.PointAt(TTextPos{0, 3000}).x();
    EXPECT_GT(lastCharRight, 0);
    EXPECT_LE(lastCharRight, edit.viewport()->width());

    vbar->setValue(vbar->maximum());
    EXPECT_LE(edit.PointAt(TTextPos{202, 0}).y(), edit.viewport()->height());
}

TEST_F(RichTextEditTest, ImmediateRepaintBringsTheScrollBarsUpToDate)
{
    // Refresh is left out on purpose of this case: the repaint alone has to measure the new text
    // and set the scroll range.
    Fill(edit.Document(), QString(3000, QLatin1Char('x')));
    edit.repaint();
    EXPECT_GT(edit.horizontalScrollBar()->maximum(), 0);
}

TEST_F(RichTextEditTest, GrowingTextKeepsTheLongestLineWidth)
{
    Show(QStringLiteral("a"));
    const double oneChar = edit.ContentWidth();
    ASSERT_GT(oneChar, 0);
    Show(QStringLiteral("bcd\nef\n"));
    // The longest line grew from "a" to "abcd" across two calls, and the shorter "ef" after it
    // must not lower the width.
    EXPECT_DOUBLE_EQ(edit.ContentWidth(), 4 * oneChar);
    edit.Document().Empty();
    Show(QStringLiteral("gh"));
    // Emptying has to forget the old longest line, or the width would stay at four characters.
    EXPECT_DOUBLE_EQ(edit.ContentWidth(), 2 * oneChar);
}

TEST_F(RichTextEditTest, ProportionalFontMeasuresEachCharacter)
{
    TFontDesc font;
    font.Name = QStringLiteral("Liberation Sans");
    font.Size = 12;
    edit.SetDefaultFont(font);
    Show(QStringLiteral("iiii\nWWWW"));
    const double narrow = edit.PointAt(TTextPos{0, 4}).x();
    const double wide = edit.PointAt(TTextPos{1, 4}).x();
    EXPECT_GT(wide, narrow * 1.5);
    // The x of column 0 is the margin left of the text. Added to the content's width, it must give
    // the right edge of the longest line.
    EXPECT_NEAR(edit.ContentWidth() + edit.PointAt(TTextPos{1, 0}).x(), wide, 0.01);

    Drag(At(1, 1), At(1, 3));
    EXPECT_EQ(edit.SelectedText(), QStringLiteral("WW"));
}

TEST_F(RichTextEditTest, ArrowAndPageKeysScroll)
{
    Show(QString(300, QLatin1Char('\n')));
    edit.verticalScrollBar()->setValue(0);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Down);
    // The vertical bar counts in lines, not pixels, so one press of Down moves it by 1.
    EXPECT_EQ(edit.verticalScrollBar()->value(), 1);
    QTest::keyClick(&edit, Qt::Key_PageDown);
    EXPECT_EQ(edit.verticalScrollBar()->value(), 1 + edit.verticalScrollBar()->pageStep());
    QTest::keyClick(&edit, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(edit.verticalScrollBar()->value(), 0);
}

// Counts the pixels of a part of the view that are close to one colour.
int PixelsNear(const QImage &image, QRect area, QColor color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds up the differences of the three channels and counts the pixel if they come to
            // less than 40, which leaves out most of the blended pixels at a letter's edges.
            count += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue()) < 40;
        }
    return count;
}

TEST_F(RichTextEditTest, PaintsBackgroundCharacterColoursAndSelection)
{
    TFontDesc font;
    font.Name = QStringLiteral("Courier New");
    font.Size = 24;
    edit.SetDefaultFont(font);
    edit.SetBackgroundColor(MakeColor(0, 0, 255));
    // Large bold letters have strokes thick enough to hold pixels of the pure colour.
    Fill(edit.Document(), QStringLiteral("MM"), MakeColor(255, 0, 0), true);
    Fill(edit.Document(), QStringLiteral("MM"), MakeColor(0, 255, 0), true);
    edit.Refresh();
    edit.Document().SetSelection(TTextPos{0, 3}, TTextPos{0, 4});

    const QImage image = edit.viewport()->grab().toImage();
    // PointAt gives the middle of the line, so half a line height is taken off above and added
    // below. The one pixel less at the right and bottom keeps the neighbouring cell out, since
    // both ends of a QRect's range are counted.
    const auto cell = [&](int column) {
        const QPointF left = edit.PointAt(TTextPos{0, column});
        const QPointF right = edit.PointAt(TTextPos{0, column + 1});
        return QRect(left.toPoint() - QPoint(0, edit.LineHeight() / 2), right.toPoint() + QPoint(-1, edit.LineHeight() / 2 - 1));
    };
    const QColor highlight = edit.palette().color(QPalette::Highlight);
    // The area has 50 by 50 = 2500 pixels, so nearly all of it must be background.
    EXPECT_GT(PixelsNear(image, QRect(0, 200, 50, 50), QColor(0, 0, 255)), 2000) << "background below the text";
    EXPECT_GT(PixelsNear(image, cell(0), QColor(255, 0, 0)), 20);
    EXPECT_GT(PixelsNear(image, cell(2), QColor(0, 255, 0)), 20);
    // No red may reach into a green cell, nor the highlight into the cell before the selected one.
    EXPECT_EQ(PixelsNear(image, cell(2), QColor(255, 0, 0)), 0);
    EXPECT_GT(PixelsNear(image, cell(3), highlight), 50) << "the selected character";
    EXPECT_EQ(PixelsNear(image, cell(2), highlight), 0);
}

// A mosaic is drawn as its shape in its cell, as terminals draw it, even where the font lacks it:
// here an octant (U+1CD00) of the left half of the cell's second quarter.
TEST_F(RichTextEditTest, PaintsAMosaicAsItsShape)
{
    TFontDesc font;
    font.Name = QStringLiteral("Liberation Mono");
    font.Size = 24;
    // The test means something just as long as the font lacks the character; with a glyph for it,
    // the right picture could come from the font.
    ASSERT_FALSE(QRawFont::fromFont(font.ToQFont()).supportsCharacter(0x1CD00u));
    edit.SetDefaultFont(font);
    edit.SetBackgroundColor(MakeColor(255, 255, 255));
    Fill(edit.Document(), QString::fromUcs4(U" \U0001CD00 "), MakeColor(255, 0, 0));
    edit.Refresh();

    const QImage image = edit.viewport()->grab().toImage();
    const QPointF left = edit.PointAt(TTextPos{0, 1}), right = edit.PointAt(TTextPos{0, 2});
    const double width = right.x() - left.x(), top = left.y() - edit.LineHeight() / 2.0;
    // Takes fractions of the mosaic's cell, from its top left corner, and gives the pixel there.
    const auto at = [&](double x, double y) {
        return image.pixelColor(int(left.x() + x * width), int(top + y * edit.LineHeight()));
    };
    // The shape covers x from 0 to 0.5 and y from 0.25 to 0.5, so the first point is its centre
    // and the second lies near its top left corner. The three white ones are to its right, above
    // it and below it. The colours must match exactly, so the shape is filled without blending
    // there.
    EXPECT_EQ(at(0.25, 0.375), QColor(255, 0, 0));
    EXPECT_EQ(at(0.1, 0.3), QColor(255, 0, 0));
    EXPECT_EQ(at(0.75, 0.375), QColor(Qt::white));
    EXPECT_EQ(at(0.25, 0.1), QColor(Qt::white));
    EXPECT_EQ(at(0.25, 0.7), QColor(Qt::white));
}

// An underlined or struck-out mosaic has the line a letter of the font has, where the letter has
// it: in its own cell what its shape leaves blank shows the line of a blank in its place, and
// every other pixel is that of the line with blanks for the mosaics.
TEST_F(RichTextEditTest, PaintsTheLinesOfUnderlinedAndStruckOutMosaicsAsALettersLines)
{
    TFontDesc font;
    font.Name = QStringLiteral("Liberation Mono");
    font.Size = 24;
    edit.SetDefaultFont(font);
    edit.SetBackgroundColor(MakeColor(255, 255, 255));
    // Replaces the document's text and returns a picture of it. The style is set by hand because
    // Fill can set no style but bold. The selection colour is set again for each text, as Empty
    // resets it.
    const auto shown = [&](const QString &text, bool underline, bool strikeOut) {
        edit.Document().Empty();
        for (char32_t ch : text.toUcs4()) {
            edit.Document().SetSelectionStyle(TCellStyle(false, underline, false, strikeOut));
            edit.Document().SetSelectionColor(MakeColor(255, 0, 0));
            edit.Document().ReplaceSelection(ch);
        }
        edit.Refresh();
        return edit.viewport()->grab().toImage();
    };
    // Blanked is the same text with a space for each mosaic and the letters left in place, so both
    // take up the same cells.
    const struct {
        const char32_t *Text, *Blanked;
    } rows[] = {{U"\u2580", U" "}, {U"\u2801\U0001CD00", U"  "}, {U"\u2580\u2580A", U"  A"}, {U"A\u2598A", U"A A"}};
    for (const auto &row : rows)
        for (const auto &[underline, strikeOut] : {std::pair{true, false}, {false, true}, {true, true}}) {
            const QString text = QString::fromUcs4(row.Text), blanked = QString::fromUcs4(row.Blanked);
            SCOPED_TRACE(text.toStdString() + (underline ? " underlined" : "") + (strikeOut ? " struck out" : ""));
            const QImage styled = shown(text, underline, strikeOut), plain = shown(text, false, false);
            const QImage blankStyled = shown(blanked, underline, strikeOut), blankPlain = shown(blanked, false, false);
            // Makes sure the blanks really show a line; without one, the comparison below could
            // pass with no line drawn.
            ASSERT_NE(blankStyled, blankPlain);
            int wrong = 0;
            for (int y = 0; y < styled.height(); ++y)
                for (int x = 0; x < styled.width(); ++x) {
                    // A pixel belongs to the shape if the plain mosaic differs there from a blank.
                    // There the styled picture must keep the mosaic's pixel; elsewhere it must
                    // show what the styled blank shows, line or background. For an upper half
                    // block, the underline below it therefore comes from the blank.
                    const bool shape = plain.pixel(x, y) != blankPlain.pixel(x, y);
                    wrong += styled.pixel(x, y) != (shape ? plain.pixel(x, y) : blankStyled.pixel(x, y));
                }
            EXPECT_EQ(wrong, 0);
        }
}

TEST_F(RichTextEditTest, PrintingThatCannotStartIsReported)
{
    Show(QStringLiteral("text"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF cannot be opened for writing and the failure comes at
    // the start of the job.
    printer.setOutputFileName(QStringLiteral("/nonexistent-dir/out.pdf"));
    try {
        edit.Print(printer, QStringLiteral("Skribly"));
        // Reached if Print returns normally, so a failure that goes unreported fails the test.
        FAIL() << "no error";
    } catch (const TError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Printing failed"));
    }
}

} // namespace
