#include "font_system.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <fontconfig/fontconfig.h>

namespace {

QByteArrayList TakeStrings(FcStrList *list)
{
    QByteArrayList strings;
    if (!list)
        return strings;
    while (const FcChar8 *s = FcStrListNext(list))
        strings << QByteArray(reinterpret_cast<const char *>(s));
    FcStrListDone(list);
    return strings;
}

// Every file of the family: the regular face draws the glyphs, the styled one sizes the cell,
// and a family's faces are installed and removed together.
QByteArrayList FamilyFiles(FcConfig *config, const QString &family)
{
    QByteArrayList files;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    if (FcFontSet *set = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files << QByteArray(reinterpret_cast<const char *>(file));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return files;
}

QFont RegularFont(const TFontDesc &desc)
{
    QFont font = desc.ToQFont();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The families the font system draws with after fontconfig's substitutions: the glyphs' own,
// with those of the fonts that stand in for characters the font lacks, and the one whose widest
// character sizes the cell.
QStringList DrawnFamilies(const TFontDesc &font, const QString &chars)
{
    QStringList families{QFontInfo(font.ToQFont()).family()};
    QTextLayout layout(chars, RegularFont(font));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        families << run.rawFont().familyName();
    families.removeDuplicates();
    return families;
}

// A user's own configuration may appear after a table was measured; fontconfig lists only the
// files it read, so the places it would read are stamped too, present or not.
QByteArrayList UserConfigPlaces()
{
    const QByteArray home = qgetenv("HOME");
    QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    if (!configHome.startsWith('/'))
        configHome = home + "/.config";
    return {configHome + "/fontconfig", configHome + "/fontconfig/fonts.conf", configHome + "/fontconfig/conf.d",
            home + "/.fonts.conf", home + "/.fonts.conf.d"};
}

} // namespace

TFontSystem::TFontSystem(char *programName) : Argv{programName, nullptr} {}

TFontSystem::~TFontSystem() = default;

TGlyphTable TFontSystem::Table(const TFontDesc &font, const QString &chars)
{
    if (!App)
        App = std::make_unique<QGuiApplication>(Argc, Argv);
    return TMeasuredGlyphTables().Table(font, chars);
}

QByteArrayList TFontSystem::Files(const TFontDesc &font, const QString &chars)
{
    FcConfig *config = FcConfigGetCurrent();
    QByteArrayList files;
    for (const QString &family : DrawnFamilies(font, chars))
        files << FamilyFiles(config, family);
    files << TakeStrings(FcConfigGetConfigFiles(config)) << TakeStrings(FcConfigGetFontDirs(config))
          << TakeStrings(FcConfigGetConfigDirs(config)) << UserConfigPlaces();
    return files;
}
