// Our RTF and our printout, read back by the programs people actually open them with.
#include "rich_fill.h"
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

// Each test gets a fresh edit and a temporary directory that is removed with the fixture. The edit
// is never shown, so export and printing have to work from the document alone.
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

    // Every call writes to the same out.pdf, so a printout has to be read before the next one is
    // made.
    QString PrintToPdf()
    {
        QPrinter printer(QPrinter::HighResolution);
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

TEST_F(RichReadersTest, LongTextRunsOverSeveralPagesAndWideLinesAreNotCut)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("row %1\n").arg(i, 3, 10, QLatin1Char('0'));
    // 40 groups of 4 characters make one line of 160, meant to be too wide for the page.
    QString wide;
    for (int i = 0; i < 40; ++i)
        wide += QStringLiteral("%1,").arg(i, 3, 10, QLatin1Char('0'));
    Fill(edit.Document(), text + wide);
    const QString pdf = PrintToPdf();

    const QString out = RunReader(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_GE(out.count(QLatin1Char('\f')), 3) << "a page holds far fewer than 300 lines";
    for (int i = 0; i < 300; i += 37)
        EXPECT_TRUE(out.contains(QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0')))) << i;
    // The output ends with a form feed, so the last section is empty and the one before it is the
    // last page.
    const QString lastPage = out.section(QLatin1Char('\f'), -2, -2);
    QString joined = lastPage.section(QStringLiteral("row 299"), 1);
    // Wrapping may put breaks and indents anywhere in the wide line; with all white space removed,
    // it equals the original only if no character was cut or repeated.
    joined.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_EQ(joined, wide) << out.toStdString();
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
