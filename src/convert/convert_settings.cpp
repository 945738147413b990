#include "convert_settings.h"

#include "config.h"

#include <QFile>
#include <QFileInfo>

namespace {

void LoadSettingsFile(TConfig &config, const QString &fileName)
{
    // Load treats a missing file as "all defaults", which is right for the desktop program but
    // would hide a mistyped name here.
    QFile file(fileName);
    // Opening the file proves that it can be read; a directory is refused too.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw TUsageError(QStringLiteral("cannot read the settings file '%1'").arg(fileName));
    file.close();
    // Load takes no name, so FileName has to be set before it.
    config.FileName = QFileInfo(fileName).absoluteFilePath();
    config.Load();
}

} // namespace

TConvertSettings ResolveSettings(const TConvertOptions &options)
{
    TConfig config;
    if (!options.SettingsFile.isEmpty())
        LoadSettingsFile(config, options.SettingsFile);

    TConvertSettings s;
    s.Font = config.GetFont();
    // A terminal draws its text in its own font, which is fontconfig's monospace unless the user
    // chose another: the text is measured in it, unless the command line or a settings file names
    // a font (every settings file the program writes names one).
    if (options.ForTerminal && options.SettingsFile.isEmpty())
        s.Font.Name = QStringLiteral("monospace");
    if (options.FontName)
        s.Font.Name = *options.FontName;
    if (options.FontSize)
        s.Font.Size = *options.FontSize;
    if (options.Chars)
        s.Chars = *options.Chars;
    else
        s.Chars = config.GetCharSet(options.Slot.value_or(config.CharSetIndex));
    const bool terminal = options.Format == TOutputFormat::Ansi || options.Format == TOutputFormat::Cast;
    s.Color = options.Color.value_or(terminal || config.AllowColor);
    s.Rendering.Matching = options.Matching.value_or(config.Rendering.Matching);
    s.Rendering.Dithering = options.Dithering.value_or(config.Rendering.Dithering);
    s.Rendering.ColorCells = options.ColorCells.value_or(config.Rendering.ColorCells);
    s.HtmlTitle = options.Title.value_or(config.HtmlTitle);
    s.HtmlBgColor = options.BgColor.value_or(config.HtmlBgColor);
    s.HtmlBackground = options.Background.value_or(config.HtmlBackground);
    s.Scaling = options.Scaling;
    s.Adjustments.Brightness = options.Brightness.value_or(config.Adjustments.Brightness);
    s.Adjustments.Contrast = options.Contrast.value_or(config.Adjustments.Contrast);
    s.Adjustments.Gamma = options.Gamma.value_or(config.Adjustments.Gamma);
    s.Adjustments.Invert = options.Invert || config.Adjustments.Invert;
    s.AnsiColors = s.Color ? options.Colors.value_or(TAnsiColors::Palette16) : TAnsiColors::None;
    return s;
}
