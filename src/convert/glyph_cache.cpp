#include "glyph_cache.h"

#include "regular_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

namespace {

// Far above the table of any character set a person types; a larger file is not ours.
constexpr qint64 kMaxEntryBytes = 16 * 1024 * 1024;

// The environment that decides which font the font system chooses and at what resolution it
// draws: a table measured under other values is another table.
constexpr const char *kFontEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
    "HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
    "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE",
    "QT_QPA_PLATFORM", "QT_QPA_FONTDIR", "QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
    "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI",
};

bool StampsHold(const std::vector<TFileStamp> &stamps)
{
    return std::all_of(stamps.begin(), stamps.end(),
                       [](const TFileStamp &stamp) { return StampOf(stamp.Path) == stamp; });
}

// The table holds exactly the set's characters, in order and in the regular style.
bool TableFitsChars(const TGlyphTable &table, const QString &chars)
{
    const QList<uint> codes = chars.toUcs4();
    if (qsizetype(table.Chars.size()) != codes.size())
        return false;
    for (size_t i = 0; i < table.Chars.size(); ++i) {
        const TCharRec &rec = table.Chars[i];
        if (rec.Ch != char32_t(codes[qsizetype(i)]) || !rec.Style.IsPlain())
            return false;
    }
    return true;
}

// Written beside the entry and renamed over it, so that a reader finds the old file or the new
// one whole. Not flushed to the disk, which would cost a cold start more than measuring: a file
// that a crash leaves torn fails its checksum and is measured again.
void WriteEntry(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return;
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0)
        file.setAutoRemove(false);
}

std::vector<TFileStamp> StampsOf(QByteArrayList files)
{
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::vector<TFileStamp> stamps;
    for (const QByteArray &file : files)
        stamps.push_back(StampOf(file));
    return stamps;
}

} // namespace

QString GlyphCacheDir()
{
    const QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (QDir::isAbsolutePath(cacheHome))
        return cacheHome + QStringLiteral("/skribly");
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return home + QStringLiteral("/.cache/skribly");
    return {};
}

TGlyphCache::TGlyphCache(QString dir, qreal dpi, TGlyphTableSource &measure, TFontDependencies &dependencies)
    : Dir(std::move(dir)), Dpi(dpi), Measure(measure), Dependencies(dependencies)
{
}

TGlyphTable TGlyphCache::Table(const TFontDesc &font, const QString &chars)
{
    if (Dir.isEmpty())
        return Measure.Table(font, chars);
    const QByteArray key = Key(font, chars);
    const QString path = PathOf(key);
    if (std::optional<TGlyphTable> table = Recall(path, key, chars))
        return std::move(*table);
    TGlyphTable table = Measure.Table(font, chars);
    if (table.Dpi == Dpi)
        Keep(path, key, table, font, chars);
    return table;
}

QString TGlyphCache::EntryPath(const TFontDesc &font, const QString &chars) const
{
    return PathOf(Key(font, chars));
}

QString TGlyphCache::PathOf(const QByteArray &key) const
{
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return Dir + QLatin1Char('/') + QString::fromLatin1(hash.left(32)) + QStringLiteral(".glyphs");
}

// Every field is written with its length or its fixed size, so two different descriptions never
// give the same key.
QByteArray TGlyphCache::Key(const TFontDesc &font, const QString &chars) const
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << font.Name << qint32(font.Size) << font.Bold << font.Italic << font.Underline << font.StrikeOut
        << quint32(font.Color) << chars << double(Dpi);
    for (const char *name : kFontEnvironment)
        out << QByteArray(name) << qEnvironmentVariableIsSet(name) << qgetenv(name);
    return key;
}

std::optional<TGlyphTable> TGlyphCache::Recall(const QString &path, const QByteArray &key,
                                               const QString &chars) const
{
    QFile file;
    if (!OpenRegularFile(path, file))
        return std::nullopt;
    // Read to a bound, not to the end: something that is no file of ours may never end. A
    // buffer of the bound's size would cost more than reading the table.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxEntryBytes) + 1);
    if (bytes.size() > kMaxEntryBytes)
        return std::nullopt;
    std::optional<TGlyphCacheEntry> entry = DecodeGlyphCacheEntry(bytes);
    if (!entry || entry->Key != key || !StampsHold(entry->Stamps) || !TableFitsChars(entry->Table, chars))
        return std::nullopt;
    return std::move(entry->Table);
}

void TGlyphCache::Keep(const QString &path, const QByteArray &key, const TGlyphTable &table, const TFontDesc &font,
                       const QString &chars)
{
    const QByteArray bytes = EncodeGlyphCacheEntry({key, StampsOf(Dependencies.Files(font, chars)), table});
    if (bytes.size() <= kMaxEntryBytes && QDir().mkpath(Dir))
        WriteEntry(path, bytes);
}
