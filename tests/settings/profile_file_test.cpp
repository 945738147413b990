/*
 * Checks how sectioned key=value text is read, changed and written back. Most tests walk a table:
 * each row's bytes go into TProfileFile::FromBytes, and the result of ReadValue or, after a
 * WriteString, of ToBytes is compared with the row's expectation. The write table is spelled with
 * bare LF and passes through WithCrLf before the comparison, because ToBytes ends its lines with
 * CR LF. Every row builds its own file object, so rows do not affect each other.
 * ParseProfileInteger is tested by itself, without a file around it.
 */
#include "profile_file.h"
#include "settings_test_util.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct TIntegerCase {
    const char *Text;
    // No value means that the text must be refused, which keeps a refusal apart from a valid 0.
    std::optional<qint32> Expected;
};

TEST(ProfileIntegerTest, ReadsOnlyTheAcceptedForms)
{
    // Hex digits may fill all 32 bits, so 0xFFFFFFFF reads as -1, while a ninth digit, as in
    // $100000000, is refused. Decimal text goes up to 2147483647 on either side of zero:
    // -2147483648 is refused although a qint32 could hold it. Blanks may lead but not trail, and a
    // minus sign does not go with hex.
    const TIntegerCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-3", -3},
        {"   7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"0x0A", 10},
        {"0XfF", 255},
        {"0xFFFFFFFF", -1},
        {"$FF", 255},
        {"$ff", 255},
        {"$FFFFFFFF", -1},
        {"$80000000", qint32(0x80000000)},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"+", std::nullopt},
        {"white", std::nullopt},
        {"true", std::nullopt},
        {"12a", std::nullopt},
        {"7 ", std::nullopt},
        {"1.5", std::nullopt},
        {"- 5", std::nullopt},
        {"-$FF", std::nullopt},
        {"0x-1", std::nullopt},
        {"0xFG", std::nullopt},
        {"$100000000", std::nullopt},
        {"0x100000000", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt},  // a full-width digit one
    };
    for (const TIntegerCase &c : cases) {
        SCOPED_TRACE(c.Text);
        // Decoded from UTF-8, the three bytes of the full-width row become one character that
        // Unicode counts as a digit, so a parser that accepts digits by Unicode class fails here.
        EXPECT_EQ(ParseProfileInteger(QString::fromUtf8(c.Text)), c.Expected);
    }
}

struct TReadCase {
    const char *Name;
    const char *File;
    const char *Section;
    const char *Key;
    // No value stands for a key that is not found, an empty string for a key that is there with
    // nothing behind it.
    std::optional<QString> Expected;
};

TEST(ProfileFileTest, ReadsValuesByThePrivateProfileRules)
{
    // A bracket starts a section only as the first non-blank character of a line: "j= [B]" leaves
    // A open and k is found, while a tab and "[B" end A even without a closing bracket. Quotes
    // come off after the outer blanks, so blanks inside them survive, and it takes two matching
    // quotes: a lone one is both first and last character and must stay.
    const TReadCase cases[] = {
        {"plain", "[A]\nk=v\n", "A", "k", "v"},
        {"names ignore letter case", "[Main]\nUsingCharSet=3\n", "MAIN", "usingcharset", "3"},
        {"blanks around name and value", "  [ A ]  \n  k  =  v w  \n", "A", "k", "v w"},
        {"double quotes dropped", "[A]\nk=\"  v  \"\n", "A", "k", "  v  "},
        {"single quotes dropped", "[A]\nk= ' v ' \n", "A", "k", " v "},
        {"mismatched quotes kept", "[A]\nk=\"v'\n", "A", "k", "\"v'"},
        {"lone quote kept", "[A]\nk=\"\n", "A", "k", "\""},
        {"only the outer pair dropped", "[A]\nk=\"\"v\"\"\n", "A", "k", "\"v\""},
        {"value holding equals signs", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"empty value", "[A]\nk=\n", "A", "k", ""},
        {"line without equals sign", "[A]\nk\n", "A", "k", ""},
        {"first of duplicate keys", "[A]\nk=1\nk=2\n", "A", "k", "1"},
        {"first of duplicate sections", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "1"},
        {"bare LF and CR LF mixed", "[A]\r\nj=1\nk=2\r\n", "A", "k", "2"},
        {"no line end at the end", "[A]\nk=v", "A", "k", "v"},
        {"byte-order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        {"UTF-8 value", "[A]\nk=caf\xC3\xA9\n", "A", "k", u"caf\u00e9"_s},
        {"key of another section", "[A]\n[B]\nk=v\n", "A", "k", std::nullopt},
        {"bracket after blanks starts a section", "[A]\nj=x [B]\n\t[B\nk=v\n", "A", "k", std::nullopt},
        {"bracket inside a value starts none", "[A]\nj= [B]\nk=v\n", "A", "k", "v"},
        {"second bracket on a section line", "[B] [A]\nk=v\n", "A", "k", std::nullopt},
        {"key before any section", "k=v\n[A]\n", "A", "k", std::nullopt},
        {"missing section", "[B]\nk=v\n", "A", "k", std::nullopt},
        {"commented-out key", "[A]\n;k=v\n", "A", "k", std::nullopt},
        {"empty file", "", "A", "k", std::nullopt},
    };
    for (const TReadCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TProfileFile file = TProfileFile::FromBytes(c.File);
        EXPECT_EQ(file.ReadValue(c.Section, c.Key), c.Expected);
    }
}

TEST(ProfileFileTest, CutsValuesAfter1023Characters)
{
    // The cut counts code points, not UTF-16 units or bytes: 1020 + 3 makes 1023, although the
    // emoji is a surrogate pair and the kept text therefore has a QString size of 1024.
    const QString longValue = QString(1020, u'a') + u"\u00e9\U0001F600\u00e9bcdefgh"_s;
    const TProfileFile file = TProfileFile::FromBytes("[A]\nk=" + longValue.toUtf8() + "\n");
    const QString value = file.ReadString("A", "k", QString());
    EXPECT_EQ(value.toUcs4().size(), 1023);
    EXPECT_EQ(value, QString(1020, u'a') + u"\u00e9\U0001F600\u00e9"_s);

    // Values far longer than the cut, in quotes, of characters several bytes long.
    const TProfileFile longFile = TProfileFile::FromBytes("[A]\nk=\"" + QString(5000, u'\u20ac').toUtf8() + "\"\n");
    // The quotes must come off before the cut. Cut first, the value would lose its closing quote,
    // keep the opening one and have room for only 1022 euro signs.
    EXPECT_EQ(longFile.ReadString("A", "k", QString()), QString(1023, u'\u20ac'));
}

TEST(ProfileFileTest, TypedReadsFallBackToTheKeysDefault)
{
    const TProfileFile file = TProfileFile::FromBytes("[A]\nn=12\nbad=x\nyes=2\nno=0\nword=true\n");
    EXPECT_EQ(file.ReadInteger("A", "n", 5), 12);
    EXPECT_EQ(file.ReadInteger("A", "bad", 5), 5);
    EXPECT_EQ(file.ReadInteger("A", "missing", 5), 5);
    // A number other than 0 reads as true, not just 1.
    EXPECT_TRUE(file.ReadBool("A", "yes", false));
    EXPECT_FALSE(file.ReadBool("A", "no", true));
    // The word "true" is no number, so the answer follows the default; asking with both defaults
    // shows that the word itself is not understood.
    EXPECT_TRUE(file.ReadBool("A", "word", true));
    EXPECT_FALSE(file.ReadBool("A", "word", false));
    EXPECT_EQ(file.ReadString("A", "missing", "dflt"), "dflt");
}

struct TWriteCase {
    const char *Name;
    const char *Before;
    const char *Section;
    const char *Key;
    const char *Value;
    // Equal to Before where the write must be refused.
    const char *After;
};

TEST(ProfileFileTest, WritesOneKeyAndLeavesEveryOtherLine)
{
    // A changed line loses its blanks but keeps the file's spelling of the key: "  Key = old "
    // becomes "Key=new" though KEY was asked for. A new key goes right after the last key of its
    // section, ahead of blank and comment lines that may belong to the next one. Comments do not
    // count as keys, so k lands above ";k=1". A value with a line break could start keys or
    // sections of its own, so nothing is written, not even the header of a new section.
    const TWriteCase cases[] = {
        {"into an empty file", "", "A", "k", "v", "[A]\nk=v\n"},
        {"present key changes in place, spelling kept",
         "; top\n[a]\n  Key = old \nz=1\n", "A", "KEY", "new", "; top\n[a]\nKey=new\nz=1\n"},
        {"key without equals sign gets its value", "[A]\nk\nz=1\n", "A", "k", "v", "[A]\nk=v\nz=1\n"},
        {"empty value ends with the equals sign", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"value written as it stands", "[A]\n", "A", "k", "\"x\" y", "[A]\nk=\"x\" y\n"},
        {"blanks at either end in double quotes", "[A]\n", "A", "k", " .:-=+*#%@", "[A]\nk=\" .:-=+*#%@\"\n"},
        {"value with a line break not written", "[A]\nk=1\n", "A", "k", "a\n[B]\nk=2", "[A]\nk=1\n"},
        {"value with a carriage return not written", "", "A", "k", "a\rb", ""},
        {"missing key after the last key of its section",
         "[A]\nx=1\n\n; on B\n\n[B]\ny=2\n", "A", "k", "v", "[A]\nx=1\nk=v\n\n; on B\n\n[B]\ny=2\n"},
        {"missing key in an empty section", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        {"missing key in the last section", "[B]\n[A]\nx=1", "A", "k", "v", "[B]\n[A]\nx=1\nk=v\n"},
        {"missing section at the end, set off by a blank line",
         "; c\n[B]\ny=2\n", "A", "k", "v", "; c\n[B]\ny=2\n\n[A]\nk=v\n"},
        {"after a trailing blank line no second one", "[B]\n\n", "A", "k", "v", "[B]\n\n[A]\nk=v\n"},
        {"only the first of duplicate keys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
        {"commented-out key stays a comment", "[A]\n;k=1\n#k=1\n", "A", "k", "2", "[A]\nk=2\n;k=1\n#k=1\n"},
        {"lines before the first section kept", "x=1\n\n[A]\n", "A", "x", "2", "x=1\n\n[A]\nx=2\n"},
    };
    for (const TWriteCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TProfileFile file = TProfileFile::FromBytes(c.Before);
        file.WriteString(c.Section, c.Key, c.Value);
        EXPECT_EQ(file.ToBytes(), WithCrLf(c.After));
    }
}

TEST(ProfileFileTest, ValuesWithBlanksOrQuotesAtTheEndsComeBackExactly)
{
    // Reading strips outer blanks and one matching pair of quotes, so these values survive only if
    // writing adds a pair: "Hi" with its quotes, written bare, would come back without them.
    for (const QString &value : {u" .:-=+*#%@"_s, u"x "_s, u"\t"_s, u" \"q\" "_s, u"'a' "_s, u"\" "_s, u"  "_s,
                                 u"\"Hi\""_s, u"'Hi'"_s, u"\"\""_s}) {
        TProfileFile file;
        file.WriteString("A", "k", value);
        // Goes through the bytes and a second object, so that the quoting done on writing and the
        // stripping done on reading are tested against each other.
        EXPECT_EQ(TProfileFile::FromBytes(file.ToBytes()).ReadValue("A", "k"), value) << file.ToBytes().toStdString();
    }
}

TEST(ProfileFileTest, UntouchedLinesComeBackByteForByte)
{
    // A line in another encoding, a byte-order mark and bare LF line ends: only the line ends
    // change, to CR LF.
    const QByteArray before = "\xEF\xBB\xBF[Other]\nNote=caf\xE9\n\n[A]\nk=1\n";
    // The byte E9 alone is not valid UTF-8. Decoding the whole file and encoding it again would
    // replace it, so untouched lines have to be kept as bytes, while the new value is written as
    // UTF-8, C3 A9.
    TProfileFile file = TProfileFile::FromBytes(before);
    file.WriteString("A", "k", u"\u00e9"_s);
    EXPECT_EQ(file.ToBytes(), "\xEF\xBB\xBF[Other]\r\nNote=caf\xE9\r\n\r\n[A]\r\nk=\xC3\xA9\r\n");
}

} // namespace
