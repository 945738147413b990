#pragma once

#include "glyph_cache_file.h"
#include "glyph_table.h"

#include <QByteArrayList>
#include <QString>

// The files a measured glyph table depends on: the font files its glyphs were drawn from and
// the font configuration that chose them. A change to any of them may change the table.
class TFontDependencies {
public:
    virtual ~TFontDependencies() = default;
    // Asked right after measuring, while the font system that measured is running.
    virtual QByteArrayList Files(const TFontDesc &font, const QString &chars) = 0;
};

// `$XDG_CACHE_HOME/skribly`, or `~/.cache/skribly` when the variable is unset or not an absolute
// path; empty when neither says where.
QString GlyphCacheDir();

// Glyph tables kept between runs, one small file per font, character set and resolution. A
// table is taken from its file only when every file it depends on is as it was when the table
// was measured; otherwise, and for any file that is damaged or from another version, the table
// is measured and the file written anew. The cache never fails a conversion: a file that cannot
// be written is left alone.
class TGlyphCache : public TGlyphTableSource {
public:
    // `dpi` is the resolution `measure` draws at; a table measured at another is not kept.
    TGlyphCache(QString dir, qreal dpi, TGlyphTableSource &measure, TFontDependencies &dependencies);

    TGlyphTable Table(const TFontDesc &font, const QString &chars) override;

    // The file that holds the table of this font and set.
    QString EntryPath(const TFontDesc &font, const QString &chars) const;

private:
    QByteArray Key(const TFontDesc &font, const QString &chars) const;
    QString PathOf(const QByteArray &key) const;
    std::optional<TGlyphTable> Recall(const QString &path, const QByteArray &key, const QString &chars) const;
    void Keep(const QString &path, const QByteArray &key, const TGlyphTable &table, const TFontDesc &font,
              const QString &chars);

    QString Dir;
    qreal Dpi;
    TGlyphTableSource &Measure;
    TFontDependencies &Dependencies;
};
