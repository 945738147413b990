/*
 * Turns the converter's command line into a TConvertOptions, then fills in what depends on where
 * the result goes. ParseConvertOptions registers a TOptionSet with Qt's parser and passes both to
 * four readers, each of which fills its own fields and throws TUsageError on a bad value. Options
 * not given mostly stay unset, so later steps can tell a choice from a default.
 * ApplyTerminalDefaults relies on that: it changes only what the command line left open.
 * WorthAskingTerminal has to run before it, because it wants Colors still unset, and the
 * terminal's answer must be in TOutputTerminal by then.
 */
#include "convert_options.h"

#include "color.h"
#include "symbol_sets.h"
#include "picture_adjustments.h"
#include "standard_input.h"
#include "terminal_capabilities.h"
#include "version.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString ProgramName = QStringLiteral("skribly-convert");

// Holds the options as members, so that the readers look them up by object and a misspelt name
// fails to compile. An option with a third argument takes a value, while one without is a plain
// flag. Where an option has two names the long one comes last, because the error messages take
// names().constLast(): "jobs", not "j".
struct TOptionSet {
    QCommandLineOption Help{{"h", "help"}};
    QCommandLineOption Version{"version"};
    QCommandLineOption Format{"format", {}, "format"};
    QCommandLineOption Output{"o", {}, "file"};
    QCommandLineOption OutputDir{"output-dir", {}, "dir"};
    QCommandLineOption Font{"font", {}, "name"};
    QCommandLineOption Size{"size", {}, "points"};
    QCommandLineOption Chars{"chars", {}, "text"};
    QCommandLineOption Symbols{"symbols", {}, "set"};
    QCommandLineOption Slot{"slot", {}, "n"};
    QCommandLineOption Settings{"settings", {}, "file"};
    QCommandLineOption Color{"color"};
    QCommandLineOption Mono{"mono"};
    QCommandLineOption Title{"title", {}, "text"};
    QCommandLineOption BgColor{"bgcolor", {}, "colour"};
    QCommandLineOption Background{"background", {}, "text"};
    QCommandLineOption Match{"match", {}, "way"};
    QCommandLineOption Dither{"dither", {}, "way"};
    QCommandLineOption Cells{"cells"};
    QCommandLineOption Columns{"columns", {}, "n"};
    QCommandLineOption Rows{"rows", {}, "n"};
    QCommandLineOption Fit{"fit", {}, "size"};
    QCommandLineOption Colors{"colors", {}, "kind"};
    QCommandLineOption Invert{"invert"};
    QCommandLineOption Brightness{"brightness", {}, "n"};
    QCommandLineOption Contrast{"contrast", {}, "n"};
    QCommandLineOption Gamma{"gamma", {}, "g"};
    QCommandLineOption Jobs{{"j", "jobs"}, {}, "n"};
    QCommandLineOption Animate{"animate", {}, "when"};
    QCommandLineOption Duration{"duration", {}, "seconds"};
    QCommandLineOption Loops{"loops", {}, "n"};
    QCommandLineOption Speed{"speed", {}, "x"};
    QCommandLineOption Frames{"frames"};

    void AddTo(QCommandLineParser &parser) const
    {
        // A new option must be added to this list as well as to the members. The parser knows only
        // what is registered here and rejects the rest as unknown.
        for (const QCommandLineOption *o : {&Help, &Version, &Format, &Output, &OutputDir, &Font, &Size, &Chars,
                                            &Symbols, &Slot, &Settings, &Color, &Mono, &Title, &BgColor, &Background,
                                            &Match, &Dither, &Cells, &Columns, &Rows, &Fit, &Colors, &Invert,
                                            &Brightness, &Contrast, &Gamma, &Jobs, &Animate, &Duration, &Loops,
                                            &Speed, &Frames})
            parser.addOption(*o);
    }
};

// Both bounds are inclusive. toInt clears ok for empty text, fractions, trailing letters and
// numbers too large for an int, so all of these end in the same message as a number out of range.
int IntegerValue(const QCommandLineParser &parser, const QCommandLineOption &option, int low, int high)
{
    const QString text = parser.value(option);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        throw TUsageError(QStringLiteral("--%1 wants a whole number from %2 to %3, not '%4'")
                              .arg(option.names().constLast())
                              .arg(low)
                              .arg(high)
                              .arg(text));
    return value;
}

double GammaValue(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value >= TPictureAdjustments::kMinGamma && value <= TPictureAdjustments::kMaxGamma))
        throw TUsageError(QStringLiteral("--gamma wants a number from 0.1 to 10, not '%1'").arg(text));
    return value;
}

// Keeps "not given" apart from "given but empty": --title "" yields an empty string that counts as
// a choice, while no --title yields nullopt and leaves the title to the settings.
std::optional<QString> OptionalText(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    return parser.value(option);
}

// Letter case is ignored in the comparison, but the message quotes the name as it was typed.
TOutputFormat FormatByName(const QString &name)
{
    const QString n = name.toLower();
    if (n == "html")
        return TOutputFormat::Html;
    if (n == "rtf")
        return TOutputFormat::Rtf;
    if (n == "txt")
        return TOutputFormat::Text;
    if (n == "ansi")
        return TOutputFormat::Ansi;
    if (n == "png")
        return TOutputFormat::Png;
    if (n == "svg")
        return TOutputFormat::Svg;
    if (n == "cast")
        return TOutputFormat::Cast;
    if (n == "gif")
        return TOutputFormat::Gif;
    if (n == "apng")
        return TOutputFormat::Apng;
    throw TUsageError(
        QStringLiteral("--format wants html, rtf, txt, ansi, png, svg, cast, gif or apng, not '%1'").arg(name));
}

// Looks only at what follows the last dot, in any letter case, so "a.b.HTML" is Html. A name
// without a suffix, or an empty one, falls through to Text instead of failing.
TOutputFormat FormatByFileName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "htm" || suffix == "html")
        return TOutputFormat::Html;
    if (suffix == "rtf")
        return TOutputFormat::Rtf;
    if (suffix == "ans")
        return TOutputFormat::Ansi;
    if (suffix == "png")
        return TOutputFormat::Png;
    if (suffix == "svg")
        return TOutputFormat::Svg;
    if (suffix == "cast")
        return TOutputFormat::Cast;
    return TOutputFormat::Text;
}

// Compares the name exactly as typed, unlike --format and --colors, so "Detail" is refused.
TMatching MatchingByName(const QString &name)
{
    if (name == "classic")
        return TMatching::Classic;
    if (name == "detail")
        return TMatching::Detail;
    if (name == "shape")
        return TMatching::Shape;
    throw TUsageError(QStringLiteral("--match wants classic, detail or shape, not '%1'").arg(name));
}

// Resolves the name to the characters of the set at once. The result is stored in Chars, so
// nothing after parsing can tell --symbols from --chars.
QString SymbolsByName(const QString &name)
{
    if (const std::optional<TSymbolSet> set = SymbolSetByName(name))
        return SymbolSetChars(*set);
    throw TUsageError(
        QStringLiteral("--symbols wants ascii, blocks, braille, sextants or octants, not '%1'").arg(name));
}

TDithering DitheringByName(const QString &name)
{
    if (name == "none")
        return TDithering::None;
    if (name == "diffusion")
        return TDithering::Diffusion;
    throw TUsageError(QStringLiteral("--dither wants none or diffusion, not '%1'").arg(name));
}

TAnsiColors ColorsByName(const QString &name)
{
    const QString n = name.toLower();
    if (n == "truecolor" || n == "24bit")
        return TAnsiColors::TrueColor;
    if (n == "256")
        return TAnsiColors::Palette256;
    if (n == "16")
        return TAnsiColors::Palette16;
    if (n == "none")
        return TAnsiColors::None;
    throw TUsageError(QStringLiteral("--colors wants truecolor, 256, 16 or none, not '%1'").arg(name));
}

// Upper limit for --columns, --rows and either side of --fit. It has six digits, which is why the
// pattern in FitValue admits up to six; a number with more digits does not match at all, so toInt
// cannot overflow there.
constexpr int MaxCells = 100000;

// "COLSxROWS", both whole numbers from 1 up.
TScaling FitValue(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})[xX](\\d{1,6})$"));
    const QRegularExpressionMatch match = form.match(text);
    // Text that does not match becomes 0 by 0, so one range test covers both a wrong form and a
    // wrong size. "80x25" gives {80, 25}; "0x25" matches the pattern but fails on columns < 1.
    const int columns = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int rows = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (columns < 1 || rows < 1 || columns > MaxCells || rows > MaxCells)
        throw TUsageError(
            QStringLiteral("--fit wants COLSxROWS, two whole numbers from 1 to %1, not '%2'").arg(MaxCells).arg(text));
    return {columns, rows};
}

quint32 HtmlColorValue(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!form.match(text).hasMatch())
        throw TUsageError(QStringLiteral("--bgcolor wants a colour as #RRGGBB, not '%1'").arg(text));
    // The pattern has already guaranteed six hex digits, so the conversion needs no check. The
    // shifts leave the higher bits in place: "#1A2B3C" passes 0x1A, 0x1A2B and 0x1A2B3C, so this
    // relies on MakeColor using just the low byte of each.
    const uint rgb = text.mid(1).toUInt(nullptr, 16);
    return MakeColor(int(rgb >> 16), int(rgb >> 8), int(rgb));
}

// Qt words its messages as sentences; ours follow the program name after a colon.
QString ParserMessage(QString text)
{
    // Joins a message of several lines into one before the full stop is taken off. "Unknown option
    // 'x'." becomes "unknown option 'x'".
    text = text.simplified();
    if (text.endsWith('.'))
        text.chop(1);
    // An empty text has no first character to change.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Looks at whether the options were given, not at their values, so a pair is refused even when the
// two would agree. The readers call it first, which lets them read each option afterwards without
// caring which would win.
void RejectBoth(const QCommandLineParser &parser, const QCommandLineOption &a, const QCommandLineOption &b)
{
    if (parser.isSet(a) && parser.isSet(b))
        throw TUsageError(QStringLiteral("--%1 and --%2 cannot be used together")
                              .arg(a.names().constLast(), b.names().constLast()));
}

void ReadSettingsOptions(const QCommandLineParser &parser, const TOptionSet &o, TConvertOptions &result)
{
    // --chars, --symbols and --slot all choose the characters, so each pair of them is refused.
    // That is also what keeps the --symbols assignment below from overwriting a --chars text.
    RejectBoth(parser, o.Chars, o.Slot);
    RejectBoth(parser, o.Symbols, o.Chars);
    RejectBoth(parser, o.Symbols, o.Slot);
    RejectBoth(parser, o.Color, o.Mono);
    result.SettingsFile = parser.value(o.Settings);
    result.FontName = OptionalText(parser, o.Font);
    if (result.FontName && result.FontName->isEmpty())
        throw TUsageError(QStringLiteral("--font wants a font name"));
    if (parser.isSet(o.Size))
        result.FontSize = IntegerValue(parser, o.Size, 1, 500);
    result.Chars = OptionalText(parser, o.Chars);
    if (result.Chars && result.Chars->isEmpty())
        throw TUsageError(QStringLiteral("--chars wants at least one character"));
    if (parser.isSet(o.Symbols))
        result.Chars = SymbolsByName(parser.value(o.Symbols));
    if (parser.isSet(o.Slot))
        result.Slot = IntegerValue(parser, o.Slot, 0, 10);
    // Three outcomes: --color stores true, --mono stores false, and neither leaves Color unset for
    // the settings to decide. Since both together were refused above, testing --color alone tells
    // the two apart.
    if (parser.isSet(o.Color) || parser.isSet(o.Mono))
        result.Color = parser.isSet(o.Color);
    result.Title = OptionalText(parser, o.Title);
    if (parser.isSet(o.BgColor))
        result.BgColor = HtmlColorValue(parser.value(o.BgColor));
    result.Background = OptionalText(parser, o.Background);
    if (parser.isSet(o.Match))
        result.Matching = MatchingByName(parser.value(o.Match));
    if (parser.isSet(o.Dither))
        result.Dithering = DitheringByName(parser.value(o.Dither));
    // Can only switch the cells on. Without the flag the field stays unset rather than false, so a
    // settings file still has its say.
    if (parser.isSet(o.Cells))
        result.ColorCells = true;
}

void ReadConversionOptions(const QCommandLineParser &parser, const TOptionSet &o, TConvertOptions &result)
{
    // With these three pairs refused, both sides of the scaling can be set only through --fit.
    // --columns 80 leaves Rows at 0, which lets the height follow the picture.
    RejectBoth(parser, o.Columns, o.Rows);
    RejectBoth(parser, o.Fit, o.Columns);
    RejectBoth(parser, o.Fit, o.Rows);
    if (parser.isSet(o.Columns))
        result.Scaling.Columns = IntegerValue(parser, o.Columns, 1, MaxCells);
    if (parser.isSet(o.Rows))
        result.Scaling.Rows = IntegerValue(parser, o.Rows, 1, MaxCells);
    if (parser.isSet(o.Fit))
        result.Scaling = FitValue(parser.value(o.Fit));
    result.Invert = parser.isSet(o.Invert);
    if (parser.isSet(o.Brightness))
        result.Brightness =
            IntegerValue(parser, o.Brightness, TPictureAdjustments::kMinLevel, TPictureAdjustments::kMaxLevel);
    if (parser.isSet(o.Contrast))
        result.Contrast =
            IntegerValue(parser, o.Contrast, TPictureAdjustments::kMinLevel, TPictureAdjustments::kMaxLevel);
    if (parser.isSet(o.Gamma))
        result.Gamma = GammaValue(parser.value(o.Gamma));
}

void ReadOutputOptions(const QCommandLineParser &parser, const TOptionSet &o, TConvertOptions &result)
{
    RejectBoth(parser, o.Output, o.OutputDir);
    result.OutputFile = parser.value(o.Output);
    result.OutputDir = parser.value(o.OutputDir);
    if (parser.isSet(o.OutputDir) && result.OutputDir.isEmpty())
        throw TUsageError(QStringLiteral("--output-dir wants a directory"));
    // An empty name must be refused here, since an empty OutputFile means standard output and the
    // mistake would pass unnoticed.
    if (parser.isSet(o.Output) && result.OutputFile.isEmpty())
        throw TUsageError(QStringLiteral("-o wants a file name"));
    // OutputFile and OutputDir have to be stored before this, because ToStandardOutput reads them.
    // A given format wins over the file's suffix. With --output-dir alone the file name is empty,
    // so the suffix lookup yields Text; for standard output the default, also Text, is left as it
    // is.
    result.FormatGiven = parser.isSet(o.Format);
    if (result.FormatGiven)
        result.Format = FormatByName(parser.value(o.Format));
    else if (!result.ToStandardOutput())
        result.Format = FormatByFileName(result.OutputFile);
    if (parser.isSet(o.Colors))
        result.Colors = ColorsByName(parser.value(o.Colors));
    // 0 cannot be asked for: it is the field's own value for "not given", which RunConversion
    // replaces by the machine's thread count.
    if (parser.isSet(o.Jobs))
        result.Jobs = IntegerValue(parser, o.Jobs, 1, 1024);
}

void ReadAnimationOptions(const QCommandLineParser &parser, const TOptionSet &o, TAnimationOptions &result)
{
    if (parser.isSet(o.Animate)) {
        const QString when = parser.value(o.Animate);
        if (when != "on" && when != "off")
            throw TUsageError(QStringLiteral("--animate wants on or off, not '%1'").arg(when));
        // Written only when --animate was given; otherwise the default of TAnimationOptions
        // stands.
        result.Off = when == "off";
    }
    if (parser.isSet(o.Loops))
        result.Loops = IntegerValue(parser, o.Loops, 1, 1000000);
    if (parser.isSet(o.Duration)) {
        bool ok = false;
        const double seconds = parser.value(o.Duration).toDouble(&ok);
        // Negated for the same reason as in GammaValue: "nan" fails both comparisons and must be
        // refused. The lower bound is exclusive, the upper one inclusive.
        if (!ok || !(seconds > 0 && seconds <= 86400))
            throw TUsageError(QStringLiteral("--duration wants seconds from 0 to 86400, not '%1'")
                                  .arg(parser.value(o.Duration)));
        result.DurationSeconds = seconds;
    }
    if (parser.isSet(o.Speed))
        ReadSpeed(parser.value(o.Speed), result);
    result.EachFrame = parser.isSet(o.Frames);
}

} // namespace

TConvertOptions ParseConvertOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    TOptionSet o;
    o.AddTo(parser);
    // parse() reports errors through its return value, where process() would print them and end
    // the program itself. It takes the first list entry for the program name and skips it, so one
    // is put in front of the arguments.
    if (!parser.parse(QStringList{ProgramName} + arguments))
        throw TUsageError(ParserMessage(parser.errorText()));

    TConvertOptions result;
    result.Help = parser.isSet(o.Help);
    result.Version = parser.isSet(o.Version);
    // Returns before any value is checked, so --help works without a picture and beside a bad
    // value such as --size 0. An unknown option has already failed in parse().
    if (result.Help || result.Version)
        return result;

    // The readers fill separate fields and do not depend on each other. Their order decides only
    // which error is reported when a command line has several.
    ReadSettingsOptions(parser, o, result);
    ReadOutputOptions(parser, o, result);
    ReadConversionOptions(parser, o, result);
    ReadAnimationOptions(parser, o, result.Animation);
    result.Pictures = parser.positionalArguments();
    // Standard input is considered only when no picture was named; it then becomes an ordinary
    // entry of the list under its special name.
    if (result.Pictures.isEmpty() && StandardInputCarriesData())
        result.Pictures = {QLatin1String(kStandardInputName)};
    if (result.Pictures.isEmpty())
        throw TUsageError(QStringLiteral("no picture given"));
    if (result.Animation.EachFrame && result.OutputDir.isEmpty())
        throw TUsageError(QStringLiteral("--frames needs --output-dir"));
    // One file or standard output cannot hold several results. This also catches several pictures
    // with -o, because -o and --output-dir exclude each other and the directory is therefore
    // empty.
    if (result.Pictures.size() > 1 && result.OutputDir.isEmpty())
        throw TUsageError(QStringLiteral("several pictures need --output-dir"));
    return result;
}

// The leading dot is part of the result. Png and Apng share ".png", so the extension alone does
// not tell a still picture from an animated one.
QString FormatExtension(TOutputFormat format)
{
    switch (format) {
    case TOutputFormat::Html:
        return QStringLiteral(".htm");
    case TOutputFormat::Rtf:
        return QStringLiteral(".rtf");
    case TOutputFormat::Ansi:
        return QStringLiteral(".ans");
    case TOutputFormat::Png:
    case TOutputFormat::Apng:
        return QStringLiteral(".png");
    case TOutputFormat::Gif:
        return QStringLiteral(".gif");
    case TOutputFormat::Svg:
        return QStringLiteral(".svg");
    case TOutputFormat::Cast:
        return QStringLiteral(".cast");
    // Leaves the switch for the return below it. Naming Text instead of writing a default lets the
    // compiler warn when a new format is not handled.
    case TOutputFormat::Text:
        break;
    }
    return QStringLiteral(".txt");
}

namespace {

// The best picture a terminal of colour shows, in as many colours as it has: block elements
// shaped in two colours each.
// What the command line or a settings file chose is kept.
void UseTerminalPicture(TConvertOptions &options)
{
    // Any settings file, whatever it contains, turns these defaults off, because at this point its
    // choices are not known here.
    if (!options.SettingsFile.isEmpty())
        return;
    // Chars is also set when --symbols was used, so that choice is kept too.
    if (!options.Chars && !options.Slot)
        options.Chars = SymbolSetChars(TSymbolSet::Blocks);
    if (!options.Matching && !options.ColorCells)
        options.Matching = TMatching::Shape;
}

bool DefaultsForTheTerminal(const TConvertOptions &options, const TOutputTerminal &terminal)
{
    // Stricter than ToStandardOutput: "-o -" names standard output explicitly and does not count
    // here. On a terminal it therefore keeps plain text, while leaving -o out gives ansi text.
    const bool plainStandardOutput = options.OutputFile.isEmpty() && options.OutputDir.isEmpty();
    return terminal.IsTerminal && plainStandardOutput && !options.FormatGiven;
}

// Terminals that would show the question rather than answer it: the Linux console reads no
// device control strings, and a dumb terminal no escapes at all.
bool ShowsTheQuestion(const QString &term)
{
    return term == QLatin1String("dumb") || term == QLatin1String("linux") || term.startsWith(QLatin1String("linux-"));
}

// NO_COLOR gives way to a colour asked for on the command line.
bool ColourRefused(const TConvertOptions &options, const TOutputTerminal &terminal)
{
    // Only --color overrides the variable; an unset Color and --mono both count as false here.
    return terminal.NoColor && !options.Color.value_or(false);
}

} // namespace

// The picture leaves a row above it for the command that shows it and one below for the next
// prompt, so that both stay in sight with the whole picture between them.
TScaling TerminalFit(const TOutputTerminal &terminal)
{
    // 80 columns by 24 rows give {80, 22}. With two rows or fewer, which includes 0 for unknown,
    // the height becomes 0 and follows the picture instead of turning negative.
    return {std::max(terminal.Columns, 0), terminal.Rows > 2 ? terminal.Rows - 2 : 0};
}

void ApplyTerminalDefaults(TConvertOptions &options, const TOutputTerminal &terminal)
{
    // Done for every destination, files included, and before the early return, so Colors is set
    // once this method has run. The dereference further down depends on it.
    if (!options.Colors)
        options.Colors = ColourRefused(options, terminal) ? TAnsiColors::None : TerminalColors(terminal);
    // Covers ansi text asked for with --format, which the early return below would otherwise leave
    // unmarked.
    options.ForTerminal = terminal.IsTerminal && options.ToStandardOutput() && options.Format == TOutputFormat::Ansi;
    if (!DefaultsForTheTerminal(options, terminal))
        return;
    options.Format = TOutputFormat::Ansi;
    options.ForTerminal = true;
    // A size on the command line, even of one side only, replaces the terminal's size altogether;
    // the two are not mixed.
    if (!options.Scaling.Any()) {
        options.Scaling = TerminalFit(terminal);
        options.ScalingFromTerminal = true;
    }
    // Block elements are chosen only when colours will be shown. With --mono, or with no colours
    // available, the characters and the matching stay as they were.
    if (*options.Colors != TAnsiColors::None && options.Color.value_or(true))
        UseTerminalPicture(options);
}

bool WorthAskingTerminal(const TConvertOptions &options, const TOutputTerminal &terminal)
{
    // Format still holds its parsed value at this point, so a format that was not given counts as
    // ansi text instead of being compared.
    const bool ansi = !options.FormatGiven || options.Format == TOutputFormat::Ansi;
    // Each condition rules out a case where the answer would change nothing: colours fixed by
    // --colors, switched off by --mono or NO_COLOR, or already known to be 24-bit. The last one
    // keeps the question off terminals that would print it.
    return terminal.IsTerminal && options.ToStandardOutput() && ansi && !options.Colors &&
           options.Color.value_or(true) && !ColourRefused(options, terminal) &&
           AnsiColorsFor(terminal.ColorTerm, terminal.Term) != TAnsiColors::TrueColor && !ShowsTheQuestion(terminal.Term);
}

TAnsiColors TerminalColors(const TOutputTerminal &terminal)
{
    // The answer can only raise the result. A "no" or a missing answer falls back to the
    // environment, and a dumb terminal is never raised by an answer.
    if (terminal.TrueColorAnswer.value_or(false) && terminal.Term != QLatin1String("dumb"))
        return TAnsiColors::TrueColor;
    return AnsiColorsFor(terminal.ColorTerm, terminal.Term);
}

namespace {

QString PictureKindName(TOutputFormat format)
{
    switch (format) {
    case TOutputFormat::Svg:
        return QStringLiteral("SVG");
    case TOutputFormat::Gif:
        return QStringLiteral("GIF");
    case TOutputFormat::Apng:
        return QStringLiteral("APNG");
    default:
        return QStringLiteral("PNG");
    }
}

} // namespace

void CheckTerminalOutput(const TConvertOptions &options, const TOutputTerminal &terminal)
{
    // ToStandardOutput includes "-o -", so naming standard output explicitly does not get round
    // this. Output redirected to a file or pipe is not a terminal and passes.
    if (terminal.IsTerminal && options.ToStandardOutput() && IsPictureFormat(options.Format))
        throw TUsageError(QStringLiteral("a %1 picture is not written to a terminal; name a file with -o")
                              .arg(PictureKindName(options.Format)));
}

// Terminals that show 24-bit colour say so in COLORTERM; the terminal database knows the rest
// by TERM, and names it does not know still say what they are.
TAnsiColors AnsiColorsFor(const QString &colorTerm, const QString &term)
{
    // The order decides the result: COLORTERM is tested first, so it wins even over a TERM of
    // "dumb", and "dumb" is settled before the database is consulted.
    if (colorTerm == "truecolor" || colorTerm == "24bit")
        return TAnsiColors::TrueColor;
    if (term == "dumb")
        return TAnsiColors::None;
    if (const std::optional<TAnsiColors> known = TerminfoColors(term))
        return *known;
    // Reached only for names the database does not know. A name containing "direct" gives 24-bit
    // colour and one containing "256color" gives 256 colours; a name with neither, or an empty
    // one, ends at 16.
    if (term.contains("direct"))
        return TAnsiColors::TrueColor;
    if (term.contains("256color"))
        return TAnsiColors::Palette256;
    return TAnsiColors::Palette16;
}

QString ConvertVersionText()
{
    return QStringLiteral("skribly-convert %1\n").arg(QLatin1String(kSkriblyVersion));
}

QString ConvertUsageText()
{
    return QStringLiteral("Usage: skribly-convert [options] PICTURE...\n"
                          "Try 'skribly-convert --help' for more information.\n");
}
