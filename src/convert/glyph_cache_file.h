#pragma once

#include "glyph_table.h"

#include <QByteArray>
#include <optional>
#include <vector>

// What a file was when a glyph table was measured from it. Identity, size and modification time
// together change whenever a file is replaced, rewritten or touched.
struct TFileStamp {
    QByteArray Path;
    bool Exists = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    quint64 Size = 0;
    qint64 ModifiedSeconds = 0;
    qint64 ModifiedNanoseconds = 0;
    bool operator==(const TFileStamp &) const = default;
};

// The file as it is now; a file that cannot be found is stamped as missing, so that its
// appearance counts as a change too.
TFileStamp StampOf(const QByteArray &path);

// One cache file: the key it answers, the files its table depends on, and the table.
struct TGlyphCacheEntry {
    QByteArray Key;
    std::vector<TFileStamp> Stamps;
    TGlyphTable Table;
};

// A cache file's bytes, ending in a checksum of all before it.
QByteArray EncodeGlyphCacheEntry(const TGlyphCacheEntry &entry);
// Empty for any file this version did not write whole: another format or version, a wrong
// checksum, a short or overlong file, impossible counts.
std::optional<TGlyphCacheEntry> DecodeGlyphCacheEntry(const QByteArray &bytes);
