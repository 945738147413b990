#pragma once

#include "color.h"
#include "font_desc.h"
#include "picture_adjustments.h"
#include "render_options.h"
#include "text_size.h"

#include <QString>
#include <QStringList>

class TProfileFile;

// Every user setting of the program and the settings file that keeps them between runs.
class TConfig {
public:
    TConfig();
    virtual ~TConfig() = default;

    void SetLocation(const QString &programPath);
    void SetDefaults();
    void Load();
    void Save() const;

    int GetCharSetCount() const;
    QString GetCharSetName(int index) const;
    bool IsPresetCharSet(int index) const;
    QString GetCharSet(int index) const;
    void SetCharSet(int index, const QString &text);
    void SetCharSetIndex(int index);
    void SetAllowColor(bool value);
    const TFontDesc &GetFont() const;
    void SetFont(const TFontDesc &font);
    void AddHistory(const QString &path);
    QString GetHistory(int index) const;

    TFontDesc Font;
    QStringList CharSets;
    qint32 CharSetIndex = 0;  // always a valid slot, 0 to 10
    bool AllowColor = false;
    QString HtmlTitle;
    TColor HtmlBgColor = 0xFFFFFF;
    QString HtmlBackground;
    bool UseCss = true;
    // Matching, dithering and cell colours; a file without the [RENDERING] section gives the
    // classic ones.
    TRenderOptions Rendering;
    // The size in characters, the changes made to the picture before matching, and whether
    // every change regenerates the text; a file without the [PICTURE] section gives the
    // picture's own size, unchanged, and no live preview.
    TTextSize TextSize;
    TPictureAdjustments Adjustments;
    bool Live = false;
    QString FileName;
    QStringList History;  // newest first, always five entries
    // The glyph table must be rebuilt before the next run. Set by Load and by the setters that
    // change the font, colour mode or character set; only the generate command clears it.
    bool Changed = true;

private:
    void ReadFrom(const TProfileFile &file);
    void WriteTo(TProfileFile &file) const;
    void ReadRendering(const TProfileFile &file);
    void WriteRendering(TProfileFile &file) const;
    void ReadPictureSection(const TProfileFile &file);
    void WritePictureSection(TProfileFile &file) const;
};
