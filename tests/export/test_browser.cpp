// Our HTML page as a real browser shows it: the rendered text of its PRE block must be exactly the
// plain-text export, and every character must be drawn in its own colour and styles, whatever the
// browser does with tags that the page leaves open across lines or closes out of order.

#include "cells.h"
#include "html_animation.h"
#include "html_writer.h"
#include "picture_cells.h"
#include "text_writer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <random>

namespace {

const QString chromium = "/usr/bin/chromium";

// Rows whose styles and colours change often and independently, so that bold, italic, underline,
// strike-out and colour tags open and close across each other and across row ends.
TRows MixedRows(const std::u32string &alphabet)
{
    const TColor palette[] = {black, red, MakeColor(0, 128, 0), MakeColor(0x12, 0x34, 0xAB)};
    const char *flagSets[] = {"", "B", "U", "I", "S", "BU", "IS", "BUIS", "BI"};
    std::mt19937 random(20261215);
    TRows rows(8);
    // Characters that spell markup and entities must show as themselves.
    for (char32_t ch : std::u32string(U"<b>x</b> &amp; &lt;i&gt; \"q\" <!-- c --> <FONT COLOR=\"#FF0000\">"))
        rows[0].push_back(Cell(ch));
    TColor colour = black;
    const char *flags = "";
    for (int r = 1; r < 7; ++r) {
        for (int c = 0; c < 24; ++c) {
            if (random() % 3 == 0)
                colour = palette[random() % 4];
            if (random() % 3 == 0)
                flags = flagSets[random() % 9];
            rows[r].push_back(Cell(alphabet[random() % alphabet.size()], colour, flags));
        }
    }
    return rows;
}

QString CssColour(TColor c) { return QString("rgb(%1, %2, %3)").arg(RedOf(c)).arg(GreenOf(c)).arg(BlueOf(c)); }

QString Styles(const TCell &cell)
{
    QString styles;
    const std::pair<TCellStyle::TFlag, char> flags[] = {{TCellStyle::Bold, 'B'},
                                                         {TCellStyle::Underline, 'U'},
                                                         {TCellStyle::Italic, 'I'},
                                                         {TCellStyle::StrikeOut, 'S'}};
    for (const auto &[flag, letter] : flags)
        if (cell.Style.Has(flag))
            styles += letter;
    return styles;
}

// The block opens with the line break after "<PRE><TT>" and ends with the indent of its closing
// line; between them is the text file, line for line, each character in its colour and styles
// (and its background, where given).
void ExpectShows(const QJsonObject &shown, const TRows &rows, const TBackgroundRows &backgrounds = {})
{
    const QString text = QString::fromUtf8(PlainText(rows)).replace("\r\n", "\n");
    EXPECT_EQ(shown["text"].toString(), "\n" + text + "    ");

    const QJsonArray chars = shown["chars"].toArray();
    ASSERT_EQ(chars.size(), text.size() + 5);
    qsizetype i = 1;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c, ++i) {
            const TCell &cell = rows[r][c];
            const QJsonArray drawn = chars[i].toArray();
            SCOPED_TRACE(testing::Message() << "row " << r << " cell " << c);
            QString expectedChar;
            expectedChar += QString::fromUcs4(&cell.Ch, 1);
            ASSERT_EQ(drawn[0].toString(), expectedChar);
            EXPECT_EQ(drawn[1].toString(), CssColour(cell.Color()));
            EXPECT_EQ(drawn[2].toString(), Styles(cell));
            if (r < backgrounds.size() && c < backgrounds[r].size()) {
                EXPECT_EQ(drawn[3].toString(), CssColour(backgrounds[r][c]));
            }
        }
        ASSERT_EQ(chars[i++].toArray()[0].toString(), "\n");
    }
}

bool WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Opens the page next to the reader page in a fresh headless browser and returns its report.
// With a time budget, the page's timers run for that long of the browser's own clock, however
// long that takes on this machine.
QJsonObject ShowInBrowser(const QByteArray &page, QString &failure, int budgetMs = 0)
{
    QTemporaryDir dir;
    QTemporaryDir profile;
    QFile reader(SKRIBLY_EXPORT_TESTS "/read_pre.html");
    if (!reader.open(QIODevice::ReadOnly) || !WriteFile(dir.filePath("read_pre.html"), reader.readAll()) ||
        !WriteFile(dir.filePath("page.htm"), page)) {
        failure = "cannot set up the pages";
        return {};
    }
    QStringList arguments = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--user-data-dir=" + profile.path(),
                             // the reader page looks into the frame, which a file URL may do only with this
                             "--allow-file-access-from-files", "--dump-dom"};
    if (budgetMs > 0)
        arguments << QStringLiteral("--virtual-time-budget=%1").arg(budgetMs);
    QProcess browser;
    browser.start(chromium, arguments << QUrl::fromLocalFile(dir.filePath("read_pre.html")).toString());
    if (!browser.waitForFinished(120000)) {
        browser.kill();
        browser.waitForFinished();
        failure = "the browser did not finish";
        return {};
    }
    const QByteArray dom = browser.readAllStandardOutput();
    const qsizetype start = dom.indexOf("REPORT:");
    const qsizetype end = dom.indexOf(":END", start);
    if (start < 0 || end < 0) {
        failure = "no report in the browser's output:\n" + QString::fromUtf8(dom.left(2000)) +
                  QString::fromUtf8(browser.readAllStandardError().right(2000));
        return {};
    }
    const QByteArray json = QByteArray::fromPercentEncoding(dom.mid(start + 7, end - start - 7));
    return QJsonDocument::fromJson(json).object();
}

struct TBrowserCase {
    const char *name;
    std::u32string alphabet;
};

void PrintTo(const TBrowserCase &page, std::ostream *out) { *out << page.name; }

class Browser : public ::testing::TestWithParam<TBrowserCase> {};

TEST_P(Browser, ShowsThePlainTextInItsColoursAndStyles)
{
    if (!QFile::exists(chromium))
        GTEST_SKIP() << "chromium is not installed";
    const TRows rows = MixedRows(GetParam().alphabet);
    const QString title = "Tom & \"Jerry\" <3>";
    const QString background = "art&more\"<x>.png";
    const QByteArray page = HtmlPage(rows, title, MakeColor(0xF0, 0xE0, 0xD0), background, "Courier New",
                                     QDateTime::currentDateTime());

    QString failure;
    const QJsonObject shown = ShowInBrowser(page, failure);
    ASSERT_FALSE(shown.isEmpty()) << failure.toStdString();
    ASSERT_FALSE(shown.contains("error")) << shown["error"].toString().toStdString();

    ASSERT_EQ(shown["preCount"].toInt(), 1);
    EXPECT_EQ(shown["title"].toString(), title);
    EXPECT_EQ(shown["background"].toString(), background);
    EXPECT_EQ(shown["bodyColor"].toString(), CssColour(MakeColor(0xF0, 0xE0, 0xD0)));
    ExpectShows(shown, rows);
}

INSTANTIATE_TEST_SUITE_P(Pages, Browser,
                         ::testing::Values(TBrowserCase{"Ascii", U" .:-=+*#%@<&\">W"},
                                           TBrowserCase{"NonAscii", U" .<&\"\u00e9\u2591\u2592\u2593\u2588"}),
                         [](const ::testing::TestParamInfo<TBrowserCase> &param) {
                             return std::string(param.param.name);
                         });

// Coloured cells keep their backgrounds, and the last one ends with its row: the line breaks and
// the indentation of the closing lines show the page's own background, not a block of the last.
TEST(BrowserCells, BackgroundsEndWithTheLastRow)
{
    if (!QFile::exists(chromium))
        GTEST_SKIP() << "chromium is not installed";
    const TColor dark = MakeColor(0x20, 0x30, 0x40);
    const TColor sand = MakeColor(0xC8, 0xB4, 0x8C);
    const TRows rows = {{Cell(U'a'), Cell(U'b', red)}, {Cell(U'c'), Cell(U'd')}, {}};
    const TBackgroundRows backgrounds = {{sand, dark}, {dark, dark}};
    const QByteArray page = HtmlPage(rows, "Skribly", MakeColor(255, 255, 255), "", "Courier New",
                                     QDateTime::currentDateTime(), backgrounds);

    QString failure;
    const QJsonObject shown = ShowInBrowser(page, failure);
    ASSERT_FALSE(shown.isEmpty()) << failure.toStdString();
    const QJsonArray chars = shown["chars"].toArray();
    QStringList drawn; // each character and its background
    for (const QJsonValue &c : chars)
        drawn << c.toArray()[0].toString().replace("\n", "\\n") + "/" + c.toArray()[3].toString();
    const QString sandCss = CssColour(sand), darkCss = CssColour(dark);
    const QStringList expected = {"\\n/", "a/" + sandCss, "b/" + darkCss, "\\n/" + darkCss, "c/" + darkCss,
                                  "d/" + darkCss, "\\n/", "\\n/", " /", " /", " /", " /"};
    EXPECT_EQ(drawn.join(' ').toStdString(), expected.join(' ').toStdString());
}

// The SVG picture as the browser draws it: each cell's colour in the middle of the cell, where
// the text window puts it.
TEST(BrowserSvg, DrawsEachCellsColourWhereTheTextPutsIt)
{
    if (!QFile::exists(chromium))
        GTEST_SKIP() << "chromium is not installed";
    const TPicturePage page = ColourCellsPage();
    const TCellLayout cells = LayoutOf(page.Font);
    const QByteArray svg = CellPicture(TPictureFormat::Svg, page.Rows, page.Backgrounds, picturePage, page.Font);
    QTemporaryDir dir;
    QTemporaryDir profile;
    ASSERT_TRUE(WriteFile(dir.filePath("page.svg"), svg));

    const QSize size = PictureSize(page.Rows, cells);
    QProcess browser;
    browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--user-data-dir=" + profile.path(), "--hide-scrollbars",
                             "--force-device-scale-factor=1",
                             // a small window shows less than its size says
                             QString("--window-size=%1,%2").arg(size.width() + 400).arg(size.height() + 300),
                             "--screenshot=" + dir.filePath("shown.png"),
                             QUrl::fromLocalFile(dir.filePath("page.svg")).toString()});
    ASSERT_TRUE(browser.waitForFinished(120000)) << "the browser did not finish";
    const QImage shown(dir.filePath("shown.png"));
    ASSERT_FALSE(shown.isNull()) << browser.readAllStandardError().right(2000).toStdString();
    ExpectCellsWhereTheTextPutsThem(shown.copy(QRect(QPoint(0, 0), size)), page, cells, 2);
}

} // namespace

// An animation's page as the browser plays it: the first frame as the still page shows it, then
// each later frame drawn by the page's script in its colours, styles and backgrounds, a frame of
// another size drawn whole, and the playing ends after the loops asked for.
TEST(BrowserAnimation, PlaysEachFrameAsTheStillPageShowsItThenStops)
{
    if (!QFile::exists(chromium))
        GTEST_SKIP() << "chromium is not installed";
    const TRows first = MixedRows(U" .<&\"\u00e9\u2591\u2593W");
    TRows second = first;
    second[2][3] = Cell(U'<', MakeColor(0, 200, 100), "BI");
    second[5][20] = Cell(U'\u2588', red, "S");
    TBackgroundRows backgrounds(second.size());
    backgrounds[6] = TBackgroundRow(24, MakeColor(0x20, 0x30, 0x40));
    const TRows third = {{Cell(U'a'), Cell(U'&', red)}, {Cell(U'"', MakeColor(1, 2, 3), "U")}, {}};
    THtmlAnimation animation(1);
    animation.Add(first, {}, 100);
    animation.Add(second, backgrounds, 200);
    animation.Add(third, {}, 300);
    const QByteArray page = animation.Page("Skribly", MakeColor(255, 255, 255), "", "Courier New",
                                           QDateTime::currentDateTime());

    QString failure;
    const QJsonObject shown = ShowInBrowser(page, failure, 5000);
    ASSERT_FALSE(shown.isEmpty()) << failure.toStdString();
    ASSERT_FALSE(shown.contains("error")) << shown["error"].toString().toStdString();
    {
        SCOPED_TRACE("first frame");
        ExpectShows(shown, first);
    }
    const QJsonArray later = shown["later"].toArray();
    ASSERT_EQ(later.size(), 2);
    {
        SCOPED_TRACE("second frame");
        ExpectShows(later[0].toObject(), second, backgrounds);
    }
    {
        SCOPED_TRACE("third frame");
        ExpectShows(later[1].toObject(), third);
    }
}
