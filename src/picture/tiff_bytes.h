#pragma once

#include <QtGlobal>

// The bytes of a TIFF structure (a TIFF file, or an Exif block), read in the byte order its
// header names: "II" little-endian, "MM" big-endian.
class TTiffBytes {
public:
    TTiffBytes(const uchar *data, qsizetype size) : Data(data), Size(size), Intel(size >= 2 && data[0] == 'I') {}

    // Whether the header is a TIFF one: its byte order, then 42.
    bool IsTiff() const
    {
        return Size >= 8 && ((Data[0] == 'I' && Data[1] == 'I') || (Data[0] == 'M' && Data[1] == 'M')) &&
               Word(2) == 42;
    }
    // Whether `bytes` bytes from `at` lie inside.
    bool Has(qint64 at, qint64 bytes) const { return at >= 0 && bytes >= 0 && at <= Size - bytes; }
    quint16 Word(qint64 at) const
    {
        return Intel ? quint16(Data[at] | Data[at + 1] << 8) : quint16(Data[at] << 8 | Data[at + 1]);
    }
    quint32 Long(qint64 at) const
    {
        return Intel ? quint32(Word(at)) | quint32(Word(at + 2)) << 16 : quint32(Word(at)) << 16 | Word(at + 2);
    }
    qsizetype Length() const { return Size; }

    // A directory entry's fields: 12 bytes from `entry`.
    quint16 Tag(qint64 entry) const { return Word(entry); }
    quint16 Type(qint64 entry) const { return Word(entry + 2); }
    quint32 Count(qint64 entry) const { return Long(entry + 4); }

private:
    const uchar *Data;
    qsizetype Size;
    bool Intel;
};
