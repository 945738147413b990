// The installed documents as their readers take them: the manual page through groff, the
// completion through bash.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Both streams are kept apart because a test may need the text from one and the absence of
// complaints on the other.
struct TOutput {
    QByteArray Out;
    QByteArray Err;
};

TOutput RunProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // This fails when the program cannot be started or runs over a minute. The test goes on with
    // whatever was read, and the exit code is not looked at.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return {process.readAllStandardOutput(), process.readAllStandardError()};
}

// What bash offers after the words typed so far (the last one being completed).
std::string Completions(const QString &words)
{
    // The last word is the one being completed: "skribly-convert --inv" makes two words, so
    // COMP_CWORD is 1.
    const QString script = QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); "
                                          "_skribly_convert; echo \"${COMPREPLY[*]}\"")
                               .arg(SKRIBLY_CONVERT_COMPLETION, words);
    // The offers come joined by spaces, and trimming drops the newline of echo, so no offer at all
    // gives "".
    return QString::fromUtf8(RunProgram("bash", {"-c", script}).Out).trimmed().toStdString();
}

} // namespace

TEST(ConvertDocs, ManualPageReadsCleanlyAndListsTheNewOptions)
{
    // With -ww groff reports every kind of warning, which makes an empty Err a real check.
    const TOutput page = RunProgram("groff", {"-man", "-Tutf8", "-ww", SKRIBLY_CONVERT_MAN});
    EXPECT_EQ(page.Err, "");
    // An overstruck letter (letter, backspace, letter) is reduced to one, or the searches below
    // would miss it.
    const QString text = QString::fromUtf8(page.Out).remove(QRegularExpression(".\b"));
    for (const char *shown : {"skribly-convert - turn pictures into text art", "--format KIND", "--colors KIND",
                              "--invert", "--fit COLSxROWS", "--rows N", "-j, --jobs N", "COLORTERM"})
        EXPECT_TRUE(text.contains(shown)) << shown;
}

TEST(ConvertDocs, BashCompletesOptionsTheirValuesAndPictures)
{
    EXPECT_EQ(Completions("skribly-convert --inv"), "--invert");
    EXPECT_EQ(Completions("skribly-convert --fo"), "--format --font");
    EXPECT_EQ(Completions("skribly-convert --format a"), "ansi");
    EXPECT_EQ(Completions("skribly-convert --colors 2"), "256");
    // The quoted empty word still counts as a word, so the value of --size is completed and not
    // the option itself.
    EXPECT_EQ(Completions("skribly-convert --size ''"), "") << "a number is not a file";
    EXPECT_EQ(Completions("skribly-convert " SKRIBLY_CONVERT_COMPLETION), SKRIBLY_CONVERT_COMPLETION);
}
