#pragma once

#include "animation_options.h"
#include "ansi_writer.h"
#include "error.h"
#include "render_options.h"

#include <QString>
#include <QStringList>
#include <optional>

// The kinds of file the converter writes: those of the desktop program's save dialog, text
// for a terminal, an asciinema recording of the text played in one, and animated pictures of the
// text.
enum class TOutputFormat { Html, Rtf, Text, Ansi, Png, Svg, Cast, Gif, Apng };

// Whether the result is an animated picture of the text, each frame drawn as a PNG picture is.
inline bool IsAnimationPictureFormat(TOutputFormat format)
{
    return format == TOutputFormat::Gif || format == TOutputFormat::Apng;
}

// Whether the result is a picture of the text rather than text.
inline bool IsPictureFormat(TOutputFormat format)
{
    return format == TOutputFormat::Png || format == TOutputFormat::Svg || IsAnimationPictureFormat(format);
}

// The size in characters the picture is scaled to before the run; 0 leaves that side to follow
// the picture. Both set: the largest size that fits inside both. Neither: no scaling.
struct TScaling {
    int Columns = 0;
    int Rows = 0;

    bool Any() const { return Columns > 0 || Rows > 0; }
};

// A command line that cannot be carried out; the converter answers it with exit code 2.
class TUsageError : public TError {
public:
    using TError::TError;
};

// What the command line asked for. Settings left unset come from the settings file, or from
// the program's defaults when there is none.
struct TConvertOptions {
    bool Help = false;
    bool Version = false;

    QStringList Pictures;
    TOutputFormat Format = TOutputFormat::Text;
    bool FormatGiven = false;
    QString OutputFile; // empty or "-": standard output
    QString OutputDir;

    QString SettingsFile;
    std::optional<QString> FontName;
    std::optional<int> FontSize;
    std::optional<QString> Chars;
    std::optional<int> Slot;
    std::optional<bool> Color;
    std::optional<QString> Title;
    std::optional<quint32> BgColor;
    std::optional<QString> Background;
    std::optional<TMatching> Matching;
    std::optional<TDithering> Dithering;
    std::optional<bool> ColorCells;
    std::optional<TAnsiColors> Colors;
    bool Invert = false;
    std::optional<int> Brightness;
    std::optional<int> Contrast;
    std::optional<double> Gamma;
    TScaling Scaling;
    int Jobs = 0; // 0: one per core
    TAnimationOptions Animation;
    // The result is ansi text for a terminal's standard output (see ApplyTerminalDefaults).
    bool ForTerminal = false;
    // The scaling is the terminal's size, which an animation played on it follows.
    bool ScalingFromTerminal = false;

    bool ToStandardOutput() const { return OutputDir.isEmpty() && (OutputFile.isEmpty() || OutputFile == "-"); }
};

// Reads the arguments that follow the program name. Throws TUsageError on bad usage.
TConvertOptions ParseConvertOptions(const QStringList &arguments);

// Where standard output goes, as far as the defaults care.
struct TOutputTerminal {
    bool IsTerminal = false;
    int Columns = 0;   // 0: unknown
    int Rows = 0;      // 0: unknown
    QString ColorTerm; // $COLORTERM
    QString Term;      // $TERM
    bool NoColor = false; // $NO_COLOR set and not empty
    std::optional<bool> TrueColorAnswer; // what the terminal answered when asked, if it did
};

// The defaults that depend on where the result goes: a result for a terminal's standard output
// that asked for no format is ansi text that fits the terminal whole, on a terminal of colour
// drawn in block elements shaped in two colours each, and the colours of ansi text are those the
// terminal shows, none where NO_COLOR asks for none. Ansi text that goes to a terminal, asked
// for or by default, is marked ForTerminal.
void ApplyTerminalDefaults(TConvertOptions &options, const TOutputTerminal &terminal);
// The size a picture is scaled to that fits the terminal whole, with a row above it for the
// command that shows it and one below for the next prompt.
TScaling TerminalFit(const TOutputTerminal &terminal);
// The colours the terminal shows, from what it answered, COLORTERM, TERM and the terminal database.
TAnsiColors TerminalColors(const TOutputTerminal &terminal);
TAnsiColors AnsiColorsFor(const QString &colorTerm, const QString &term);
// Whether the terminal's answer could change the defaults: only for a picture bound for it, in
// colours not already chosen or known to be 24-bit.
bool WorthAskingTerminal(const TConvertOptions &options, const TOutputTerminal &terminal);
// A picture's bytes would garble a terminal's screen: throws TUsageError when one would go there.
void CheckTerminalOutput(const TConvertOptions &options, const TOutputTerminal &terminal);

QString FormatExtension(TOutputFormat format);
QString ConvertVersionText();
QString ConvertUsageText();
