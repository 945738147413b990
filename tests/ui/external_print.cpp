/*
 * Generates text from a half black, half white picture, prints it to a PDF and looks for its first
 * line in what pdftotext extracts.
 */
#include "ui_fixture.h"

#include <QProcess>

// Printing goes through the real print path into a PDF file, read back by poppler's pdftotext.
TEST_F(ProgramTest, PrintingToAPdfGivesTheGeneratedText)
{
    Start();
    Settings().SetCharSet(5, "Xo");
    Settings().SetCharSetIndex(5);
    QImage picture = Filled(200, 60, Qt::white);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    Image().SetPicture(picture);
    Mdi().mmEditGenerateText->trigger();
    ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();

    const QString pdf = Dir.filePath("print.pdf");
    // Set before the print action is triggered, because the fake dialog answers at once.
    Dialogs.AcceptPrint = true;
    Dialogs.PrintToPdf = pdf;
    Mdi().mmFilePrint->trigger();
    ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();

    QProcess pdftotext;
    // The final "-" sends the text to standard output, and -layout keeps what stands on one line
    // together.
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    const QString firstLine = Text().Document().PlainText().section('\n', 0, 0).trimmed();
    // Any text contains an empty string, so without this the comparison could pass on nothing.
    ASSERT_FALSE(firstLine.isEmpty());
    EXPECT_TRUE(printed.contains(firstLine)) << printed.toStdString();
    EXPECT_TRUE(firstLine.contains('X'));
}
