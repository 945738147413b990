/*
 * Saves a small list of characters as text, HTML and rich text in a temporary directory and reads
 * the files back. The fixture fills one row of three cells before each test. The text and HTML
 * files are held against what PlainText and HtmlPage make of the same rows, the rich text against
 * what the output streams.
 */
#include "char_list.h"
#include "engine_fakes.h"
#include "html_writer.h"
#include "text_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    // A file that can't be opened reads as empty, so it fails a comparison with any expected text
    // that isn't.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page carries the moment it was written; everything else must match.
QByteArray WithoutCreationLine(const QByteArray &page)
{
    QByteArrayList lines = page.split('\n');
    lines.removeIf([](const QByteArray &line) { return line.contains("<!-- Created on"); });
    return lines.join('\n');
}

class StoreFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TCharRec glyph;
        // A plain letter, one that HTML must escape, and one outside ASCII, which takes two bytes
        // in UTF-8.
        for (char32_t ch : {U'a', U'<', U'\u00e9'}) {
            glyph.Ch = ch;
            List.Data.AddCell(glyph, TCellStyle(false, false, false, false), MakeColor(10, 20, 30));
        }
        List.Data.NewRow();
    }

    QString Path(const char *name) const { return Dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir Dir;
    TCharList List;
};

} // namespace

TEST_F(StoreFiles, TextAndHtmlAreWrittenFromTheRows)
{
    List.SaveAsText(Path("art.txt"));
    EXPECT_EQ(ReadAll(Path("art.txt")), PlainText(List.Data.Rows));

    List.SaveAsHtml(QStringLiteral("My art"), MakeColor(1, 2, 3), QStringLiteral("back.png"), Path("art.html"));
    const QByteArray expected = HtmlPage(List.Data.Rows, QStringLiteral("My art"), MakeColor(1, 2, 3),
                                         QStringLiteral("back.png"), QStringLiteral("Courier New"),
                                         QDateTime::currentDateTime());
    EXPECT_EQ(WithoutCreationLine(ReadAll(Path("art.html"))), WithoutCreationLine(expected));
}

TEST_F(StoreFiles, RichTextComesFromTheOutputOrIsAnEmptyDocument)
{
    // Saved before SetOutput is called, so there is no output to take the text from.
    List.SaveAsRichText(Path("none.rtf"));
    const QByteArray empty = ReadAll(Path("none.rtf"));
    EXPECT_TRUE(empty.startsWith("{\\rtf1"));
    // Equal counts of braces mean that no group of the document is left open.
    EXPECT_EQ(empty.count('{'), empty.count('}'));

    TRecordingOutput output;
    List.SetOutput(&output);
    List.SaveAsRichText(Path("art.rtf"));
    EXPECT_EQ(ReadAll(Path("art.rtf")), output.StreamOutRtf());
}
