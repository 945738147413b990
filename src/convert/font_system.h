#pragma once

#include "qt_parts.h"

#include <QGuiApplication>
#include <memory>

// The converter's font system, started only when a glyph table has to be measured: a table
// recalled from the cache needs neither the platform plugin nor fontconfig.
class TFontSystem : public TGlyphMeasurer {
public:
    explicit TFontSystem(char *programName);
    ~TFontSystem() override;

    // On the thread that runs main, before any other thread starts.
    TGlyphTable Table(const TFontDesc &font, const QString &chars) override;
    // The files of the families fontconfig gave the glyphs and the cell, and fontconfig's own
    // configuration files and font folders, whose change may give the font name another family.
    QByteArrayList Files(const TFontDesc &font, const QString &chars) override;

private:
    int Argc = 1;
    char *Argv[2];
    std::unique_ptr<QGuiApplication> App;
};

// The family fontconfig matches in place of a name it knows neither as an installed family nor
// as an alias (Courier, monospace); empty for a name it knows.
QString FamilyInsteadOf(const QString &family);
