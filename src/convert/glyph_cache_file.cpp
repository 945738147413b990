/*
 * Turns one measured glyph table, with its key and the stamps of the files it depends on, into a
 * self-checking block of bytes and back. The bytes run header, key, stamps, table, checksum, and
 * each write helper has a read helper that must take the same fields in the same order and widths.
 * Decoding tests header and checksum before it parses, holds both counts against the size of the
 * body, and gives either a whole entry or nothing.
 */
#include "glyph_cache_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <sys/stat.h>

namespace {

// Raised whenever the layout below or the way a table is measured changes.
constexpr quint32 kFormatVersion = 4;
constexpr char kMagic[] = "skribly glyph table\n";
// sizeof counts the terminating zero, which stays out of the file: 21 - 1 = 20 bytes, so the
// header with its 4-byte version takes 24.
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
constexpr auto kChecksum = QCryptographicHash::Sha256;
constexpr qsizetype kChecksumSize = 32;
// The fewest bytes a stamp and a glyph record take, which bounds the counts a file may claim.
constexpr qsizetype kStampBytes = 4 + 1 + 5 * 8;
constexpr qsizetype kRecordBytes = 4 + 1 + 1 + 2 * 4 + kLayoutParts + kCoverageParts;
// A glyph's style byte is TCellStyle's bits: tables written before must read the same.
static_assert(TCellStyle::Bold == 1 && TCellStyle::Underline == 2 && TCellStyle::Italic == 4 &&
              TCellStyle::StrikeOut == 8);

void WriteStamp(QDataStream &out, const TFileStamp &stamp)
{
    out << stamp.Path << quint8(stamp.Exists) << stamp.Device << stamp.Inode << stamp.Size << stamp.ModifiedSeconds
        << stamp.ModifiedNanoseconds;
}

TFileStamp ReadStamp(QDataStream &in)
{
    TFileStamp stamp;
    quint8 exists = 0;
    in >> stamp.Path >> exists >> stamp.Device >> stamp.Inode >> stamp.Size >> stamp.ModifiedSeconds >>
        stamp.ModifiedNanoseconds;
    stamp.Exists = exists != 0;
    return stamp;
}

void WriteRecord(QDataStream &out, const TCharRec &rec)
{
    out << quint32(rec.Ch) << rec.Style.Bits() << rec.Weight << rec.CenterX << rec.CenterY;
    for (const quint8 part : rec.Layout)
        out << part;
    for (const quint8 part : rec.Coverage)
        out << part;
}

TCharRec ReadRecord(QDataStream &in)
{
    TCharRec rec;
    quint32 ch = 0;
    quint8 style = 0;
    in >> ch >> style >> rec.Weight >> rec.CenterX >> rec.CenterY;
    for (quint8 &part : rec.Layout)
        in >> part;
    for (quint8 &part : rec.Coverage)
        in >> part;
    rec.Ch = char32_t(ch);
    rec.Style = TCellStyle::FromBits(style);
    return rec;
}

void WriteTable(QDataStream &out, const TGlyphTable &table)
{
    // The count goes ahead of the records, so that the reader knows where they end and FontInstead
    // begins.
    out << table.CellWidth << table.CellHeight << table.MinWeight << table.MaxWeight << double(table.Dpi)
        << double(table.ScreenCell.width()) << double(table.ScreenCell.height()) << quint32(table.Chars.size());
    for (const TCharRec &rec : table.Chars)
        WriteRecord(out, rec);
    out << table.FontInstead;
}

bool ReadTable(QDataStream &in, qsizetype bytesLeft, TGlyphTable &table)
{
    double dpi = 0, screenWidth = 0, screenHeight = 0;
    quint32 count = 0;
    in >> table.CellWidth >> table.CellHeight >> table.MinWeight >> table.MaxWeight >> dpi >> screenWidth >>
        screenHeight >> count;
    // The count is checked before reserve() acts on it. The caller passes the size of the whole
    // body, so this is only an upper bound; the status test in the loop ends a read that runs out
    // of bytes.
    if (in.status() != QDataStream::Ok || qsizetype(count) > bytesLeft / kRecordBytes)
        return false;
    table.Dpi = dpi;
    table.ScreenCell = QSizeF(screenWidth, screenHeight);
    table.Chars.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
        table.Chars.push_back(ReadRecord(in));
    in >> table.FontInstead;
    return in.status() == QDataStream::Ok;
}

QByteArray Header()
{
    QByteArray header(kMagic, kMagicSize);
    QDataStream(&header, QIODevice::Append) << kFormatVersion;
    return header;
}

} // namespace

TFileStamp StampOf(const QByteArray &path)
{
    TFileStamp stamp;
    stamp.Path = path;
    struct stat status{};
    // Any failure of stat, not only a missing file, leaves Exists false and the numbers at zero.
    // Symbolic links are followed, so the stamp is that of the target.
    if (::stat(path.constData(), &status) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = status.st_dev;
    stamp.Inode = status.st_ino;
    stamp.Size = quint64(status.st_size);
    stamp.ModifiedSeconds = status.st_mtim.tv_sec;
    stamp.ModifiedNanoseconds = status.st_mtim.tv_nsec;
    return stamp;
}

QByteArray EncodeGlyphCacheEntry(const TGlyphCacheEntry &entry)
{
    QByteArray bytes = Header();
    QDataStream out(&bytes, QIODevice::Append);
    // Pinned here and in the decoder, so that a newer Qt keeps the same encoding.
    out.setVersion(QDataStream::Qt_6_0);
    out << entry.Key << quint32(entry.Stamps.size());
    for (const TFileStamp &stamp : entry.Stamps)
        WriteStamp(out, stamp);
    WriteTable(out, entry.Table);
    // The hash is taken over the finished bytes, header included, before they grow by it.
    bytes += QCryptographicHash::hash(bytes, kChecksum);
    return bytes;
}

std::optional<TGlyphCacheEntry> DecodeGlyphCacheEntry(const QByteArray &bytes)
{
    const QByteArray header = Header();
    // 24 + 32 = 56 bytes is the least for which the subtractions below stay inside the data.
    if (bytes.size() < header.size() + kChecksumSize || !bytes.startsWith(header))
        return std::nullopt;
    const QByteArrayView content(bytes.constData(), bytes.size() - kChecksumSize);
    if (QCryptographicHash::hash(content, kChecksum) != bytes.right(kChecksumSize))
        return std::nullopt;

    const QByteArray body = bytes.mid(header.size(), content.size() - header.size());
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_0);
    TGlyphCacheEntry entry;
    quint32 stampCount = 0;
    in >> entry.Key >> stampCount;
    // At 45 bytes a stamp, a body of 450 bytes may claim 10 stamps; 11 are refused before one is
    // read.
    if (in.status() != QDataStream::Ok || qsizetype(stampCount) > body.size() / kStampBytes)
        return std::nullopt;
    for (quint32 i = 0; i < stampCount && in.status() == QDataStream::Ok; ++i)
        entry.Stamps.push_back(ReadStamp(in));
    // The order matters: the table is read only if the stamps came out whole, and bytes left over
    // after a complete table refuse the entry too.
    if (in.status() != QDataStream::Ok || !ReadTable(in, body.size(), entry.Table) || !in.atEnd())
        return std::nullopt;
    return entry;
}
