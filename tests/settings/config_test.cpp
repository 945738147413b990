/*
 * Checks that TConfig loads, merges and saves its settings file, by writing bytes to disk, calling
 * Load or Save, and comparing the fields or the bytes that result. The fixture tests share one
 * pattern: a temporary directory holds Skribly.cfg, Config is pointed at it by SetLocation, and a
 * second TConfig often reads back what the first one saved. SetLocation has to come before Load
 * and Save, since it decides the path. Failed saves are checked twice, for the message of the
 * TError and for what is left on disk. The plain tests cover defaults, setters, history and the
 * Changed flag without touching a file.
 */
#include "config.h"
#include "error.h"
#include "settings_test_util.h"
#include "symbol_sets.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Seventeen characters, with the blank in second place. As no blank stands at either end, the set
// is saved without quotes and survives the trimming done by Load.
const QString DefaultSet = u". ,:;=+itIYVXRBMW"_s;

// A TConfig whose settings file lies in a fresh temporary directory.
class ConfigFileTest : public ::testing::Test {
protected:
    // SetLocation takes the path of the program, not of the settings file, and swaps the last part
    // for Skribly.cfg. A failed ASSERT here keeps the test body from running. No settings file
    // exists yet when a test begins.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config.SetLocation(Dir.path() + u"/skribly"_s);
    }
    QString SettingsPath() const { return Dir.path() + u"/Skribly.cfg"_s; }
    // Replaces the whole file and loads it into the same Config, so a test may call it repeatedly;
    // values from the previous content must not linger.
    void LoadFrom(const QByteArray &content)
    {
        WriteBytes(SettingsPath(), content);
        Config.Load();
    }
    // Turns the outcome of Save into text. A save that unexpectedly succeeds yields "<no error>",
    // so the comparison with the wanted message fails and shows what happened.
    QString SaveError()
    {
        try {
            Config.Save();
        } catch (const TError &e) {
            return e.Message();
        }
        return u"<no error>"_s;
    }

    // Declared before Config, so it is destroyed after it; its destructor removes the directory
    // with everything the test put there.
    QTemporaryDir Dir;
    TConfig Config;
};

TEST(ConfigTest, SetLocationPutsTheFileBesideTheProgram)
{
    // Relative program paths are resolved against the current directory, so the expected values
    // are built from it at run time.
    const QString cwd = QDir::currentPath();
    const struct {
        QString ProgramPath;
        QString Expected;
    } cases[] = {
        {u"/opt/skribly/bin/skribly"_s, u"/opt/skribly/bin/Skribly.cfg"_s},
        {u"/skribly"_s, u"/Skribly.cfg"_s},
        {u"/opt/skribly/../tools/./skribly"_s, u"/opt/tools/Skribly.cfg"_s},
        {u"/opt/skribly/"_s, u"/opt/skribly/Skribly.cfg"_s},
        {u"bin/skribly"_s, cwd + u"/bin/Skribly.cfg"_s},
        {u"skribly"_s, cwd + u"/Skribly.cfg"_s},
    };
    // The path is made absolute and its dots are folded before the last part is replaced:
    // /opt/skribly/../tools/./skribly becomes /opt/tools/skribly, then /opt/tools/Skribly.cfg. A
    // trailing slash means an empty last part, so /opt/skribly/ keeps its directory.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ProgramPath.toStdString());
        TConfig config;
        config.SetLocation(c.ProgramPath);
        EXPECT_EQ(config.FileName, c.Expected);
    }
}

// Shared by the tests for construction and for loads that find nothing usable. It uses EXPECT, so
// one run reports each field that differs. Changed must be true, because defaults count as new
// glyph settings for whoever watches the flag.
void ExpectDefaults(const TConfig &config)
{
    EXPECT_EQ(config.CharSetIndex, 0);
    EXPECT_FALSE(config.AllowColor);
    EXPECT_EQ(config.History, QStringList(5, QString()));
    EXPECT_EQ(config.HtmlTitle, u"Skribly"_s);
    EXPECT_EQ(config.HtmlBgColor, 16777215u);
    EXPECT_EQ(config.HtmlBackground, QString());
    EXPECT_TRUE(config.UseCss);
    TFontDesc font;
    font.Name = u"Courier"_s;
    font.Size = 10;
    EXPECT_EQ(config.GetFont(), font);
    EXPECT_EQ(config.Font.Color, 0u);
    EXPECT_EQ(config.GetCharSetCount(), 11);
    EXPECT_EQ(config.CharSets, QStringList(11, DefaultSet));
    EXPECT_TRUE(config.Changed);
}

// The fields are first moved away from their defaults and Changed is cleared, so a Load that
// merely returned early would be caught. Load must also not create the file it failed to find.
TEST_F(ConfigFileTest, LoadWithoutAFileGivesTheDefaults)
{
    Config.SetCharSetIndex(6);
    Config.HtmlTitle = u"Other"_s;
    Config.AddHistory(u"/a.bmp"_s);
    Config.Changed = false;
    Config.Load();
    ExpectDefaults(Config);
    EXPECT_EQ(Config.FileName, SettingsPath());
    EXPECT_FALSE(QFile::exists(SettingsPath()));
}

// A directory cannot be read as a file even by root, whereas removed permission bits would not
// stop root.
TEST_F(ConfigFileTest, LoadOfAnUnreadableFileGivesTheDefaults)
{
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    Config.SetAllowColor(true);
    Config.Load();
    ExpectDefaults(Config);
}

TEST(ConfigTest, ConstructionGivesTheDefaultsAndNoFile)
{
    const TConfig config;
    ExpectDefaults(config);
    EXPECT_EQ(config.FileName, QString());
}

// The exact content of a first save, with LF ends that the tests convert to CRLF before comparing.
// Section USER CHARSETn belongs to slot n + 5, so USER CHARSET0 is slot 5 and USER CHARSET5 is
// slot 10. The optional RENDERING and PICTURE sections are absent because their values are at the
// defaults. Another test cuts the tail of this text from the blank line before USER CHARSET0, so
// that line matters too.
const QByteArray ScratchFile = R"([MAIN]
USINGCHARSET=0
ALLOWCOLOR=0

[FILE HISTORY]
File1=
File2=
File3=
File4=
File5=

[HTML]
TITLE=Skribly
BGCOLOR=16777215
BACKGROUND=
CASCADESTYLESHEETS=1

[FONT]
NAME=Courier
SIZE=10
COLOR=0
ALLOWBOLD=0
ALLOWUNDERLINE=0
ALLOWITALIC=0
ALLOWSTRIKEOUT=0

[USER CHARSET0]
CHARS=. ,:;=+itIYVXRBMW

[USER CHARSET1]
CHARS=. ,:;=+itIYVXRBMW

[USER CHARSET2]
CHARS=. ,:;=+itIYVXRBMW

[USER CHARSET3]
CHARS=. ,:;=+itIYVXRBMW

[USER CHARSET4]
CHARS=. ,:;=+itIYVXRBMW

[USER CHARSET5]
CHARS=. ,:;=+itIYVXRBMW
)";

TEST_F(ConfigFileTest, SaveFromScratchWritesTenSectionsAndTwentyFourKeys)
{
    Config.Load();
    Config.Save();
    EXPECT_EQ(ReadBytes(SettingsPath()), WithCrLf(ScratchFile));
}

TEST_F(ConfigFileTest, SavedValuesComeBackFromLoad)
{
    TFontDesc font;
    font.Name = u"Liberation Mono"_s;
    font.Size = 14;
    font.Bold = true;
    font.Underline = true;
    font.Italic = true;
    font.StrikeOut = true;
    // With all 32 bits set, the colour reads as -1 when taken as a signed 32-bit number. That is
    // the text expected in the file below, and Load has to accept it and give the same font back.
    font.Color = 0xFFFFFFFF;
    Config.SetFont(font);
    Config.SetCharSetIndex(10);
    Config.SetAllowColor(true);
    // These two sets are the hard ones for the format: Load trims blanks around a value and strips
    // a pair of quotes, so either set would come back altered if Save wrote it as it stands.
    Config.SetCharSet(5, u"  ab  "_s);
    Config.SetCharSet(10, u"\"#@\""_s);
    Config.HtmlTitle = u"Caf\u00e9 \u2615"_s;
    Config.HtmlBgColor = 0x123456;
    Config.HtmlBackground = u"/pics/paper.png"_s;
    Config.UseCss = false;
    for (const QString &path : {u"/p/1.bmp"_s, u"/p/2.bmp"_s})
        Config.AddHistory(path);
    Config.Save();
    EXPECT_TRUE(ReadBytes(SettingsPath()).contains("\r\nTITLE=Caf\xC3\xA9 \xE2\x98\x95\r\n"));
    EXPECT_TRUE(ReadBytes(SettingsPath()).contains("\r\nCOLOR=-1\r\n"));

    TConfig loaded;
    // The settings path can stand in for the program path, since only the last part is replaced,
    // and here it is replaced by itself.
    loaded.SetLocation(Config.FileName);
    loaded.Load();
    EXPECT_EQ(loaded.GetFont(), font);
    EXPECT_EQ(loaded.CharSetIndex, 10);
    EXPECT_TRUE(loaded.AllowColor);
    EXPECT_EQ(loaded.GetCharSet(5), u"  ab  "_s); // blanks at the ends are saved in quotes
    EXPECT_EQ(loaded.GetCharSet(10), u"\"#@\""_s); // a set in quotes of its own keeps them
    EXPECT_EQ(loaded.HtmlTitle, Config.HtmlTitle);
    EXPECT_EQ(loaded.HtmlBgColor, 0x123456u);
    EXPECT_EQ(loaded.HtmlBackground, Config.HtmlBackground);
    EXPECT_FALSE(loaded.UseCss);
    EXPECT_EQ(loaded.History, Config.History);
}

// A picture name may hold a line break; written raw it would end its line and the rest would
// be read as lines of their own on the next start.
TEST_F(ConfigFileTest, AValueWithALineBreakIsNotWrittenAndTheFileKeepsItsLines)
{
    // Fills and saves all five history keys first, so each line already has an old value that a
    // skipped write would leave in place.
    for (const QString &path : {u"/p/1.bmp"_s, u"/p/2.bmp"_s, u"/p/3.bmp"_s, u"/p/4.bmp"_s, u"/p/5.bmp"_s})
        Config.AddHistory(path);
    Config.Save();
    // Read back as separate lines, this value would open a FONT section and set the font name to
    // x; the font check below would then fail.
    const QString hostile = u"/p/evil\n[FONT]\nNAME=x"_s;
    Config.AddHistory(hostile);
    EXPECT_EQ(Config.GetHistory(0), hostile);
    Config.Save();

    TConfig loaded;
    loaded.SetLocation(Config.FileName);
    loaded.Load();
    EXPECT_EQ(loaded.GetFont().Name, u"Courier"_s);
    // In memory the history is now evil, 5, 4, 3, 2. File1 is skipped and keeps its old 5.bmp,
    // while File2 to File5 receive 5, 4, 3 and 2, which is why 5.bmp appears twice.
    EXPECT_EQ(loaded.History, QStringList({u"/p/5.bmp"_s, u"/p/5.bmp"_s, u"/p/4.bmp"_s, u"/p/3.bmp"_s, u"/p/2.bmp"_s}));
    EXPECT_FALSE(ReadBytes(SettingsPath()).contains("evil"));
}

// These readers share one signature, so the table below can hold them as plain function pointers,
// and they return text so that one Expected type serves numbers, flags and strings alike.
QString IndexOf(const TConfig &c) { return QString::number(c.CharSetIndex); }
QString AllowColorOf(const TConfig &c) { return c.AllowColor ? u"true"_s : u"false"_s; }
QString UseCssOf(const TConfig &c) { return c.UseCss ? u"true"_s : u"false"_s; }
QString BgColorOf(const TConfig &c) { return QString::number(c.HtmlBgColor); }
QString TitleOf(const TConfig &c) { return c.HtmlTitle; }
QString FontNameOf(const TConfig &c) { return c.Font.Name; }
QString FontSizeOf(const TConfig &c) { return QString::number(c.Font.Size); }
QString UserSet3Of(const TConfig &c) { return c.GetCharSet(7); }
QString NewestPictureOf(const TConfig &c) { return c.GetHistory(0); }

// One row: File is the complete file content, Field picks the value to look at after the load, and
// Expected is its text.
struct TLoadCase {
    const char *File;
    QString (*Field)(const TConfig &);
    QString Expected;
};

// Section and key names match in any case, but a blank inside a section name makes it a different
// section. Numbers may be decimal or hex with 0x or $, with blanks or quotes around them. Text
// that is not wholly a number gives the default: 12pt reads as size 10, not 12. A flag is a number
// too, so ALLOWCOLOR=2 is true while ALLOWCOLOR=true falls back to false.
TEST_F(ConfigFileTest, LoadReadsEachValueOrFallsBackToItsDefault)
{
    // A slot index outside 0 to 10 falls back to 0 and is not clamped: 11 gives 0, not 10. An
    // empty TITLE is a valid title, but an empty font NAME or CHARS means the default. Blanks are
    // trimmed unless quotes enclose them. The bytes C2 A0 are a no-break space in UTF-8, which is
    // not trimmed, so that colour is no number.
    const TLoadCase cases[] = {
        {"[MAIN]\nUSINGCHARSET=7\n", IndexOf, u"7"_s},
        {"[MAIN]\nUSINGCHARSET=11\n", IndexOf, u"0"_s},
        {"[MAIN]\nUSINGCHARSET=-3\n", IndexOf, u"0"_s},
        {"[MAIN]\nUSINGCHARSET=0x0A\n", IndexOf, u"10"_s},
        {"[MAIN]\nUSINGCHARSET= 7 \n", IndexOf, u"7"_s},
        {"[main]\nUsingCharSet=7\n", IndexOf, u"7"_s},
        {"[MAIN]\nUSINGCHARSET=\"7\"\n", IndexOf, u"7"_s},
        {"[MAIN]\nALLOWCOLOR=true\n", AllowColorOf, u"false"_s},
        {"[MAIN]\nALLOWCOLOR=2\n", AllowColorOf, u"true"_s},
        {"[HTML]\nCASCADESTYLESHEETS=no\n", UseCssOf, u"true"_s},
        {"[HTML]\nCASCADESTYLESHEETS=0\n", UseCssOf, u"false"_s},
        {"[HTML]\nBGCOLOR=$FF\n", BgColorOf, u"255"_s},
        {"[HTML]\nBGCOLOR=0xff\n", BgColorOf, u"255"_s},
        {"[HTML]\nBGCOLOR=white\n", BgColorOf, u"16777215"_s},
        {"[HTML]\nBGCOLOR=0x\n", BgColorOf, u"16777215"_s},
        {"[HTML]\nBGCOLOR=255 \xC2\xA0\n", BgColorOf, u"16777215"_s},
        {"[HTML]\nTITLE=\n", TitleOf, QString()},
        {"[HTML]\nTITLE='My page'\n", TitleOf, u"My page"_s},
        {"[Html]\ntitle = \"  spaced  \" \n", TitleOf, u"  spaced  "_s},
        {"[FONT]\nNAME=\n", FontNameOf, u"Courier"_s},
        {"[FONT]\nNAME=\"Liberation Mono\"\n", FontNameOf, u"Liberation Mono"_s},
        {"[FONT]\nSIZE=12pt\n", FontSizeOf, u"10"_s},
        {"[USER CHARSET2]\nCHARS=\n", UserSet3Of, DefaultSet},
        {"[USER CHARSET2]\nCHARS=  #@*  \n", UserSet3Of, u"#@*"_s},
        {"[USER CHARSET2]\nCHARS=\"  \"\n", UserSet3Of, u"  "_s},
        {"[USER CHARSET 2]\nCHARS=#@*\n", UserSet3Of, DefaultSet},
        {"[FILE HISTORY]\nfile1=/home/me/cat & dog.bmp\n", NewestPictureOf, u"/home/me/cat & dog.bmp"_s},
    };
    for (const TLoadCase &c : cases) {
        SCOPED_TRACE(c.File);
        // The same Config serves each row, so a load must also undo the row before it. The row
        // with USER CHARSET 2 expects the default set straight after a row that put two blanks
        // into slot 7.
        LoadFrom(c.File);
        EXPECT_EQ(c.Field(Config), c.Expected);
    }
}

TEST_F(ConfigFileTest, LoadCutsA1030CharacterTitleTo1023)
{
    // The differing tail shows which end is cut: of 1030 characters the first 1023 stay, that is
    // 1000 x and 23 y.
    const QString title = QString(1000, u'x') + QString(30, u'y');
    LoadFrom("[HTML]\r\nTITLE=" + title.toUtf8() + "\r\n");
    EXPECT_EQ(Config.HtmlTitle, title.left(1023));
}

TEST_F(ConfigFileTest, SaveKeepsEverythingItDoesNotWrite)
{
    // Bare LF line ends, a comment before the first section, a foreign section with a line that
    // is not UTF-8, keys spelled in other cases and a foreign key among ours.
    LoadFrom("; settings, edited by hand\n"
             "[main]\n"
             "usingcharset = 4\n"
             "Extra=keep me\n"
             "\n"
             "; window placement, owned by another tool\n"
             "[Window]\n"
             "Left=10\n"
             "Note=caf\xE9\n"
             "\n"
             "[HTML]\n"
             "TITLE=\"My page\"\n"
             "BGCOLOR=$00FF00\n"
             "[FONT]\n"
             "NAME=Liberation Mono\n");
    EXPECT_EQ(Config.CharSetIndex, 4);
    Config.SetAllowColor(true);
    Config.AddHistory(u"/pics/cat.bmp"_s);
    Config.Save();

    // Known keys are rewritten where they stand, in the user's spelling but without blanks around
    // the equals sign or needless quotes. Missing keys go to the end of their section, before the
    // blank line that closes it, as ALLOWCOLOR does after Extra. Missing sections are appended at
    // the end in the order of a fresh file. The hex colour 00FF00 comes out as 255 * 256 = 65280.
    // Comments, foreign keys and the lone E9 byte pass through unchanged, while the line ends all
    // become CRLF.
    const QByteArray expected = "; settings, edited by hand\n"
                                "[main]\n"
                                "usingcharset=4\n"
                                "Extra=keep me\n"
                                "ALLOWCOLOR=1\n"
                                "\n"
                                "; window placement, owned by another tool\n"
                                "[Window]\n"
                                "Left=10\n"
                                "Note=caf\xE9\n"
                                "\n"
                                "[HTML]\n"
                                "TITLE=My page\n"
                                "BGCOLOR=65280\n"
                                "BACKGROUND=\n"
                                "CASCADESTYLESHEETS=1\n"
                                "[FONT]\n"
                                "NAME=Liberation Mono\n"
                                "SIZE=10\n"
                                "COLOR=0\n"
                                "ALLOWBOLD=0\n"
                                "ALLOWUNDERLINE=0\n"
                                "ALLOWITALIC=0\n"
                                "ALLOWSTRIKEOUT=0\n"
                                "\n"
                                "[FILE HISTORY]\n"
                                "File1=/pics/cat.bmp\n"
                                "File2=\n"
                                "File3=\n"
                                "File4=\n"
                                "File5=\n"
                                + ScratchFile.sliced(ScratchFile.indexOf("\n[USER CHARSET0]"));
    EXPECT_EQ(ReadBytes(SettingsPath()), WithCrLf(expected));
}

// A file written in another encoding must not be damaged by a save that changes nothing in it.
TEST_F(ConfigFileTest, SaveWritesBackWhatTheUserDidNotChangeInTheFilesOwnEncoding)
{
    // A lone E9 byte is an e with an acute accent in Latin-1 but not valid UTF-8. Decoding and
    // encoding these lines again would lose it, so Save has to keep the original bytes of values
    // that were not changed since Load.
    const QByteArray latin1 = WithCrLf("[HTML]\nTITLE=Caf\xE9\n[FONT]\nNAME=Courier\n[FILE HISTORY]\nFile1=/pics/\xE9t\xE9.bmp\n");
    LoadFrom(latin1);
    Config.Save();
    QByteArray saved = ReadBytes(SettingsPath());
    EXPECT_TRUE(saved.startsWith(WithCrLf("[HTML]\nTITLE=Caf\xE9\nBGCOLOR=16777215\n"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(WithCrLf("File1=/pics/\xE9t\xE9.bmp\n")));
    // Assigning a new title makes Save write that line afresh, now in UTF-8: the single byte E9
    // gives way to C3 A9.
    Config.HtmlTitle = u"Caf\u00e9"_s;
    Config.Save();
    EXPECT_TRUE(ReadBytes(SettingsPath()).startsWith(WithCrLf("[HTML]\nTITLE=Caf\xC3\xA9\n")));

    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        const QString text = u"[MAIN]\r\nUSINGCHARSET=3\r\n[HTML]\r\nTITLE=Caf\u00e9\r\n"_s;
        // The byte order mark is what tells Load the encoding; the loop repeats the check for both
        // byte orders.
        LoadFrom(QStringEncoder(encoding, QStringEncoder::Flag::WriteBom).encode(text));
        EXPECT_EQ(Config.CharSetIndex, 3);
        EXPECT_EQ(Config.HtmlTitle, u"Caf\u00e9"_s);
        Config.Save();
        saved = ReadBytes(SettingsPath());
        const QString back = QStringDecoder(encoding).decode(saved);
        // Only the text up to the HTML section is compared, as Save inserts ALLOWCOLOR right after
        // USINGCHARSET. The decoder drops the byte order mark, so the text starts with the section
        // name.
        EXPECT_TRUE(back.startsWith(text.first(text.indexOf(u"\r\n[HTML]"_s)))) << back.toStdString();
        EXPECT_TRUE(back.contains(u"\r\n[FONT]\r\nNAME=Courier\r\n"_s)) << back.toStdString();
        // The mark has to survive the save, FF FE for little endian and FE FF for big endian, or
        // the next Load could not recognise the encoding.
        EXPECT_EQ(saved.left(2), encoding == QStringConverter::Utf16LE ? "\xFF\xFE" : "\xFE\xFF");
    }
}

// Settings kept elsewhere and linked in: the link stays, the file it leads to gets the save.
TEST_F(ConfigFileTest, SaveThroughALinkWritesItsTargetOnlyWhenThatIsTheUsersOwnFile)
{
    // The target has its own directory and another file name, so writing beside the link cannot be
    // mistaken for writing through it.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"skribly.ini"_s);
    WriteBytes(target, WithCrLf("[MAIN]\nUSINGCHARSET=2\n"));
    ASSERT_TRUE(QFile::link(target, SettingsPath()));
    Config.Load();
    EXPECT_EQ(Config.CharSetIndex, 2);
    Config.Save();
    EXPECT_TRUE(QFileInfo(SettingsPath()).isSymLink());
    EXPECT_TRUE(ReadBytes(target).startsWith(WithCrLf("[MAIN]\nUSINGCHARSET=2\nALLOWCOLOR=0\n")));

    // Removing the path removes the link itself, not the file it leads to, so the target can be
    // linked again further down.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ASSERT_TRUE(QFile::link(u"/dev/null"_s, SettingsPath()));
    // Writing to the null device would succeed and silently lose the settings, so Save must report
    // an error for a target that is not a regular file, and must leave the link alone.
    EXPECT_EQ(SaveError(), u"Unable to write to "_s + SettingsPath());
    EXPECT_TRUE(QFileInfo(SettingsPath()).isSymLink());

    // Giving a file to another user takes root, so this part runs only then. Root could also write
    // to the file regardless of its owner, which means the refusal has to come from Save's own
    // check of the owner.
    if (geteuid() == 0) {
        ASSERT_TRUE(QFile::remove(SettingsPath()));
        ASSERT_TRUE(QFile::link(target, SettingsPath()));
        const QByteArray before = ReadBytes(target);
        ASSERT_EQ(chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        EXPECT_EQ(SaveError(), u"Unable to write to "_s + SettingsPath());
        EXPECT_EQ(ReadBytes(target), before);
    }
}

// A FIFO in place of the settings file would keep the program waiting for a writer for ever.
TEST_F(ConfigFileTest, AFifoInPlaceOfTheFileIsPassedOverAndNotReplaced)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(SettingsPath()).constData(), 0600), 0);
    // Moves one field off its default, so ExpectDefaults shows that Load reset the fields even
    // though it read nothing.
    Config.SetAllowColor(true);
    Config.Load();
    ExpectDefaults(Config);
    EXPECT_EQ(SaveError(), u"Unable to write to "_s + SettingsPath());
    struct stat status {};
    // Looks at the directory entry without opening it, as opening a FIFO could block the test.
    ASSERT_EQ(lstat(QFile::encodeName(SettingsPath()).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(ConfigFileTest, SaveOverADirectoryFailsAndLeavesItAlone)
{
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    // The file inside makes the directory non-empty and shows whether the failed save touched its
    // content.
    WriteBytes(SettingsPath() + u"/inside.txt"_s, "old");
    EXPECT_EQ(SaveError(), u"Unable to write to "_s + SettingsPath());
    EXPECT_EQ(ReadBytes(SettingsPath() + u"/inside.txt"_s), "old");
    // The settings directory must be the sole entry, so a visible helper file left behind by the
    // failed save would be noticed.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"Skribly.cfg"_s});
}

// Save does not create missing parent directories, and SetLocation accepts a path whose directory
// does not exist, so the error first appears at the save.
TEST_F(ConfigFileTest, SaveIntoAMissingDirectoryFails)
{
    Config.SetLocation(Dir.path() + u"/missing/skribly"_s);
    EXPECT_EQ(SaveError(), u"Unable to write to "_s + Dir.path() + u"/missing/Skribly.cfg"_s);
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + u"/missing"_s));
}

// A file-size limit stops root as well: the write fails part-way through the new file.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because by default SIGXFSZ ends the process;
    // once ignored, a write beyond the limit just returns an error. Only the soft limit is
    // lowered: a process without privileges may raise that again up to the hard limit, which the
    // destructor relies on.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &Old);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse, lifting the limit while the signal is still ignored. Both
    // settings belong to the whole process, so later tests would fail to write their files if they
    // were not restored.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    // Keeps the soft and the hard limit as they were, for the destructor.
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

TEST_F(ConfigFileTest, SaveThatFailsPartWayLeavesTheOldFileWhole)
{
    // With CRLF ends this is 8 + 16 + 8 = 32 bytes, which fits under the limit of 64 set below,
    // while the full file with its added sections does not.
    const QByteArray old = WithCrLf("[MAIN]\nUSINGCHARSET=3\n; mine\n");
    WriteBytes(SettingsPath(), old);
    Config.Load();
    Config.SetCharSetIndex(8);
    {
        // The block ends the limit before the checks that follow, since it affects each file the
        // process writes.
        const FileSizeLimit limit(64);
        EXPECT_EQ(SaveError(), u"Unable to write to "_s + SettingsPath());
    }
    // The old bytes can survive only if Save leaves the file untouched until the new content is
    // complete.
    EXPECT_EQ(ReadBytes(SettingsPath()), old);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"Skribly.cfg"_s});
}

// The newest entry comes first and the sixth push drops the oldest. Duplicates are neither removed
// nor moved: pushing d onto f, e, d, c, b gives d, f, e, d, c. An empty path is stored like any
// other, and reading outside 0 to 4 yields an empty string.
TEST(ConfigTest, AddHistoryPushesAndKeepsFive)
{
    TConfig config;
    for (const char *path : {"a", "b", "c", "d", "e", "f"})
        config.AddHistory(QString::fromLatin1(path));
    EXPECT_EQ(config.History, (QStringList{u"f"_s, u"e"_s, u"d"_s, u"c"_s, u"b"_s}));
    config.AddHistory(u"d"_s);
    EXPECT_EQ(config.History, (QStringList{u"d"_s, u"f"_s, u"e"_s, u"d"_s, u"c"_s}));
    config.AddHistory(QString());
    EXPECT_EQ(config.History, (QStringList{QString(), u"d"_s, u"f"_s, u"e"_s, u"d"_s}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(config.GetHistory(i), config.History[i]);
    for (int index : {5, -1, 99})
        EXPECT_EQ(config.GetHistory(index), QString()) << index;
}

TEST(ConfigTest, CharSetSlotsHaveNamesAndOnlyUserSlotsChange)
{
    TConfig config;
    const QStringList names{u"Default"_s, u"Preset 1"_s, u"Preset 2"_s, u"Preset 3"_s,
                            u"Preset 4"_s, u"User 1"_s,   u"User 2"_s,   u"User 3"_s,
                            u"User 4"_s,   u"User 5"_s,   u"User 6"_s};
    // Runs two steps past both ends of the slots 0 to 10. Indexes outside them have no name and no
    // set, yet count as preset, so a caller that asks IsPresetCharSet first will not offer them
    // for editing. SetCharSet silently ignores anything but 5 to 10.
    for (int index = -2; index <= 12; ++index) {
        SCOPED_TRACE(index);
        const bool user = index >= 5 && index <= 10;
        EXPECT_EQ(config.GetCharSetName(index), index >= 0 && index <= 10 ? names[index] : QString());
        EXPECT_EQ(config.IsPresetCharSet(index), !user);
        config.SetCharSet(index, u"#"_s);
        EXPECT_EQ(config.GetCharSet(index), user ? u"#"_s : index >= 0 && index <= 10 ? DefaultSet : QString());
    }
}

// One row: Action runs on a config whose Changed flag was cleared, and SetsChanged is the flag
// expected afterwards. Action is a std::function because some of the lambdas capture a font, which
// a plain function pointer cannot hold.
struct TChangedCase {
    const char *Name;
    std::function<void(TConfig &)> Action;
    bool SetsChanged;
};

TEST_F(ConfigFileTest, ChangedIsSetOnlyByRealChangesOfTheGlyphSettings)
{
    const TFontDesc font = TConfig().GetFont();
    // Returns a copy of the default font with one edit applied, so each font row differs from the
    // current font in a single property.
    const auto fontWith = [font](const std::function<void(TFontDesc &)> &edit) {
        TFontDesc f = font;
        edit(f);
        return f;
    };
    const TChangedCase cases[] = {
        {"SetCharSet on a preset slot", [](TConfig &c) { c.SetCharSet(3, u"#"_s); }, false},
        {"SetCharSet with the slot's own text", [](TConfig &c) { c.SetCharSet(5, DefaultSet); }, false},
        {"SetCharSet with another text", [](TConfig &c) { c.SetCharSet(5, u"#"_s); }, true},
        {"SetCharSet differing in case only", [](TConfig &c) { c.SetCharSet(5, DefaultSet.toUpper()); }, true},
        {"SetCharSetIndex with the current slot", [](TConfig &c) { c.SetCharSetIndex(0); }, false},
        {"SetCharSetIndex with another slot", [](TConfig &c) { c.SetCharSetIndex(4); }, true},
        {"SetCharSetIndex outside the slots", [](TConfig &c) { c.SetCharSetIndex(11); }, false},
        {"SetAllowColor with the current value", [](TConfig &c) { c.SetAllowColor(false); }, false},
        {"SetAllowColor with another value", [](TConfig &c) { c.SetAllowColor(true); }, true},
        {"SetFont with the same font", [font](TConfig &c) { c.SetFont(font); }, false},
        {"SetFont differing in colour only",
         [=](TConfig &c) { c.SetFont(fontWith([](TFontDesc &f) { f.Color = 1; })); }, true},
        {"SetFont differing in name case only",
         [=](TConfig &c) { c.SetFont(fontWith([](TFontDesc &f) { f.Name = u"courier"_s; })); }, true},
        {"SetFont differing in size",
         [=](TConfig &c) { c.SetFont(fontWith([](TFontDesc &f) { f.Size = 11; })); }, true},
        {"SetFont differing in one style flag",
         [=](TConfig &c) { c.SetFont(fontWith([](TFontDesc &f) { f.StrikeOut = true; })); }, true},
        {"HTML settings and style-sheet flag assigned", [](TConfig &c) {
             // These are plain fields without a setter, so nothing raises the flag; they concern
             // the HTML page and not the glyphs.
             c.HtmlTitle = u"t"_s;
             c.HtmlBgColor = 0;
             c.HtmlBackground = u"b"_s;
             c.UseCss = false;
         }, false},
        {"AddHistory", [](TConfig &c) { c.AddHistory(u"/a.bmp"_s); }, false},
        {"SetLocation", [](TConfig &c) { c.SetLocation(u"/opt/skribly"_s); }, false},
        {"Save", [](TConfig &c) { c.Save(); }, false},
        {"Load of the file just saved", [](TConfig &c) { c.Save(); c.Load(); }, true},
        {"SetDefaults", [](TConfig &c) { c.SetDefaults(); }, true},
    };
    for (const TChangedCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh object for each row keeps the rows independent. It needs a location for the rows
        // that save, and Changed has to be cleared by hand because construction leaves it true.
        // Load and SetDefaults raise the flag even if the values end up the same.
        TConfig config;
        config.SetLocation(Config.FileName);
        config.Changed = false;
        c.Action(config);
        EXPECT_EQ(config.Changed, c.SetsChanged);
    }
}

TEST(ConfigTest, SettersStoreTheirValues)
{
    TConfig config;
    config.SetCharSetIndex(9);
    config.SetAllowColor(true);
    config.SetCharSet(9, u"#@"_s);
    TFontDesc font;
    font.Name = u"Liberation Mono"_s;
    font.Size = 8;
    font.Italic = true;
    font.Color = 0xFF;
    config.SetFont(font);
    EXPECT_EQ(config.CharSetIndex, 9);
    EXPECT_TRUE(config.AllowColor);
    EXPECT_EQ(config.GetCharSet(9), u"#@"_s);
    EXPECT_EQ(config.GetFont(), font);
}

} // namespace

namespace {

// The [RENDERING] section: absent it reads as the classic run, and it is written only once a
// choice differs from the classic, so the files of everyone else keep their exact bytes.
TEST_F(ConfigFileTest, RenderingSectionRoundTripsAndIsWrittenOnlyWhenChosen)
{
    // Starts without a file, so the first save shows that a default Rendering adds no section.
    Config.Load();
    EXPECT_EQ(Config.Rendering, TRenderOptions());
    Config.Save();
    EXPECT_FALSE(ReadBytes(SettingsPath()).contains("RENDERING"));

    Config.Rendering = {TMatching::Detail, TDithering::Diffusion, true};
    Config.Save();
    EXPECT_TRUE(ReadBytes(SettingsPath()).endsWith(
        WithCrLf("[RENDERING]\nMATCHING=DETAIL\nDITHERING=DIFFUSION\nCOLORCELLS=1\n")));
    // Resets the field before loading, so the values compared next must have come from the file.
    Config.Rendering = TRenderOptions();
    Config.Load();
    EXPECT_EQ(Config.Rendering, (TRenderOptions{TMatching::Detail, TDithering::Diffusion, true}));

    // Changes one of the three values; the other two have to keep their saved state through the
    // rewrite.
    Config.Rendering.Matching = TMatching::Shape;
    Config.Save();
    EXPECT_TRUE(ReadBytes(SettingsPath()).contains(WithCrLf("MATCHING=SHAPE\n")));
    Config.Rendering = TRenderOptions();
    Config.Load();
    EXPECT_EQ(Config.Rendering, (TRenderOptions{TMatching::Shape, TDithering::Diffusion, true}));

    // Back to the classic: the keys stay and say so.
    Config.Rendering = TRenderOptions();
    Config.Save();
    EXPECT_TRUE(ReadBytes(SettingsPath()).endsWith(
        WithCrLf("[RENDERING]\nMATCHING=CLASSIC\nDITHERING=NONE\nCOLORCELLS=0\n")));
    Config.Load();
    EXPECT_EQ(Config.Rendering, TRenderOptions());
}

// Each key is judged on its own: detail is accepted in lower case, while ordered and yes are not
// known values and fall back without spoiling the valid one.
TEST_F(ConfigFileTest, UnknownRenderingValuesReadAsTheClassic)
{
    WriteBytes(SettingsPath(), WithCrLf("[rendering]\nMatching=detail\nDithering=ordered\nCOLORCELLS=yes\n"));
    Config.Load();
    EXPECT_EQ(Config.Rendering, (TRenderOptions{TMatching::Detail, TDithering::None, false}));
}

} // namespace

// The symbol sets hold a blank, quotes and characters beyond ASCII; each comes back from the
// settings file exactly as it was stored.
TEST_F(ConfigFileTest, SymbolSetsInUserSlotsComeBackExactly)
{
    // Each set fills all six user slots and is saved over the file of the set before it, so a
    // value left from the previous round would show up as a mismatch.
    for (TSymbolSet set : kSymbolSets) {
        SCOPED_TRACE(SymbolSetName(set).toStdString());
        const QString chars = SymbolSetChars(set);
        for (int slot = 5; slot <= 10; ++slot)
            Config.SetCharSet(slot, chars);
        Config.Save();
        TConfig loaded;
        loaded.FileName = Config.FileName;
        loaded.Load();
        for (int slot = 5; slot <= 10; ++slot)
            EXPECT_EQ(loaded.GetCharSet(slot), chars) << slot;
    }
    // 95 is the number of printable ASCII characters from 0x20 to 0x7E, since 126 - 32 + 1 = 95.
    // The other two counts go through toUcs4 to count code points and not UTF-16 units; 256 is the
    // number of patterns that eight Braille dots can form.
    EXPECT_EQ(SymbolSetChars(TSymbolSet::Ascii).size(), 95);
    EXPECT_EQ(SymbolSetChars(TSymbolSet::Blocks).toUcs4().size(), 33);
    EXPECT_EQ(SymbolSetChars(TSymbolSet::Braille).toUcs4().size(), 256);
}

namespace {

// The [PICTURE] section: a file saved with the defaults is byte for byte what it was, and once
// a value is chosen the whole section is written and comes back.
TEST_F(ConfigFileTest, PictureSectionRoundTripsAndIsWrittenOnlyWhenChosen)
{
    const QByteArray older = WithCrLf("; kept\n[MAIN]\nUSINGCHARSET=0\nALLOWCOLOR=0\n[OTHER]\nX=1\n");
    WriteBytes(SettingsPath(), older);
    Config.Load();
    Config.Save();
    // The first save still adds the missing keys and sections, so the reference is taken after it;
    // loading and saving again must then change no byte.
    const QByteArray withoutSection = ReadBytes(SettingsPath());
    EXPECT_FALSE(withoutSection.contains("PICTURE"));
    Config.Load();
    Config.Save();
    EXPECT_EQ(ReadBytes(SettingsPath()), withoutSection);

    // All the picture values but none of the others leave their defaults, which is enough to have
    // the section written with its eight keys. Gamma appears in its short form, 1.2 here and 1 for
    // the default.
    Config.TextSize = {120, 40, false};
    Config.Adjustments = {20, -30, 1.2, true};
    Config.Live = true;
    Config.Save();
    EXPECT_TRUE(ReadBytes(SettingsPath()).endsWith(WithCrLf("[PICTURE]\nCOLUMNS=120\nROWS=40\nKEEPPROPORTIONS=0\n"
                                                            "BRIGHTNESS=20\nCONTRAST=-30\nGAMMA=1.2\nINVERT=1\nLIVE=1\n")));
    Config.Load();
    EXPECT_EQ(Config.TextSize, (TTextSize{120, 40, false}));
    EXPECT_EQ(Config.Adjustments, (TPictureAdjustments{20, -30, 1.2, true}));
    EXPECT_TRUE(Config.Live);

    // Back to the defaults: the section stays and says so.
    Config.SetDefaults();
    // A section that is already in the file is updated and not removed; otherwise the old choice
    // would return with the next Load.
    Config.Save();
    EXPECT_TRUE(ReadBytes(SettingsPath()).endsWith(WithCrLf("[PICTURE]\nCOLUMNS=0\nROWS=0\nKEEPPROPORTIONS=1\n"
                                                            "BRIGHTNESS=0\nCONTRAST=0\nGAMMA=1\nINVERT=0\nLIVE=0\n")));
}

// Values out of range are brought into it; text that is no number reads as the default.
TEST_F(ConfigFileTest, PictureValuesOutOfRangeAreClamped)
{
    WriteBytes(SettingsPath(),
               WithCrLf("[picture]\nColumns=-5\nRows=9999999\nBrightness=250\nContrast=-101\nGamma=abc\n"));
    Config.Load();
    // Columns goes from -5 up to 0 and Rows from 9999999 down to the maximum; the missing
    // KEEPPROPORTIONS reads as true. This differs from the slot index, which falls back to its
    // default when out of range.
    EXPECT_EQ(Config.TextSize, (TTextSize{0, TTextSize::kMaxCells, true}));
    EXPECT_EQ(Config.Adjustments, (TPictureAdjustments{100, -100, 1.0, false}));
    WriteBytes(SettingsPath(), WithCrLf("[PICTURE]\nGAMMA=0.01\n"));
    Config.Load();
    // 0.01 is a valid number below the minimum, so it is raised to kMinGamma, whereas abc above
    // gave the default 1.0.
    EXPECT_EQ(Config.Adjustments.Gamma, TPictureAdjustments::kMinGamma);
}

} // namespace
