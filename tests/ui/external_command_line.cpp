// The program started from a shell with no display: what needs no window is answered, anything
// else ends at once with one line that says why.

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct TStart {
    // A crash is reported as -1, so that it cannot pass for the 0 or 1 the tests look for.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TStart StartWithoutDisplay(const QStringList &arguments, const QString &display = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A display or platform name left over from the session that runs the tests could let the
    // program open its windows after all. The rest of the environment is passed on.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(name);
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(SKRIBLY_EXE, arguments);
    // This also fails when the program cannot be started. The function then goes on, since gtest's
    // ASSERT macros do not work where a value is returned.
    EXPECT_TRUE(process.waitForFinished(30000));
    TStart start;
    start.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    start.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
    start.Err = QString::fromLocal8Bit(process.readAllStandardError());
    return start;
}

} // namespace

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    const TStart help = StartWithoutDisplay({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.contains("[options] [picture]")) << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains("--version"));
    EXPECT_EQ(StartWithoutDisplay({"-h"}).ExitCode, 0);

    const TStart version = StartWithoutDisplay({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // The whole output is compared, so anything more on standard output fails the test.
    EXPECT_EQ(version.Out, "skribly " SKRIBLY_VERSION "\n");
}

TEST(CommandLine, WithoutADisplayAStartSaysSoInOneLine)
{
    // A DISPLAY that names a server which is not there has to be told apart from no DISPLAY at
    // all.
    struct TCase {
        const char *Name;
        QStringList Arguments;
        QString Display;
        const char *Said;
    } cases[] = {
        {"no picture", {}, {}, "skribly: no display to show the windows on"},
        {"a picture", {"picture.png"}, {}, "skribly: no display to show the windows on"},
        {"a display that is not there", {}, ":4711", "skribly: cannot open the display"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TStart start = StartWithoutDisplay(c.Arguments, c.Display);
        EXPECT_EQ(start.ExitCode, 1);
        EXPECT_EQ(start.Out, "");
        EXPECT_TRUE(start.Err.startsWith(c.Said)) << start.Err.toStdString();
        // The one line break is that which ends the message, so a second line, even a library's
        // warning, fails.
        EXPECT_EQ(start.Err.count('\n'), 1) << start.Err.toStdString();
    }
}
