// The glyph-table cache on its own, with a fake measure that counts its work and fake font
// files in a temporary folder; and the files the real font system names for a table.

#include "converter_run.h"
#include "font_system.h"
#include "glyph_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <functional>

namespace {

// A table that tells its font, set and measuring apart, without a font system.
class TCountingMeasure : public TGlyphTableSource {
public:
    // All values follow from the arguments, Dpi and Generation, so the same question gives an
    // equal table until a test changes one of them. Size 10 gives a cell 5 wide and 13 high, and 6
    // wide once Generation is 1.
    TGlyphTable Table(const TFontDesc &font, const QString &chars) override
    {
        ++Calls;
        TGlyphTable table;
        table.CellWidth = font.Size / 2 + Generation;
        table.CellHeight = font.Size + 3;
        table.Dpi = Dpi;
        table.ScreenCell = QSizeF(6.25 + font.Size, 13.5);
        if (font.Name.startsWith(QLatin1String("No Such")))
            table.FontInstead = QStringLiteral("Stand-in Sans");
        // The limits start crossed, so the first character sets both. With no characters they stay
        // 1000 and -1000, and a cache has to bring back even that.
        table.MinWeight = 1000;
        table.MaxWeight = -1000;
        int i = 0;
        for (const uint ch : chars.toUcs4()) {
            TCharRec rec;
            rec.Ch = char32_t(ch);
            // The sum wraps at 256: a full stop, 46, gives 322 and is stored as 66 with colour and
            // Generation at zero.
            rec.Weight = quint8(ch * 7 + font.Color + Generation);
            rec.CenterX = i;
            rec.CenterY = -i;
            // Each part gets a different value, so parts stored in the wrong order or dropped show
            // up in a comparison.
            for (size_t part = 0; part < rec.Layout.size(); ++part)
                rec.Layout[part] = quint8(ch + part * 11);
            table.MinWeight = std::min<int>(table.MinWeight, rec.Weight);
            table.MaxWeight = std::max<int>(table.MaxWeight, rec.Weight);
            table.Chars.push_back(rec);
            ++i;
        }
        return table;
    }

    // Counts the direct calls the tests make for their expected tables as well as those made by a
    // cache.
    int Calls = 0;
    // Changed between measurings, so that a re-measured table differs from the kept one.
    int Generation = 0;
    // Equal to the resolution the caches here are made for; a table with another value is not
    // kept.
    qreal Dpi = 96;
};

// Names the same files for whatever font and characters are asked about, so a test decides what a
// table depends on by filling List.
class TFakeDependencies : public TFontDependencies {
public:
    QByteArrayList Files(const TFontDesc &, const QString &) override { return List; }
    QByteArrayList List;
};

// Compares field by field, so a failure names the field that differs. The sizes are asserted first
// because the loop indexes both lists; that assertion leaves this function only, not the test that
// called it.
void ExpectSameTable(const TGlyphTable &a, const TGlyphTable &b)
{
    EXPECT_EQ(a.CellWidth, b.CellWidth);
    EXPECT_EQ(a.CellHeight, b.CellHeight);
    EXPECT_EQ(a.MinWeight, b.MinWeight);
    EXPECT_EQ(a.MaxWeight, b.MaxWeight);
    EXPECT_EQ(a.Dpi, b.Dpi);
    EXPECT_EQ(a.ScreenCell, b.ScreenCell);
    EXPECT_EQ(a.FontInstead, b.FontInstead);
    ASSERT_EQ(a.Chars.size(), b.Chars.size());
    for (size_t i = 0; i < a.Chars.size(); ++i) {
        const TCharRec &x = a.Chars[i], &y = b.Chars[i];
        EXPECT_EQ(x.Ch, y.Ch);
        EXPECT_EQ(x.Weight, y.Weight);
        EXPECT_EQ(x.CenterX, y.CenterX);
        EXPECT_EQ(x.CenterY, y.CenterY);
        EXPECT_EQ(x.Layout, y.Layout);
        EXPECT_EQ(x.Style, y.Style);
    }
}

// Opening for writing empties an existing file and keeps it in place, so it is the same file with
// new content. The data is flushed when the file object goes out of scope.
void WriteFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Bytes with a checksum that fits them, so that the reader has to look past the checksum.
QByteArray Resealed(QByteArray bytes)
{
    // The last 32 bytes of an entry are the SHA-256 of all that comes before them. They are
    // dropped and worked out anew, so the input must already end in 32 bytes that may go.
    bytes.chop(32);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

TFontDesc Font(const QString &name = QStringLiteral("Courier New"), int size = 10)
{
    TFontDesc font;
    font.Name = name;
    font.Size = size;
    return font;
}

// The last character lies outside ASCII, so the key and the table both have to carry more than
// single bytes.
const QString kChars = QStringLiteral(" .:-=+*#%@\u2592");

// Gives each test a folder of its own, a counting measure and a cache on top of them. Dir, Measure
// and Dependencies are declared before Cache because members are built in that order and Cache is
// made from them; the reverse order on destruction removes the folder last.
class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        WriteFile(FontFile(), "a font");
        // The second path does not exist at first: a table may also depend on something being
        // absent.
        Dependencies.List = {FontFile().toLocal8Bit(), Dir.filePath("fonts").toLocal8Bit()};
    }

    QString FontFile() const { return Dir.filePath("font.ttf"); }
    QString CacheDir() const { return Dir.filePath("cache/skribly"); }

    QTemporaryDir Dir;
    TCountingMeasure Measure;
    TFakeDependencies Dependencies;
    TGlyphCache Cache{CacheDir(), 96, Measure, Dependencies};
};

// A table drawn with a stand-in for a font name the font system does not know recalls the
// stand-in's name too, for the warm run to say so as the cold one did.
TEST_F(GlyphCacheTest, WarmStartRecallsTheMeasuredTableWithoutMeasuring)
{
    int calls = 0;
    for (const TFontDesc &font : {Font(), Font(QStringLiteral("No Such Font"))}) {
        const TGlyphTable measured = Cache.Table(font, kChars);
        EXPECT_EQ(Measure.Calls, ++calls);
        EXPECT_TRUE(QFile::exists(Cache.EntryPath(font, kChars)));

        // A second cache over the same folder plays the next run of the program. It shares no
        // memory with the first, so an equal table without another call must have come from the
        // file.
        TGlyphCache nextRun(CacheDir(), 96, Measure, Dependencies);
        ExpectSameTable(nextRun.Table(font, kChars), measured);
        EXPECT_EQ(Measure.Calls, calls);
    }
}

// Each part of the description is a table of its own, kept beside the others.
TEST_F(GlyphCacheTest, EveryPartOfTheDescriptionHasItsOwnTable)
{
    // The fake measures bold, italic, underlined and struck-out text alike, so for these the
    // number of calls and files shows that the tables are separate, not their content.
    TFontDesc bold = Font(), italic = Font(), underline = Font(), strikeOut = Font(), red = Font();
    bold.Bold = true;
    italic.Italic = true;
    underline.Underline = true;
    strikeOut.StrikeOut = true;
    red.Color = 0x0000FF;
    const std::vector<std::pair<TFontDesc, QString>> keys = {
        {Font(), kChars},        {Font("Courier"), kChars}, {Font("Courier New", 12), kChars},
        {bold, kChars},          {italic, kChars},          {underline, kChars},
        {strikeOut, kChars},     {red, kChars},             {Font(), QStringLiteral(" .:")},
        {Font(), QString()},
    };
    for (const auto &[font, chars] : keys)
        Cache.Table(font, chars);
    EXPECT_EQ(Measure.Calls, int(keys.size()));
    EXPECT_EQ(QDir(CacheDir()).entryList(QDir::Files).size(), qsizetype(keys.size()));

    // Raised so that a table measured anew would differ from the kept one. The loop asks the cache
    // while it is raised, lowers it to work out the table as first measured, then raises it again
    // for the next key.
    ++Measure.Generation;
    for (const auto &[font, chars] : keys) {
        const TGlyphTable recalled = Cache.Table(font, chars);
        --Measure.Generation;
        ExpectSameTable(recalled, Measure.Table(font, chars));
        ++Measure.Generation;
    }
    // The ten calls of the first pass and ten direct ones for comparison: the cache itself added
    // none in the second pass.
    EXPECT_EQ(Measure.Calls, 2 * int(keys.size()));
}

TEST_F(GlyphCacheTest, AnyChangeToAFileTheTableDependsOnMeasuresAgain)
{
    struct TCase {
        const char *Name;
        std::function<void()> Change;
    };
    const QString font = FontFile();
    // Opened for reading and writing, which leaves the content alone, as the time can be set only
    // through an open file.
    const auto setModified = [font](const QDateTime &time) {
        QFile file(font);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    // The order matters, as each case starts from what the last one left: "put back" needs the
    // font that "removed" took away.
    const std::vector<TCase> cases = {
        {"rewritten", [&] { WriteFile(font, "another font"); }},
        {"touched", [&] { setModified(QFileInfo(font).lastModified().addSecs(10)); }},
        {"replaced with the same size and time",
         [&] {
             // The copy is written while the old file still exists, so it is a different file on
             // disk. With content, size and modification time all equal, the cache has to notice
             // the replacement by something else. The old file is removed first because
             // QFile::rename does not overwrite.
             const QDateTime time = QFileInfo(font).lastModified();
             const QByteArray content = ReadFile(font);
             WriteFile(font + ".new", content);
             QFile::remove(font);
             ASSERT_TRUE(QFile::rename(font + ".new", font));
             setModified(time);
         }},
        {"removed", [&] { QFile::remove(font); }},
        {"a missing folder that appears", [&] { ASSERT_TRUE(QDir(Dir.path()).mkdir("fonts")); }},
        {"put back", [&] { WriteFile(font, "a font"); }},
    };
    Cache.Table(Font(), kChars);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = Measure.Calls;
        // A stale table would now differ from a fresh one, so the comparison below catches a
        // change that went unnoticed.
        ++Measure.Generation;
        c.Change();
        ExpectSameTable(Cache.Table(Font(), kChars), Measure.Table(Font(), kChars));
        EXPECT_EQ(Measure.Calls, before + 2) << "measured once by the cache, once here";
        Cache.Table(Font(), kChars);
        EXPECT_EQ(Measure.Calls, before + 2) << "and kept";
    }
}

TEST_F(GlyphCacheTest, DamagedOrForeignFilesAreMeasuredAgainAndRewritten)
{
    const QString entry = Cache.EntryPath(Font(), kChars);
    Cache.Table(Font(), kChars);
    const QByteArray good = ReadFile(entry);
    // Resealed further down, so the checksum fits and the refusal has to come from the altered
    // byte itself.
    QByteArray otherVersion = good;
    otherVersion[20] = char(otherVersion[20] + 1);
    QByteArray flipped = good;
    // Inverting all the bits is sure to change the byte, whatever it was. The checksum is left as
    // it was and no longer fits.
    flipped[good.size() / 2] = char(~flipped[good.size() / 2]);
    // Makes a sound entry for another font in a folder of its own. Put under this entry's name, it
    // passes as a file, so only the description inside can show that it is foreign.
    TGlyphCache other(Dir.filePath("other"), 96, Measure, Dependencies);
    other.Table(Font("Courier", 11), kChars);

    struct TCase {
        const char *Name;
        QByteArray Bytes;
    };
    const std::vector<TCase> cases = {
        {"empty", {}},
        {"truncated", good.left(good.size() / 2)},
        {"one byte flipped", flipped},
        {"bytes added", good + "more"},
        {"another format version", Resealed(otherVersion)},
        {"the table of another font", ReadFile(other.EntryPath(Font("Courier", 11), kChars))},
        {"not a table at all", QByteArray(5000, '\xA5')},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(entry, c.Bytes);
        // Each round needs a new generation, or the table kept by the round before would equal the
        // fresh one and hide a wrong recall.
        ++Measure.Generation;
        const int before = Measure.Calls;
        ExpectSameTable(Cache.Table(Font(), kChars), Measure.Table(Font(), kChars));
        Cache.Table(Font(), kChars);
        EXPECT_EQ(Measure.Calls, before + 2) << "measured once by the cache and kept";
    }

    // A file that never ends is read no further than a table could reach.
    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_TRUE(QFile::link("/dev/zero", entry));
    const int before = Measure.Calls;
    Cache.Table(Font(), kChars);
    Cache.Table(Font(), kChars);
    // Two requests cost one measuring: the first passes over the endless file and replaces it, the
    // second is served from the replacement.
    EXPECT_EQ(Measure.Calls, before + 1);
    // The new entry takes the place of the link instead of being written through it to the device.
    EXPECT_FALSE(QFileInfo(entry).isSymLink());

    // Nor is a named pipe waited on: it is passed over at once and replaced.
    ASSERT_TRUE(QFile::remove(entry));
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
    // so a cache that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    Cache.Table(Font(), kChars);
    // Still counted from before the link: one measuring for that and one for the pipe.
    EXPECT_EQ(Measure.Calls, before + 2);
    EXPECT_TRUE(QFileInfo(entry).isFile());
}

// The reader is handed every cut of a file, each sealed with a fitting checksum: it refuses
// them all without reading past the bytes it has.
TEST_F(GlyphCacheTest, EveryShortenedFileIsRefused)
{
    Cache.Table(Font(), kChars);
    const QByteArray good = ReadFile(Cache.EntryPath(Font(), kChars));
    // The whole file has to decode first, or the refusals below would prove nothing about the
    // cuts.
    ASSERT_TRUE(DecodeGlyphCacheEntry(good));
    const qsizetype content = good.size() - 32;
    for (qsizetype size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(DecodeGlyphCacheEntry(good.left(size))) << size;
        // The 32 zero bytes only fill the place that Resealed cuts off and replaces with the
        // checksum. At size equal to content the result would be the good file again, which is
        // rightly accepted, so the sealed cuts stop one byte short of that.
        if (size < content) {
            EXPECT_FALSE(DecodeGlyphCacheEntry(Resealed(good.left(size) + QByteArray(32, 0)))) << size;
        }
    }
}

TEST_F(GlyphCacheTest, ACacheThatCannotBeWrittenStillGivesTheTable)
{
    // A plain file where the parent folder belongs makes cache/skribly impossible to create. This
    // works because the cache has not made its folder yet when the test starts.
    WriteFile(Dir.filePath("cache"), "a file where the folder would be");
    const TGlyphTable first = Cache.Table(Font(), kChars);
    ExpectSameTable(Cache.Table(Font(), kChars), first);
    // Nothing could be kept, so both requests were measured; they agree because Generation did not
    // change.
    EXPECT_EQ(Measure.Calls, 2);

    // An empty folder name, which is also what GlyphCacheDir gives when neither variable holds a
    // usable path.
    TGlyphCache noPlace(QString(), 96, Measure, Dependencies);
    ExpectSameTable(noPlace.Table(Font(), kChars), first);
    EXPECT_EQ(Measure.Calls, 3);
}

// A font system that drew at another resolution than the cache was made for gave a table that
// a later run, which cannot ask, must not take.
TEST_F(GlyphCacheTest, ATableDrawnAtAnotherResolutionIsNotKept)
{
    // The cache was made for 96, so the measured table no longer matches it; both requests are
    // measured and no entry appears.
    Measure.Dpi = 120;
    Cache.Table(Font(), kChars);
    Cache.Table(Font(), kChars);
    EXPECT_EQ(Measure.Calls, 2);
    EXPECT_FALSE(QFile::exists(Cache.EntryPath(Font(), kChars)));
}

TEST(GlyphCacheDir, FollowsXdgCacheHomeWhenItIsAnAbsolutePath)
{
    // The environment belongs to the whole test program, and the font system test below reads
    // HOME, so both values are noted before the cases overwrite them.
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    // A null pointer stands for an unset variable and "" for one that is set but empty; both fall
    // back to .cache under the home folder. A relative home gives no folder at all.
    struct TCase {
        const char *CacheHome;
        const char *Home;
        QString Dir;
    } cases[] = {
        {"/var/cache/me", "/home/me", "/var/cache/me/skribly"},
        {nullptr, "/home/me", "/home/me/.cache/skribly"},
        {"", "/home/me", "/home/me/.cache/skribly"},
        {"relative/cache", "/home/me", "/home/me/.cache/skribly"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Dir.toStdString());
        c.CacheHome ? qputenv("XDG_CACHE_HOME", c.CacheHome) : qunsetenv("XDG_CACHE_HOME");
        c.Home ? qputenv("HOME", c.Home) : qunsetenv("HOME");
        EXPECT_EQ(GlyphCacheDir(), c.Dir);
    }
    qputenv("XDG_CACHE_HOME", savedCache);
    qputenv("HOME", savedHome);
}

// The test program's own font system is running, so the converter's is asked without a start.
TEST(FontSystemFiles, AreTheFilesTheGlyphsAreDrawnFromAndTheConfiguration)
{
    char programName[] = "convert_tests";
    TFontSystem fonts(programName);
    TFontDesc font;
    font.Name = QStringLiteral("Liberation Mono");
    // The list mixes fonts with configuration paths, so the font files are picked out by their
    // endings.
    const auto fontFiles = [](const QByteArrayList &files) {
        QByteArrayList fontsOnly;
        for (const QByteArray &file : files)
            if (file.endsWith(".ttf") || file.endsWith(".otf") || file.endsWith(".pfb") || file.endsWith(".t1"))
                fontsOnly << file;
        return fontsOnly;
    };
    const QByteArrayList plain = fonts.Files(font, QStringLiteral(" .:#"));
    // The usual configuration file is expected unless the environment names another in its place.
    EXPECT_TRUE(plain.contains("/etc/fonts/fonts.conf") || !qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"));
    EXPECT_TRUE(plain.contains(qgetenv("HOME") + "/.fonts.conf")) << "a user's configuration, present or not";
    const QByteArrayList plainFonts = fontFiles(plain);
    // Asserted, since the loop below would pass without checking anything if the list were empty.
    // The test needs Liberation Mono installed: a substitute's file name would fail in that loop.
    ASSERT_FALSE(plainFonts.isEmpty());
    for (const QByteArray &file : plainFonts)
        EXPECT_TRUE(file.contains("LiberationMono")) << file.toStdString();

    // A snowman is not in the font: the one that stands in for it is recorded too.
    const QByteArrayList snowman = fontFiles(fonts.Files(font, QStringLiteral(" .\u2603")));
    EXPECT_TRUE(std::any_of(snowman.begin(), snowman.end(),
                            [](const QByteArray &file) { return !file.contains("LiberationMono"); }))
        << snowman.join(' ').toStdString();
}

} // namespace
