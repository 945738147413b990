// Our RTF and our printout, read back by the programs people actually open them with.
#include "rich_fill.h"
#include "rich_print.h"
#include "rich_text_edit.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a program to its end and returns what it printed. A program that is missing, takes over 60
// seconds or exits with an error gives a "<... failed: ...>" text instead, so the caller's
// comparison fails and its message shows the cause.
QString RunReader(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class RichReadersTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TRichTextEdit edit;

    QString Path(const QString &name) const { return dir.filePath(name); }

    QString WriteRtf()
    {
        QFile file(Path(QStringLiteral("out.rtf")));
        // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(edit.Document().StreamOutRtf());
        // Leaving the function closes the file and flushes it, so a reader started afterwards sees
        // all of it.
        return file.fileName();
    }

    QString PrintToPdf(QPageLayout::Orientation orientation = QPageLayout::Portrait)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(orientation);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path(QStringLiteral("out.pdf")));
        edit.Print(printer, QStringLiteral("Skribly"));
        return printer.outputFileName();
    }
};

TEST_F(RichReadersTest, UnrtfReadsBackTheTextAndItsColours)
{
    Fill(edit.Document(), QStringLiteral("Hello {x} \\ art\n"), MakeColor(255, 0, 0));
    Fill(edit.Document(), QStringLiteral("caf\u00E9 #&\n"), MakeColor(0, 128, 255), true);
    const QString rtf = WriteRtf();

    // unrtf's plain-text mode has no characters beyond ASCII; its HTML mode has.
    const QString text = RunReader(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtf});
    EXPECT_TRUE(text.contains(QStringLiteral("Hello {x} \\ art\ncaf? #&\n"))) << text.toStdString();

    // Lower case makes the checks independent of how unrtf writes tags and hex digits.
    const QString html = RunReader(QStringLiteral("unrtf"), {QStringLiteral("--html"), rtf}).toLower();
    EXPECT_TRUE(html.contains(QStringLiteral("caf&eacute; #&amp;"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("#ff0000"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("#0080ff"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
}

TEST_F(RichReadersTest, PrintoutHoldsTheLinesInTheJobTitledDocument)
{
    Fill(edit.Document(), QStringLiteral("first line\n  second {line}\nthird\n"), MakeColor(0, 0, 255));
    const QString pdf = PrintToPdf();

    // The layout option keeps the two leading spaces of the second line; the final dash sends the
    // text to standard output.
    const QString text = RunReader(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("first line\n  second {line}\nthird"))) << text.toStdString();
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page";
    const QString info = RunReader(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("Skribly"))) << info.toStdString();
}

TEST_F(RichReadersTest, LongTextRunsOverSeveralPagesAndAWideLinePrintsWhole)
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("row %1\n").arg(i, 3, 10, QLatin1Char('0'));
    QString wide;
    for (int i = 0; i < 40; ++i)
        wide += QStringLiteral("%1,").arg(i, 3, 10, QLatin1Char('0'));
    Fill(edit.Document(), text + wide);
    const QString pdf = PrintToPdf();

    const QString out = RunReader(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_GE(out.count(QLatin1Char('\f')), 3) << "a page holds far fewer than 500 lines";
    for (int i = 0; i < 500; i += 37)
        EXPECT_TRUE(out.contains(QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0')))) << i;
    EXPECT_TRUE(out.section(QLatin1Char('\f'), -2, -2).contains(QStringLiteral("row 499\n") + wide)) << out.toStdString();
}

// Rows of text art, each different, as wide as the columns asked for.
QString ArtRows(int columns, int rows)
{
    const QString symbols = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789#%@&");
    QString text;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            text += symbols[(row * 7 + column * (row % 5 + 1)) % symbols.size()];
        text += '\n';
    }
    return text;
}

// The lines pdftotext reads on every page. It reads at most 50,000 characters of a page, fewer than
// a page of small print holds, so each page is read in bands that overlap by more than a line.
QStringList PrintedLines(const QString &pdf, const QString &info)
{
    const int pages = QRegularExpression(QStringLiteral("Pages: *(\\d+)")).match(info).captured(1).toInt();
    EXPECT_GT(pages, 0) << info.toStdString();
    QStringList lines;
    for (int page = 1; page <= pages; ++page)
        for (int y = 0; y < 842; y += 100) {
            const QStringList band{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                   QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QString::number(y),
                                   QStringLiteral("-W"), QStringLiteral("842"), QStringLiteral("-H"), QStringLiteral("150"),
                                   QStringLiteral("-layout"), pdf, QStringLiteral("-")};
            for (const QString &line : RunReader(QStringLiteral("pdftotext"), band).split(QLatin1Char('\n')))
                lines << line.trimmed().remove(QLatin1Char('\f'));
        }
    return lines;
}

// Each row of the text prints on one line, whole, however wide the text and whichever way the
// page is turned; text that fits prints at its own size.
TEST_F(RichReadersTest, EveryRowPrintsOnOneLine)
{
    struct TCase {
        int Columns;
        int Rows;
        QPageLayout::Orientation Orientation;
        bool Fits;
    } cases[] = {
        {60, 30, QPageLayout::Portrait, true},
        {100, 40, QPageLayout::Portrait, false},
        {100, 40, QPageLayout::Landscape, true},
        {445, 215, QPageLayout::Portrait, false},
        {445, 215, QPageLayout::Landscape, false},
    };
    // The program's own font: Courier at 10 points, of which A4 holds about 95 columns.
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    double fullHeight = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Columns << " columns, " << (c.Fits ? "fitting" : "too wide")
                                        << (c.Orientation == QPageLayout::Landscape ? ", landscape" : ""));
        edit.Document().Empty();
        edit.Document().SetDefaultFont(font);
        const QString text = ArtRows(c.Columns, c.Rows);
        Fill(edit.Document(), text);
        const QString pdf = PrintToPdf(c.Orientation);
        const QString info = RunReader(QStringLiteral("pdfinfo"), {pdf});
        const QStringList printed = PrintedLines(pdf, info);
        const QStringList rows = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int row = 0; row < rows.size(); ++row)
            ASSERT_TRUE(printed.contains(rows[row])) << "row " << row << ": " << rows[row].toStdString();

        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size: *([0-9.]+) x ([0-9.]+)")).match(info);
        ASSERT_TRUE(size.hasMatch()) << info.toStdString();
        EXPECT_EQ(size.captured(1).toDouble() > size.captured(2).toDouble(), c.Orientation == QPageLayout::Landscape);
        // The font's own size where the text fits, as the first case does; smaller where it does not.
        const QString fonts = RunReader(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        const QRegularExpressionMatch word = QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\"")).match(fonts);
        ASSERT_TRUE(word.hasMatch());
        const double height = word.captured(2).toDouble() - word.captured(1).toDouble();
        if (fullHeight == 0)
            fullHeight = height;
        if (c.Fits) {
            EXPECT_NEAR(height, fullHeight, 0.01);
        } else {
            EXPECT_LT(height, fullHeight * 0.99);
        }
    }
}

// Zoom is the view's alone: a page holds as many lines of the same size whatever the window shows.
TEST_F(RichReadersTest, PrintoutIsTheSameAtEveryZoom)
{
    QString text;
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("line %1 of the text art\n").arg(i);
    Fill(edit.Document(), text);
    const auto printed = [this] {
        return RunReader(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), PrintToPdf(), QStringLiteral("-")});
    };
    const QString actualSize = printed();
    // With two pages or more, the comparison below also covers where the page breaks fall.
    ASSERT_GE(actualSize.count(QLatin1Char('\f')), 2) << actualSize.toStdString();
    edit.SetZoom(3);
    EXPECT_EQ(printed(), actualSize);
    edit.SetZoom(0.25);
    EXPECT_EQ(printed(), actualSize);
}

} // namespace

namespace {

// A line of text in red on a page of a PDF file, each character in the styles given, drawn back
// into pixels by poppler without smoothing.
QImage Printed(const QString &text, bool underline, bool strikeOut)
{
    TRichDocument doc;
    TFontDesc font;
    font.Name = QStringLiteral("Liberation Mono");
    font.Size = 24;
    doc.SetDefaultFont(font);
    for (char32_t ch : text.toUcs4()) {
        doc.SetSelectionStyle(TCellStyle(false, underline, false, strikeOut));
        doc.SetSelectionColor(MakeColor(255, 0, 0));
        doc.ReplaceSelection(ch);
    }
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    PrintRichText(doc, printer, QStringLiteral("lines"));
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-r", "150", "-aa", "no", "-aaVector", "no", "-png", "-singlefile", "-x", "0", "-y",
                                "0", "-W", "600", "-H", "200", dir.filePath("page.pdf"), dir.filePath("page")});
    EXPECT_TRUE(pdftoppm.waitForFinished(20000) && pdftoppm.exitCode() == 0);
    return QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Printed, an underlined or struck-out mosaic has the line a letter of the font has, where the
// letter has it, but for a pixel at an end that poppler's drawing of the page may round otherwise.
TEST(RichPrint, PrintsTheLinesOfUnderlinedAndStruckOutMosaicsAsALettersLines)
{
    const struct {
        const char32_t *Text, *Blanked;
    } rows[] = {{U"\u2580", U" "}, {U"\u2580\u2580A", U"  A"}};
    for (const auto &row : rows)
        for (const auto &[underline, strikeOut] : {std::pair{true, false}, {false, true}}) {
            const QString text = QString::fromUcs4(row.Text), blanked = QString::fromUcs4(row.Blanked);
            SCOPED_TRACE(text.toStdString() + (underline ? " underlined" : " struck out"));
            const QImage styled = Printed(text, underline, strikeOut), plain = Printed(text, false, false);
            const QImage blankStyled = Printed(blanked, underline, strikeOut);
            const QImage blankPlain = Printed(blanked, false, false);
            ASSERT_FALSE(styled.isNull());
            int lines = 0, wrong = 0;
            for (int y = 0; y < styled.height(); ++y)
                for (int x = 0; x < styled.width(); ++x) {
                    const bool shape = plain.pixel(x, y) != blankPlain.pixel(x, y);
                    lines += blankStyled.pixel(x, y) != blankPlain.pixel(x, y);
                    wrong += styled.pixel(x, y) != (shape ? plain.pixel(x, y) : blankStyled.pixel(x, y));
                }
            ASSERT_GT(lines, 0);
            EXPECT_LE(wrong, 2); // an end of a line
        }
}
