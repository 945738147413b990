#include "convert_options.h"

#include "color.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString ProgramName = QStringLiteral("skribly-convert");

struct TOptionSet {
    QCommandLineOption Help{{"h", "help"}};
    QCommandLineOption Version{"version"};
    QCommandLineOption Format{"format", {}, "format"};
    QCommandLineOption Output{"o", {}, "file"};
    QCommandLineOption OutputDir{"output-dir", {}, "dir"};
    QCommandLineOption Font{"font", {}, "name"};
    QCommandLineOption Size{"size", {}, "points"};
    QCommandLineOption Chars{"chars", {}, "text"};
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
    QCommandLineOption Jobs{{"j", "jobs"}, {}, "n"};

    void AddTo(QCommandLineParser &parser) const
    {
        for (const QCommandLineOption *o : {&Help, &Version, &Format, &Output, &OutputDir, &Font, &Size, &Chars,
                                            &Slot, &Settings, &Color, &Mono, &Title, &BgColor, &Background,
                                            &Match, &Dither, &Cells, &Columns, &Jobs})
            parser.addOption(*o);
    }
};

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

std::optional<QString> OptionalText(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    return parser.value(option);
}

TOutputFormat FormatByName(const QString &name)
{
    const QString n = name.toLower();
    if (n == "html")
        return TOutputFormat::Html;
    if (n == "rtf")
        return TOutputFormat::Rtf;
    if (n == "txt")
        return TOutputFormat::Text;
    throw TUsageError(QStringLiteral("--format wants html, rtf or txt, not '%1'").arg(name));
}

TOutputFormat FormatByFileName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "htm" || suffix == "html")
        return TOutputFormat::Html;
    if (suffix == "rtf")
        return TOutputFormat::Rtf;
    return TOutputFormat::Text;
}

TMatching MatchingByName(const QString &name)
{
    if (name == "classic")
        return TMatching::Classic;
    if (name == "detail")
        return TMatching::Detail;
    throw TUsageError(QStringLiteral("--match wants classic or detail, not '%1'").arg(name));
}

TDithering DitheringByName(const QString &name)
{
    if (name == "none")
        return TDithering::None;
    if (name == "diffusion")
        return TDithering::Diffusion;
    throw TUsageError(QStringLiteral("--dither wants none or diffusion, not '%1'").arg(name));
}

quint32 HtmlColorValue(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!form.match(text).hasMatch())
        throw TUsageError(QStringLiteral("--bgcolor wants a colour as #RRGGBB, not '%1'").arg(text));
    const uint rgb = text.mid(1).toUInt(nullptr, 16);
    return MakeColor(int(rgb >> 16), int(rgb >> 8), int(rgb));
}

// Qt words its messages as sentences; ours follow the program name after a colon.
QString ParserMessage(QString text)
{
    text = text.simplified();
    if (text.endsWith('.'))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

void RejectBoth(const QCommandLineParser &parser, const QCommandLineOption &a, const QCommandLineOption &b)
{
    if (parser.isSet(a) && parser.isSet(b))
        throw TUsageError(QStringLiteral("--%1 and --%2 cannot be used together")
                              .arg(a.names().constLast(), b.names().constLast()));
}

void ReadSettingsOptions(const QCommandLineParser &parser, const TOptionSet &o, TConvertOptions &result)
{
    RejectBoth(parser, o.Chars, o.Slot);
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
    if (parser.isSet(o.Slot))
        result.Slot = IntegerValue(parser, o.Slot, 0, 10);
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
    if (parser.isSet(o.Cells))
        result.ColorCells = true;
}

void ReadOutputOptions(const QCommandLineParser &parser, const TOptionSet &o, TConvertOptions &result)
{
    RejectBoth(parser, o.Output, o.OutputDir);
    result.OutputFile = parser.value(o.Output);
    result.OutputDir = parser.value(o.OutputDir);
    if (parser.isSet(o.OutputDir) && result.OutputDir.isEmpty())
        throw TUsageError(QStringLiteral("--output-dir wants a directory"));
    if (parser.isSet(o.Output) && result.OutputFile.isEmpty())
        throw TUsageError(QStringLiteral("-o wants a file name"));
    if (parser.isSet(o.Format))
        result.Format = FormatByName(parser.value(o.Format));
    else if (!result.ToStandardOutput())
        result.Format = FormatByFileName(result.OutputFile);
    if (parser.isSet(o.Columns))
        result.Columns = IntegerValue(parser, o.Columns, 1, 100000);
    if (parser.isSet(o.Jobs))
        result.Jobs = IntegerValue(parser, o.Jobs, 1, 1024);
}

} // namespace

TConvertOptions ParseConvertOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    TOptionSet o;
    o.AddTo(parser);
    if (!parser.parse(QStringList{ProgramName} + arguments))
        throw TUsageError(ParserMessage(parser.errorText()));

    TConvertOptions result;
    result.Help = parser.isSet(o.Help);
    result.Version = parser.isSet(o.Version);
    if (result.Help || result.Version)
        return result;

    ReadSettingsOptions(parser, o, result);
    ReadOutputOptions(parser, o, result);
    result.Pictures = parser.positionalArguments();
    if (result.Pictures.isEmpty())
        throw TUsageError(QStringLiteral("no picture given"));
    if (result.Pictures.size() > 1 && result.OutputDir.isEmpty())
        throw TUsageError(QStringLiteral("several pictures need --output-dir"));
    return result;
}

QString FormatExtension(TOutputFormat format)
{
    switch (format) {
    case TOutputFormat::Html:
        return QStringLiteral(".htm");
    case TOutputFormat::Rtf:
        return QStringLiteral(".rtf");
    case TOutputFormat::Text:
        break;
    }
    return QStringLiteral(".txt");
}

QString ConvertVersionText()
{
    return QStringLiteral("skribly-convert 1.0.0.3\n");
}

QString ConvertUsageText()
{
    return QStringLiteral("Usage: skribly-convert [options] PICTURE...\n"
                          "Try 'skribly-convert --help' for more information.\n");
}

QString ConvertHelpText()
{
    return QStringLiteral(
        "Usage: skribly-convert [options] PICTURE...\n"
        "Turns pictures into text art with the engine and writers of Skribly.\n"
        "\n"
        "Output:\n"
        "  --format html|rtf|txt  kind of file (default: from the -o name's extension, else txt)\n"
        "  -o FILE                write the one picture's result to FILE ('-': standard output)\n"
        "  --output-dir DIR       write each picture's result to DIR, named after the picture\n"
        "                         (.htm, .rtf or .txt)\n"
        "  Without -o or --output-dir the result goes to standard output.\n"
        "\n"
        "Settings (default: those of a new Skribly, or of the settings file):\n"
        "  --settings FILE        take font, character set, colour mode and HTML settings\n"
        "                         from a Skribly.cfg (the file is only read)\n"
        "  --font NAME            font face, for example \"Courier New\"\n"
        "  --size POINTS          font size in points\n"
        "  --chars TEXT           the character set, lightest first\n"
        "  --slot N               the character set of slot N (0 to 10) of the settings file\n"
        "  --color, --mono        colour each character with its part of the picture, or not\n"
        "  --title TEXT           title of the HTML page\n"
        "  --bgcolor #RRGGBB      background colour of the HTML page and the rich text\n"
        "  --background TEXT      background picture of the HTML page\n"
        "  --match classic|detail choose each character by its tone alone (classic), or also\n"
        "                         by where its ink lies in the cell (detail)\n"
        "  --dither none|diffusion  carry each character's tone error on to its neighbours\n"
        "  --cells                colour each character's background with its part of the\n"
        "                         picture\n"
        "\n"
        "Conversion:\n"
        "  --columns N            scale the picture first so that each row has N characters\n"
        "  -j, --jobs N           convert N pictures at once (default: one per core)\n"
        "\n"
        "  -h, --help             show this text\n"
        "  --version              show the version\n"
        "\n"
        "Exit status: 0 all converted, 1 a picture failed (the others are still converted),\n"
        "2 bad usage.\n");
}
