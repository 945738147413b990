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

using TPatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// The pattern of a family name, or of no name, as fontconfig's configuration rewrites it before
// matching: its aliases (Courier, monospace) give families of their own.
TPatternPtr Substituted(FcConfig *config, const QString &family)
{
    TPatternPtr pattern(FcPatternCreate(), FcPatternDestroy);
    if (!family.isEmpty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    return pattern;
}

QStringList FamiliesOf(const FcPattern *pattern)
{
    QStringList families;
    FcChar8 *family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        families << QString::fromUtf8(reinterpret_cast<const char *>(family)).toCaseFolded();
    return families;
}

bool IsInstalledFamily(FcConfig *config, const QString &family)
{
    TPatternPtr pattern(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *set = FcFontList(config, pattern.get(), objects);
    const bool installed = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    return installed;
}

// Whether fontconfig knows the name: a family installed, a generic name the fonts of any pattern
// come from (sans-serif), or an alias its configuration turns into families other than those a
// pattern of no name is given, or into the same ones in another order (Sans).
bool IsKnownFamily(FcConfig *config, const QString &family)
{
    if (IsInstalledFamily(config, family))
        return true;
    const QStringList fallback = FamiliesOf(Substituted(config, {}).get());
    const QString name = family.toCaseFolded();
    if (fallback.contains(name))
        return true;
    QStringList given = FamiliesOf(Substituted(config, family).get());
    given.removeAll(name);
    return given != fallback;
}

QString MatchedFamily(FcConfig *config, const QString &family)
{
    TPatternPtr pattern = Substituted(config, family);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TPatternPtr match(FcFontMatch(config, pattern.get(), &result), FcPatternDestroy);
    FcChar8 *matched = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(matched));
}

} // namespace

QString FamilyInsteadOf(const QString &family)
{
    FcConfig *config = FcConfigGetCurrent();
    if (!config || IsKnownFamily(config, family))
        return {};
    const QString instead = MatchedFamily(config, family);
    return instead.isEmpty() ? QStringLiteral("the default font") : instead;
}

TFontSystem::TFontSystem(char *programName) : Argv{programName, nullptr} {}

TFontSystem::~TFontSystem() = default;

// A font name that no installed font or alias answers to draws with another font: the table says
// which, so that a run recalling it from the cache can say so as well as the run that measured.
TGlyphTable TFontSystem::Table(const TFontDesc &font, const QString &chars)
{
    if (!App)
        App = std::make_unique<QGuiApplication>(Argc, Argv);
    TGlyphTable table = TMeasuredGlyphTables().Table(font, chars);
    table.FontInstead = FamilyInsteadOf(font.Name);
    return table;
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
