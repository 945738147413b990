#include "unscaled_font.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <fontconfig/fontconfig.h>

namespace {

// Qt drops hinting whenever any screen is scaled; unscaled, it takes fontconfig's setting, which
// is left to Qt then so that a desktop's own setting still counts.
bool ScreenIsScaled()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && app->devicePixelRatio() != 1.0;
}

QFont::HintingPreference AsPreference(int hintStyle)
{
    switch (hintStyle) {
    case FC_HINT_NONE:
        return QFont::PreferNoHinting;
    case FC_HINT_SLIGHT:
        return QFont::PreferVerticalHinting;
    default:
        return QFont::PreferFullHinting;
    }
}

// The hint style fontconfig gives the font, as Qt reads it for an unscaled screen: full where
// the configuration names none.
QFont::HintingPreference ConfiguredHinting(const QFont &font, qreal pixelSize)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(font.family().toUtf8().constData()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    FcPatternAddInteger(pattern, FC_WEIGHT, font.bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    int hintStyle = FC_HINT_FULL;
    if (match)
        FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return AsPreference(hintStyle);
}

// Each glyph of a table is drawn with its font; the configuration is asked once a font.
QFont::HintingPreference CachedHinting(const QFont &font, qreal pixelSize)
{
    static QMutex mutex;
    static QHash<QString, QFont::HintingPreference> known;
    const QString key = font.key() + QLatin1Char('/') + QString::number(pixelSize);
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    return *known.insert(key, ConfiguredHinting(font, pixelSize));
}

} // namespace

QFont UnscaledFont(const TFontDesc &desc, qreal pixelSize)
{
    QFont font = desc.ToQFont();
    if (ScreenIsScaled())
        font.setHintingPreference(CachedHinting(font, pixelSize));
    return font;
}
