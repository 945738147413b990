// The installed documents as their readers take them: the manual page through groff, the
// completions through bash, zsh and fish.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The two streams stay apart so that a test can demand an empty error stream and still examine
// what was printed.
struct TOutput {
    QByteArray Out;
    QByteArray Err;
};

// Waits up to 60 seconds for the program to end. The arguments go as a list with no shell between,
// so a whole script after -c arrives as one word. A program that is missing or too slow fails the
// expectation, and the caller still gets whatever was collected, possibly nothing.
TOutput RunProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return {process.readAllStandardOutput(), process.readAllStandardError()};
}

// What bash offers after the words typed so far (the last one being completed).
std::string Completions(const QString &words)
{
    // The words are put in unquoted, so bash splits them itself: "skribly-convert --format a"
    // makes three words and COMP_CWORD 2, the index of the last. COMPREPLY[*] joins the offers
    // with spaces into one line.
    const QString script = QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); "
                                          "_skribly_convert; echo \"${COMPREPLY[*]}\"")
                               .arg(SKRIBLY_CONVERT_COMPLETION, words);
    return QString::fromUtf8(RunProgram("bash", {"-c", script}).Out).trimmed().toStdString();
}

} // namespace

TEST(ConvertDocs, ManualPageReadsCleanlyAndListsTheNewOptions)
{
    const TOutput page = RunProgram("groff", {"-man", "-Tutf8", "-ww", SKRIBLY_CONVERT_MAN});
    // With -ww groff reports every kind of warning on its error stream, so a single one fails the
    // test.
    EXPECT_EQ(page.Err, "");
    // Bold may come as a letter, a backspace and the letter again. The C++ escape puts a real
    // backspace in the pattern, not a word boundary, so "N", backspace, "N" becomes a plain "N".
    const QString text = QString::fromUtf8(page.Out).remove(QRegularExpression(".\b"));
    for (const char *shown : {"skribly-convert - turn pictures into text art", "--format KIND", "--colors KIND",
                              "--invert", "--fit COLSxROWS", "--rows N", "-j, --jobs N", "COLORTERM", "NO_COLOR",
                              "COLUMNS, LINES"})
        EXPECT_TRUE(text.contains(shown)) << shown;
}

TEST(ConvertDocs, BashCompletesOptionsTheirValuesAndPictures)
{
    EXPECT_EQ(Completions("skribly-convert --inv"), "--invert");
    EXPECT_EQ(Completions("skribly-convert --fo"), "--format --font");
    EXPECT_EQ(Completions("skribly-convert --format a"), "ansi apng");
    EXPECT_EQ(Completions("skribly-convert --colors 2"), "256");
    // The quoted '' gives bash an empty last word; without it --size itself would be the word
    // being completed.
    EXPECT_EQ(Completions("skribly-convert --size ''"), "") << "a number is not a file";
    EXPECT_EQ(Completions("skribly-convert " SKRIBLY_CONVERT_COMPLETION), SKRIBLY_CONVERT_COMPLETION);
}

// What fish offers after the words typed so far, without the descriptions.
std::string FishCompletions(const QString &words)
{
    // The words stand between single quotes here, so they must hold none; a trailing space starts
    // the new, empty word.
    const QString script = QStringLiteral("source '%1'; complete -C '%2'").arg(SKRIBLY_CONVERT_FISH, words);
    const TOutput output = RunProgram("fish", {"--no-config", "-c", script});
    EXPECT_EQ(output.Err, "");
    QStringList offered;
    // fish prints the offer, a tab and the description: the part before the first tab is kept, and
    // a line without a tab is kept whole.
    for (const QString &line : QString::fromUtf8(output.Out).split('\n', Qt::SkipEmptyParts))
        offered << line.section('\t', 0, 0);
    return offered.join(' ').toStdString();
}

TEST(ConvertDocs, FishCompletesOptionsAndTheirValues)
{
    EXPECT_EQ(FishCompletions("skribly-convert --inv"), "--invert");
    EXPECT_EQ(FishCompletions("skribly-convert --fo"), "--font --format");
    EXPECT_EQ(FishCompletions("skribly-convert --format a"), "ansi apng");
    EXPECT_EQ(FishCompletions("skribly-convert --colors 2"), "256");
    EXPECT_EQ(FishCompletions("skribly-convert --size "), "") << "a number is not a file";
}

// zsh reads the completion as a whole; the specifications its _arguments is handed, each one
// word however its description is quoted, are those of the option table.
TEST(ConvertDocs, ZshReadsTheCompletionsSpecifications)
{
    // With -n zsh parses the file without running it, so this catches syntax errors alone.
    EXPECT_EQ(RunProgram("zsh", {"-n", SKRIBLY_CONVERT_ZSH}).Err, "");
    const QString script = QStringLiteral("_arguments() { print -rl -- \"$@\" }; source '%1'").arg(SKRIBLY_CONVERT_ZSH);
    const TOutput output = RunProgram("zsh", {"-f", "-c", script});
    EXPECT_EQ(output.Err, "");
    const QStringList specs = QString::fromUtf8(output.Out).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(specs.first(), "-s");
    EXPECT_EQ(specs.last(), "*:picture:_files");
    // The doubled backslash is one in the output: a colon inside a description must be escaped,
    // since a bare one ends the field.
    EXPECT_TRUE(specs.contains("--colors=[colours of ansi text\\: truecolor (24-bit), 256, 16 or none]"
                               ":kind:(truecolor 256 16 none)"));
    EXPECT_TRUE(specs.contains("-o+[write the one picture's result to FILE ('-'\\: standard output)]:file:_files"));
    EXPECT_TRUE(specs.contains(
        "(-j --jobs)--jobs=[convert N pictures at once, or an animation on N threads (default\\: one per core)]:n: "));
    EXPECT_TRUE(specs.contains("--invert[light characters for a dark screen\\: each part of the picture gets the "
                               "character whose ink matches its brightness]"));
}
