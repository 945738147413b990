#pragma once

#include "error.h"
#include "render_options.h"

#include <QString>
#include <QStringList>
#include <optional>

// The three kinds of file the converter writes, as the desktop program's save dialog offers them.
enum class TOutputFormat { Html, Rtf, Text };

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
    int Columns = 0; // 0: the picture keeps its own size
    int Jobs = 0;    // 0: one per core

    bool ToStandardOutput() const { return OutputDir.isEmpty() && (OutputFile.isEmpty() || OutputFile == "-"); }
};

// Reads the arguments that follow the program name. Throws TUsageError on bad usage.
TConvertOptions ParseConvertOptions(const QStringList &arguments);

QString FormatExtension(TOutputFormat format);
QString ConvertVersionText();
QString ConvertUsageText();
QString ConvertHelpText();
