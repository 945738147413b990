// The converter in a terminal: the real executable under a pseudo terminal, its text for the
// terminal checked against the page it writes for a browser, and the proportions of what it
// scales checked against the font's own metrics.

#include "batch.h"
#include "converter_run.h"
#include "convert_options.h"
#include "convert_settings.h"
#include "option_table.h"
#include "symbol_sets.h"
#include "terminal_capabilities.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TTerminalRun {
    int ExitCode = -1;
    QByteArray Shown;
};

// The terminal the converter runs on: its size, and what it answers when asked (nothing: a
// terminal that stays silent).
struct TTerminal {
    int Columns = 37;
    int Rows = 40;
    QByteArray Answer;
};

// Runs the converter with its standard output on a terminal, in raw mode so that the bytes
// arrive as written; the question it may put to the terminal is taken out of what is shown.
// Standard error goes nowhere: it is not under test here.
TTerminalRun RunInTerminal(const QStringList &arguments, const QStringList &environment, const TTerminal &terminal)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : QStringList{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "TERM", "COLORTERM",
                                           "NO_COLOR", "COLUMNS", "LINES"})
        env.remove(name);
    // Everything the child needs is made before the fork: after it only exec may run.
    std::vector<QByteArray> strings;
    strings.push_back(SKRIBLY_CONVERT_EXE);
    for (const QString &a : arguments)
        strings.push_back(a.toLocal8Bit());
    const size_t argc = strings.size();
    for (const QString &e : env.toStringList() + environment)
        strings.push_back(e.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (size_t i = 0; i < strings.size(); ++i)
        (i < argc ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_col = ushort(terminal.Columns);
    size.ws_row = ushort(terminal.Rows);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &raw, &size);
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    TTerminalRun run;
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    const QByteArray question = TerminalQuestion();
    bool answered = terminal.Answer.isEmpty();
    char piece[4096];
    for (ssize_t count; (count = read(master, piece, sizeof piece)) > 0;) {
        run.Shown.append(piece, count);
        if (!answered && run.Shown.contains(question)) {
            EXPECT_EQ(write(master, terminal.Answer.constData(), size_t(terminal.Answer.size())),
                      terminal.Answer.size());
            answered = true;
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.Shown.startsWith(question))
        run.Shown.remove(0, question.size());
    return run;
}

TTerminalRun RunInTerminal(const QStringList &arguments, const QStringList &environment, int columns)
{
    TTerminal terminal;
    terminal.Columns = columns;
    return RunInTerminal(arguments, environment, terminal);
}

// One cell as it is shown: its character and the colour it is drawn in, as "r,g,b".
struct TShownCell {
    QString Ch;
    QString Color;
    bool operator==(const TShownCell &) const = default;
};
using TShownRows = std::vector<std::vector<TShownCell>>;

// Reads 24-bit ansi text back into cells; every line must end with a reset.
TShownRows ReadAnsi(const QByteArray &text)
{
    static const QRegularExpression escape(QStringLiteral("^\\x1b\\[([0-9;]*)m"));
    TShownRows rows;
    QString color = "default";
    for (QString line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.endsWith("\x1b[0m")) << line.toStdString();
        rows.emplace_back();
        while (!line.isEmpty()) {
            const QRegularExpressionMatch m = escape.match(line);
            if (m.hasMatch()) {
                const QStringList p = m.captured(1).split(';');
                color = p.size() == 5 && p[0] == "38" && p[1] == "2" ? p.mid(2).join(',') : "default";
                line.remove(0, m.capturedLength());
            } else {
                rows.back().push_back({line.left(1), color});
                line.remove(0, 1);
            }
        }
    }
    return rows;
}

// Reads the PRE block of our HTML page back into cells, as a browser draws it.
TShownRows ReadHtml(const QByteArray &page)
{
    static const QRegularExpression tag(QStringLiteral("^<FONT COLOR=\"#(..)(..)(..)\">"));
    const qsizetype start = page.indexOf("<PRE><TT>\r\n") + 11;
    QString body = QString::fromUtf8(page.mid(start, page.indexOf("    </TT></PRE>") - start));
    body.replace("</FONT>", "").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
    TShownRows rows(1);
    QString color = "0,0,0"; // the page's own text colour
    while (!body.isEmpty()) {
        const QRegularExpressionMatch m = tag.match(body);
        if (m.hasMatch()) {
            QStringList channels;
            for (int i = 1; i <= 3; ++i)
                channels << QString::number(m.captured(i).toInt(nullptr, 16));
            color = channels.join(',');
            body.remove(0, m.capturedLength());
        } else if (body.startsWith("\r\n")) {
            rows.emplace_back();
            body.remove(0, 2);
        } else {
            const bool amp = body.startsWith("&amp;");
            rows.back().push_back({amp ? "&" : body.left(1), color});
            body.remove(0, amp ? 5 : 1);
        }
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

QStringList TextLines(const TShownRows &rows)
{
    QStringList lines;
    for (const auto &row : rows) {
        lines.append(QString());
        for (const TShownCell &cell : row)
            lines.back() += cell.Ch;
    }
    return lines;
}

QImage ColourfulPicture()
{
    QImage image(90, 60, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 89, y * 255 / 59, (x * y) % 256));
    return image;
}

// A black disc that fills a white square.
QImage Circle(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return image;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(ColourfulPicture().save(Path("pic.png")));
    }
    QString Path(const QString &name) const { return Dir.filePath(name); }

    QTemporaryDir Dir;
};

struct TColourCase {
    const char *Name;
    QStringList Environment;
    QStringList Arguments;
    const char *Escape; // the pattern every colour escape matches; empty: no escape at all
    bool Cells;         // cells with backgrounds of their own
    bool Blocks;        // drawn in block elements
    QByteArray Answer;  // what the terminal answers; empty: it stays silent
};

// Whether an SGR escape gives the cell a background colour of its own.
bool SetsBackground(const QString &escape)
{
    const QStringList parameters = escape.mid(2, escape.size() - 3).split(';');
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i].toInt();
        if (p == 48 || (p >= 40 && p <= 47) || (p >= 100 && p <= 107))
            return true;
        if (p == 38) // a colour's own numbers follow
            i += parameters.value(i + 1) == "2" ? 4 : 2;
    }
    return false;
}

// Whether a process on a terminal can tell that the terminal is its session's, which the converter
// checks before it asks the terminal anything. qemu-user, which runs the arm64 tests, does not
// pass that question (TIOCGSID) on, so there the converter rightly never asks.
bool ATerminalTellsItsSession()
{
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0)
        _exit(tcgetsid(STDIN_FILENO) == getsid(0) ? 0 : 1);
    if (pid < 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What xterm answers: the colour as it was set, then its attributes.
const QByteArray TrueColorAnswer = "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

} // namespace

TEST_F(TerminalTest, OnATerminalTheDefaultIsAnsiAsWideAsTheTerminalInTheColoursItShows)
{
    const char *truecolor = "(38;2;\\d+;\\d+;\\d+)?;?(48;2;\\d+;\\d+;\\d+|49)?";
    const char *palette256 = "(38;5;\\d+)?;?(48;5;\\d+|49)?";
    const char *palette16 = "(3[0-7]|9[0-7])?;?(4[0-7]|10[0-7]|49)?";
    const TColourCase cases[] = {
        {"truecolor from COLORTERM", {"COLORTERM=truecolor", "TERM=xterm"}, {}, truecolor, true, true, {}},
        {"256 from TERM", {"TERM=xterm-256color"}, {}, palette256, true, true, {}},
        {"16 from TERM", {"TERM=xterm"}, {}, palette16, true, true, {}},
        {"16 from the terminal database", {"TERM=linux"}, {}, palette16, true, true, {}},
        {"truecolor from the terminal's answer", {"TERM=xterm"}, {}, truecolor, true, true, TrueColorAnswer},
        {"a 256-colour answer", {"TERM=xterm-256color"}, {}, palette256, true, true,
         "\x1bP1$r0;48;5;16m\x1b\\\x1b[?62c"},
        {"chosen kind", {"COLORTERM=truecolor"}, {"--colors", "256"}, palette256, true, true, {}},
        {"chosen set", {"COLORTERM=truecolor"}, {"--chars", " .:-=+*#%@"}, "(38;2;[0-9;]+)?;?(48;2;[0-9;]+|49)?",
         true, false, {}},
        {"chosen matching", {"TERM=xterm-256color"}, {"--match", "classic"}, "38;5;\\d+", false, true, {}},
        {"dumb terminal", {"TERM=dumb"}, {}, "", false, false, {}},
        {"no colours in the terminal database", {"TERM=vt100"}, {}, "", false, false, {}},
        {"mono", {"COLORTERM=truecolor"}, {"--mono"}, "", false, false, {}},
        {"NO_COLOR", {"COLORTERM=truecolor", "NO_COLOR=1"}, {}, "", false, false, TrueColorAnswer},
        {"NO_COLOR empty", {"TERM=xterm-256color", "NO_COLOR="}, {}, palette256, true, true, {}},
        {"NO_COLOR and --color", {"TERM=xterm-256color", "NO_COLOR=1"}, {"--color"}, palette256, true, true, {}},
        {"NO_COLOR and --colors", {"NO_COLOR=1"}, {"--colors", "16"}, palette16, true, true, {}},
    };
    const QRegularExpression colourEscape(QStringLiteral("\x1b\\[(?!0m)[0-9;]*m"));
    const QString blocks = SymbolSetChars(TSymbolSet::Blocks);
    const bool asked = ATerminalTellsItsSession();
    for (const TColourCase &c : cases) {
        if (!c.Answer.isEmpty() && !asked)
            continue;
        SCOPED_TRACE(c.Name);
        TTerminal terminal;
        terminal.Answer = c.Answer;
        const TTerminalRun run = RunInTerminal(c.Arguments + QStringList{Path("pic.png")}, c.Environment, terminal);
        ASSERT_EQ(run.ExitCode, 0);
        EXPECT_FALSE(run.Shown.contains("\x1bP")) << "the question is put before the picture, if at all";
        const QString shown = QString::fromUtf8(run.Shown);
        QStringList escapes;
        for (const QRegularExpressionMatch &m : colourEscape.globalMatch(shown))
            escapes << m.captured();
        const QRegularExpression allowed(QStringLiteral("^\x1b\\[(%1)m$").arg(c.Escape));
        if (!*c.Escape) {
            EXPECT_EQ(escapes, QStringList());
        } else {
            ASSERT_GT(escapes.size(), 3);
            for (const QString &e : escapes)
                EXPECT_TRUE(allowed.match(e).hasMatch()) << e.toStdString();
        }
        EXPECT_EQ(std::any_of(escapes.begin(), escapes.end(), SetsBackground), c.Cells);
        QString plain = shown;
        plain.remove(colourEscape).remove("\x1b[0m");
        const QStringList lines = plain.split('\n', Qt::SkipEmptyParts);
        ASSERT_GT(lines.size(), 3);
        for (const QString &line : lines) {
            EXPECT_EQ(line.toUcs4().size(), 37);
            for (char32_t ch : c.Blocks ? line.toUcs4() : QList<uint>())
                EXPECT_TRUE(blocks.contains(QString::fromUcs4(&ch, 1))) << line.toStdString();
        }
        EXPECT_EQ(shown.count("\x1b[0m\n"), lines.size()) << "each line ends with a reset";
    }

    // Piped, the same command line gives the plain text it always did.
    const TRun piped = RunConverter({Path("pic.png")});
    EXPECT_TRUE(piped.Out.endsWith("\r\n\r\n"));
    EXPECT_FALSE(piped.Out.contains('\x1b'));
    // A format or a file asked for is what the terminal gets; a picture's bytes are refused.
    const TRun text = RunConverter({"--format", "txt", Path("pic.png")});
    EXPECT_EQ(RunInTerminal({"--format", "txt", Path("pic.png")}, {"TERM=xterm"}, 37).Shown, text.Out);
    for (const char *format : {"png", "svg"}) {
        const TTerminalRun picture = RunInTerminal({"--format", format, "-o", "-", Path("pic.png")}, {}, 37);
        EXPECT_EQ(picture.ExitCode, 2) << format;
        EXPECT_EQ(picture.Shown, "") << format;
    }
    if (!asked)
        GTEST_SKIP() << "the cases of a terminal that answers: this system cannot tell a terminal's session";
}

TEST_F(TerminalTest, AnsiColoursAreThePagesColoursCellForCell)
{
    const TRun page = RunConverter({"--color", "--format", "html", Path("pic.png")});
    const TRun ansi = RunConverter({"--format", "ansi", "--colors", "truecolor", Path("pic.png")});
    ASSERT_EQ(page.ExitCode, 0);
    ASSERT_EQ(ansi.ExitCode, 0);
    const TShownRows fromPage = ReadHtml(page.Out);
    ASSERT_GT(fromPage.size(), 2u);
    EXPECT_EQ(ReadAnsi(ansi.Out), fromPage);

    // The same holds for a file of ansi text, named so or asked for.
    ASSERT_EQ(RunConverter({"--colors", "truecolor", "-o", Path("pic.ans"), Path("pic.png")}).ExitCode, 0);
    EXPECT_EQ(ReadFile(Path("pic.ans")), ansi.Out);
    const TRun plain = RunConverter({Path("pic.png")});
    EXPECT_EQ(TextLines(fromPage).join("\r\n") + "\r\n\r\n", QString::fromUtf8(plain.Out));
}

// On a dark screen the ink stands for light: a picture dark on the left and white on the right
// shows nearly nothing on the left.
TEST_F(TerminalTest, InvertPutsTheInkWhereThePictureIsLight)
{
    QImage split(200, 100, QImage::Format_RGB32);
    split.fill(Qt::white);
    QPainter(&split).fillRect(0, 0, 100, 100, Qt::black);
    ASSERT_TRUE(split.save(Path("split.png")));

    const auto inkPerHalf = [&](const QStringList &options) {
        const TTerminalRun run = RunInTerminal(options + QStringList{"--mono", Path("split.png")}, {"TERM=xterm"}, 40);
        EXPECT_EQ(run.ExitCode, 0);
        QString shown = QString::fromUtf8(run.Shown);
        shown.remove("\x1b[0m");
        std::pair<int, int> ink{0, 0};
        for (const QString &line : shown.split('\n', Qt::SkipEmptyParts)) {
            EXPECT_EQ(line.size(), 40);
            ink.first += 20 - line.left(20).count(' ');
            ink.second += 20 - line.mid(20).count(' ');
        }
        return ink;
    };
    const auto [darkPlain, lightPlain] = inkPerHalf({});
    const auto [darkInverted, lightInverted] = inkPerHalf({"--invert"});
    EXPECT_EQ(lightPlain, 0);
    EXPECT_GT(darkPlain, 100);
    EXPECT_EQ(darkInverted, 0);
    EXPECT_EQ(lightInverted, darkPlain) << "the same glyph table, mirrored";
}

struct TScalingCase {
    const char *Name;
    QStringList Arguments;
    int Columns; // 0: whatever keeps the proportions
    int Rows;
    int MaxColumns;
};

// A circle stays a circle: the text shown in its font (advance width by line spacing) has the
// picture's proportions within 3%, however the size was asked for.
TEST_F(TerminalTest, ScaledTextKeepsThePicturesProportionsInItsFont)
{
    ASSERT_TRUE(Circle(600).save(Path("circle.png")));
    QImage wide = Circle(600).scaled(900, 400);
    ASSERT_TRUE(wide.save(Path("wide.png")));
    const QFontMetricsF metrics(QFont("Courier", 10));
    const double advance = metrics.horizontalAdvance('M'), lineSpacing = metrics.lineSpacing();

    const TScalingCase cases[] = {
        {"columns", {"--columns", "120"}, 120, 0, 0},
        {"rows", {"--rows", "40"}, 0, 40, 0},
        {"fit limited by rows", {"--fit", "400x50"}, 0, 50, 400},
        {"fit limited by columns", {"--fit", "70x200"}, 70, 0, 70},
    };
    for (const QString &picture : QStringList{"circle.png", "wide.png"}) {
        const QSize size = QImage(Path(picture)).size();
        for (const TScalingCase &c : cases) {
            SCOPED_TRACE(testing::Message() << picture.toStdString() << ", " << c.Name);
            const TRun run = RunConverter(c.Arguments + QStringList{Path(picture)});
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            QList<QByteArray> lines = run.Out.split('\n');
            ASSERT_EQ(lines.takeLast(), "");
            ASSERT_EQ(lines.takeLast(), "\r") << "a complete run ends with an empty row";
            const int columns = int(lines.first().size()) - 1;
            const int rows = int(lines.size());
            for (const QByteArray &line : lines)
                ASSERT_EQ(line.size(), columns + 1);
            if (c.Columns) {
                EXPECT_EQ(columns, c.Columns);
            }
            if (c.Rows) {
                EXPECT_EQ(rows, c.Rows);
            }
            if (c.MaxColumns) {
                EXPECT_LE(columns, c.MaxColumns);
            }

            const double shown = columns * advance / (rows * lineSpacing);
            const double aspect = double(size.width()) / size.height();
            EXPECT_NEAR(shown / aspect, 1.0, 0.03) << columns << " x " << rows;
            // The disc touches every edge of the text, and leaves its corners white.
            const QByteArray &top = lines.first(), &middle = lines[rows / 2];
            EXPECT_EQ(top[0], ' ');
            EXPECT_NE(top[columns / 2], ' ');
            EXPECT_NE(middle[0], ' ');
            EXPECT_NE(middle[columns - 1], ' ');
        }
    }
}

// Records how much of the result had reached standard output when the batch cleared its
// progress line.
class TStandardOutputWatch : public TBatchObserver {
public:
    explicit TStandardOutputWatch(int descriptor) : Descriptor(descriptor) {}
    void Failed(const QString &, const QString &) override {}
    void Progress(int, int, int) override {}
    void Finished() override
    {
        std::fflush(stdout);
        struct stat status{};
        fstat(Descriptor, &status);
        WrittenAtFinish = status.st_size;
    }
    int Descriptor;
    off_t WrittenAtFinish = -1;
};

// On a terminal, standard error's progress line and standard output share the screen: the
// result may only start once the line is gone, or its first row runs on after the line.
TEST_F(TerminalTest, ResultForStandardOutputFollowsTheEndOfTheProgressLine)
{
    QFile captured(Path("stdout"));
    ASSERT_TRUE(captured.open(QIODevice::ReadWrite));
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(captured.handle(), STDOUT_FILENO);

    TConvertOptions options;
    options.Pictures = {Path("pic.png")};
    TStandardOutputWatch watch(STDOUT_FILENO);
    const TConvertSettings settings = ResolveSettings(options);
    const TGlyphTable glyphs = TMeasuredGlyphTables().Table(settings.Font, settings.Chars);
    const int failures = RunBatch(PlanBatch(options), settings, glyphs, TOutputFormat::Text, 1, watch);

    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(watch.WrittenAtFinish, 0);
    EXPECT_EQ(ReadFile(Path("stdout")), RunConverter({Path("pic.png")}).Out);
}

TEST(TerminalOptions, ColoursFollowTheTerminalsNamesAndTheTerminalDatabase)
{
    struct TCase {
        const char *ColorTerm;
        const char *Term;
        TAnsiColors Colors;
    } cases[] = {
        {"truecolor", "xterm", TAnsiColors::TrueColor}, {"24bit", "", TAnsiColors::TrueColor},
        {"", "xterm-256color", TAnsiColors::Palette256}, {"", "tmux-256color", TAnsiColors::Palette256},
        {"", "xterm", TAnsiColors::Palette16},           {"", "", TAnsiColors::Palette16},
        {"", "linux", TAnsiColors::Palette16},           {"", "vt100", TAnsiColors::None},
        {"", "xterm-mono", TAnsiColors::None},           {"", "dumb", TAnsiColors::None},
        // Names the database does not know.
        {"", "no-such-256color", TAnsiColors::Palette256}, {"", "no-such-direct", TAnsiColors::TrueColor},
        {"", "no-such-terminal", TAnsiColors::Palette16},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(AnsiColorsFor(c.ColorTerm, c.Term), c.Colors) << c.ColorTerm << " " << c.Term;
}

TEST(TerminalOptions, TheTerminalsAnswerIsReadWhateverItsSeparators)
{
    struct TCase {
        const char *Name;
        QByteArray Answer;
        bool Complete;
        bool TrueColor;
    } cases[] = {
        {"xterm", TrueColorAnswer, true, true},
        {"semicolons", "\x1bP1$r48;2;1;2;3m\x1b\\\x1b[?62;22c", true, true},
        {"colons", "\x1bP1$r0;48:2:1:2:3m\x1b\\\x1b[?62c", true, true},
        {"rounded to the palette", "\x1bP1$r0;48;5;16m\x1b\\\x1b[?62c", true, false},
        {"question refused", "\x1bP0$r\x1b\\\x1b[?6c", true, false},
        {"attributes alone", "\x1b[?6c", true, false},
        {"not yet complete", "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?64;1", false, true},
        {"nothing", "", false, false},
    };
    for (const TCase &c : cases) {
        const TTerminalAnswer answer = ReadTerminalAnswer(c.Answer);
        EXPECT_EQ(answer.Complete, c.Complete) << c.Name;
        EXPECT_EQ(answer.TrueColor, c.TrueColor) << c.Name;
    }
}

// The whole picture shows: it fits the terminal's columns and its rows, less the command's and the
// prompt's,
// and keeps its proportions; a terminal that does not know its size goes by COLUMNS and LINES.
TEST_F(TerminalTest, TheDefaultPictureFitsTheTerminalWhole)
{
    struct TCase {
        const char *Name;
        TTerminal Terminal;
        QStringList Environment;
        int Columns; // 0: fewer than the terminal has
        int Rows;    // 0: fewer than the terminal has
    } cases[] = {
        {"wide terminal", {200, 12, {}}, {}, 0, 10},
        {"tall terminal", {30, 100, {}}, {}, 30, 0},
        {"variables", {0, 0, {}}, {"COLUMNS=30", "LINES=100"}, 30, 0},
        {"variables, rows first", {0, 0, {}}, {"COLUMNS=200", "LINES=12"}, 0, 10},
        {"the terminal before the variables", {30, 100, {}}, {"COLUMNS=200", "LINES=12"}, 30, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TTerminalRun run = RunInTerminal({Path("pic.png")}, c.Environment + QStringList{"TERM=xterm-256color"},
                                               c.Terminal);
        ASSERT_EQ(run.ExitCode, 0);
        QString plain = QString::fromUtf8(run.Shown);
        plain.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
        const QStringList lines = plain.split('\n', Qt::SkipEmptyParts);
        const int columns = int(lines.value(0).toUcs4().size());
        const int widest = c.Columns ? c.Columns : c.Terminal.Columns ? c.Terminal.Columns : 200;
        const int tallest = c.Rows ? c.Rows : c.Terminal.Rows ? c.Terminal.Rows - 2 : 10;
        if (c.Columns) {
            EXPECT_EQ(columns, c.Columns);
        }
        if (c.Rows) {
            EXPECT_EQ(lines.size(), c.Rows);
        }
        EXPECT_LE(columns, widest);
        EXPECT_LE(lines.size(), tallest);
        for (const QString &line : lines)
            EXPECT_EQ(line.toUcs4().size(), columns);
        // 90 x 60 pixels, shown in cells about twice as high as wide.
        EXPECT_NEAR(double(columns) / lines.size(), 3.0, 0.6);
    }
}

// The manual page and the completion are written from the table behind --help; an option the
// parser takes but the table misses would be missing from all three.
TEST(TerminalOptions, EveryDocumentedOptionIsKnownToTheParser)
{
    int documented = 0;
    for (const TOptionGroup &group : ConvertOptionGroups()) {
        for (const TOptionDoc &option : group.Options) {
            for (const QString &name : option.Names) {
                SCOPED_TRACE(name.toStdString());
                ++documented;
                QStringList arguments{name};
                if (option.Value != TValueKind::None)
                    arguments << (option.Words.isEmpty() ? "1" : option.Words.first());
                try {
                    ParseConvertOptions(arguments << "p.png");
                } catch (const TUsageError &e) {
                    EXPECT_FALSE(e.Message().contains("unknown option")) << e.Message().toStdString();
                }
                EXPECT_TRUE(ConvertHelpText().contains(name));
            }
        }
    }
    EXPECT_GT(documented, 20);
}

// Ansi text for a terminal, asked for or by default, is measured in fontconfig's monospace, the
// font the terminal draws in; a font the command line or a settings file names wins, and pages,
// files and ansi text that goes elsewhere keep the settings' font.
TEST(TerminalOptions, AnsiForATerminalIsMeasuredInMonospace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settingsFile = dir.filePath("Skribly.cfg");
    QFile file(settingsFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[FONT]\r\nNAME=DejaVu Sans Mono\r\nSIZE=12\r\n");
    file.close();

    TOutputTerminal pipe;
    pipe.ColorTerm = "truecolor";
    pipe.Term = "xterm";
    TOutputTerminal terminal = pipe;
    terminal.IsTerminal = true;
    terminal.Columns = 80;
    struct TCase {
        const char *Name;
        TOutputTerminal Terminal;
        QStringList Arguments;
        QString Font;
    } cases[] = {
        {"terminal default", terminal, {}, "monospace"},
        {"ansi asked for", terminal, {"--format", "ansi"}, "monospace"},
        {"ansi to standard output", terminal, {"--format", "ansi", "-o", "-"}, "monospace"},
        {"mono", terminal, {"--mono"}, "monospace"},
        {"font given", terminal, {"--font", "Courier New"}, "Courier New"},
        {"ansi asked for, font given", terminal, {"--format", "ansi", "--font", "Courier New"}, "Courier New"},
        {"settings file", terminal, {"--settings", settingsFile}, "DejaVu Sans Mono"},
        {"ansi file", terminal, {"-o", dir.filePath("p.ans")}, "Courier"},
        {"page", terminal, {"--format", "html"}, "Courier"},
        {"pipe", pipe, {"--format", "ansi"}, "Courier"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TConvertOptions options = ParseConvertOptions(c.Arguments + QStringList{"p.png"});
        ApplyTerminalDefaults(options, c.Terminal);
        EXPECT_EQ(ResolveSettings(options).Font.Name, c.Font);
    }
}

TOutputTerminal Terminal(bool isTerminal, const char *colorTerm, const char *term)
{
    TOutputTerminal terminal;
    terminal.IsTerminal = isTerminal;
    terminal.Columns = isTerminal ? 80 : 0;
    terminal.Rows = isTerminal ? 24 : 0;
    terminal.ColorTerm = colorTerm;
    terminal.Term = term;
    return terminal;
}

// The picture a terminal of colour gets by default fills in only what the command line and a
// settings file leave open; anywhere else the defaults are those of a page.
TEST(TerminalOptions, ColourTerminalsDefaultToShapedCellsOfBlocks)
{
    const TOutputTerminal truecolor = Terminal(true, "truecolor", "xterm");
    const TOutputTerminal palette256 = Terminal(true, "", "xterm-256color");
    const TOutputTerminal palette16 = Terminal(true, "", "xterm");
    const TOutputTerminal pipe = Terminal(false, "truecolor", "xterm-256color");
    TOutputTerminal noColor = truecolor;
    noColor.NoColor = true;
    const QString blocks = SymbolSetChars(TSymbolSet::Blocks);
    struct TCase {
        const char *Name;
        TOutputTerminal Terminal;
        QStringList Arguments;
        std::optional<QString> Chars;
        std::optional<TMatching> Matching;
        std::optional<bool> ColorCells;
    } cases[] = {
        {"truecolor", truecolor, {}, blocks, TMatching::Shape, std::nullopt},
        {"256", palette256, {}, blocks, TMatching::Shape, std::nullopt},
        {"16", palette16, {}, blocks, TMatching::Shape, std::nullopt},
        {"NO_COLOR", noColor, {}, std::nullopt, std::nullopt, std::nullopt},
        {"NO_COLOR and --color", noColor, {"--color"}, blocks, TMatching::Shape, std::nullopt},
        {"pipe", pipe, {}, std::nullopt, std::nullopt, std::nullopt},
        {"format asked for", truecolor, {"--format", "ansi"}, std::nullopt, std::nullopt, std::nullopt},
        {"file", truecolor, {"-o", "p.ans"}, std::nullopt, std::nullopt, std::nullopt},
        {"mono", truecolor, {"--mono"}, std::nullopt, std::nullopt, std::nullopt},
        {"16 asked for", truecolor, {"--colors", "16"}, blocks, TMatching::Shape, std::nullopt},
        {"none asked for", truecolor, {"--colors", "none"}, std::nullopt, std::nullopt, std::nullopt},
        {"settings file", truecolor, {"--settings", "Skribly.cfg"}, std::nullopt, std::nullopt, std::nullopt},
        {"chars", truecolor, {"--chars", "ab"}, "ab", TMatching::Shape, std::nullopt},
        {"slot", truecolor, {"--slot", "3"}, std::nullopt, TMatching::Shape, std::nullopt},
        {"braille", truecolor, {"--symbols", "braille"}, SymbolSetChars(TSymbolSet::Braille), TMatching::Shape,
         std::nullopt},
        {"matching", truecolor, {"--match", "detail"}, blocks, TMatching::Detail, std::nullopt},
        {"cells", palette256, {"--cells"}, blocks, std::nullopt, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TConvertOptions options = ParseConvertOptions(c.Arguments + QStringList{"p.png"});
        ApplyTerminalDefaults(options, c.Terminal);
        EXPECT_EQ(options.Chars, c.Chars);
        EXPECT_EQ(options.Matching, c.Matching);
        EXPECT_EQ(options.ColorCells, c.ColorCells);
    }
}

// The colours and size the defaults take, and whether the terminal is worth asking: only where its
// answer could change the picture it is about to show.
TEST(TerminalOptions, TheDepthAndSizeFoundForEachTerminal)
{
    const auto with = [](TOutputTerminal terminal, const std::function<void(TOutputTerminal &)> &change) {
        change(terminal);
        return terminal;
    };
    const TOutputTerminal xterm = Terminal(true, "", "xterm");
    struct TCase {
        const char *Name;
        TOutputTerminal Terminal;
        QStringList Arguments;
        TAnsiColors Colors;
        TScaling Scaling;
        bool Ask;
    } cases[] = {
        {"xterm, silent", xterm, {}, TAnsiColors::Palette16, {80, 22}, true},
        {"xterm, answering", with(xterm, [](auto &t) { t.TrueColorAnswer = true; }), {}, TAnsiColors::TrueColor,
         {80, 22}, true},
        {"xterm, rounding", with(xterm, [](auto &t) { t.TrueColorAnswer = false; }), {}, TAnsiColors::Palette16,
         {80, 22}, true},
        {"COLORTERM", Terminal(true, "truecolor", "xterm"), {}, TAnsiColors::TrueColor, {80, 22}, false},
        {"256", Terminal(true, "", "xterm-256color"), {}, TAnsiColors::Palette256, {80, 22}, true},
        {"dumb", Terminal(true, "", "dumb"), {}, TAnsiColors::None, {80, 22}, false},
        {"the Linux console", Terminal(true, "", "linux"), {}, TAnsiColors::Palette16, {80, 22}, false},
        {"NO_COLOR", with(xterm, [](auto &t) { t.NoColor = true; }), {}, TAnsiColors::None, {80, 22}, false},
        {"NO_COLOR, --color", with(xterm, [](auto &t) { t.NoColor = true; }), {"--color"}, TAnsiColors::Palette16,
         {80, 22}, true},
        {"size unknown", with(xterm, [](auto &t) { t.Columns = t.Rows = 0; }), {}, TAnsiColors::Palette16, {0, 0},
         true},
        {"columns only", with(xterm, [](auto &t) { t.Rows = 0; }), {}, TAnsiColors::Palette16, {80, 0}, true},
        {"size asked for", xterm, {"--columns", "50"}, TAnsiColors::Palette16, {50, 0}, true},
        {"colours asked for", xterm, {"--colors", "256"}, TAnsiColors::Palette256, {80, 22}, false},
        {"mono", xterm, {"--mono"}, TAnsiColors::Palette16, {80, 22}, false},
        {"text asked for", xterm, {"--format", "txt"}, TAnsiColors::Palette16, {0, 0}, false},
        {"a file", xterm, {"-o", "p.ans"}, TAnsiColors::Palette16, {0, 0}, false},
        {"pipe", Terminal(false, "", "xterm"), {}, TAnsiColors::Palette16, {0, 0}, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TConvertOptions options = ParseConvertOptions(c.Arguments + QStringList{"p.png"});
        EXPECT_EQ(WorthAskingTerminal(options, c.Terminal), c.Ask);
        ApplyTerminalDefaults(options, c.Terminal);
        EXPECT_EQ(options.Colors, c.Colors);
        EXPECT_EQ(options.Scaling.Columns, c.Scaling.Columns);
        EXPECT_EQ(options.Scaling.Rows, c.Scaling.Rows);
    }
}
