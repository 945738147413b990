#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringView>

#include <optional>

// An INI ("private profile") file held in memory as its text.
//
// Reading follows the rules that settings files written by earlier versions rely on: section
// and key names match regardless of letter case, blanks around a value are dropped, a value in
// a pair of matching quotes loses them, and a value is cut after 1023 characters.
//
// Writing touches one key and nothing else: an existing key gets its new value in place, a
// missing key goes after the last key of its section and a missing section to the end of the
// file. A value with blanks at either end is written in double quotes, which reading removes,
// so it comes back whole; a value holding a line break is not written at all, since it would
// end its line and start another, and the file keeps what it had for that key.
// Lines are kept as the bytes they were read as, so every line we do not write comes back out
// exactly, whatever its encoding; the lines we write are UTF-8, and every line ends in CR LF.
// The text is one block in memory, with no record per line, so a file of any shape costs little
// more than its own size.
class TProfileFile {
public:
    // The longest value a read returns; longer values are cut.
    static constexpr int MaxValueLength = 1023;

    TProfileFile() = default;
    // Accepts CR LF or bare LF line ends, an optional UTF-8 byte-order mark, and UTF-16 with its
    // byte-order mark.
    static TProfileFile FromBytes(const QByteArray &content);
    QByteArray ToBytes() const;
    // The encoding of a file read as UTF-16; nothing for UTF-8 and other bytes.
    std::optional<QStringConverter::Encoding> Utf16Encoding() const { return WideEncoding; }

    // The value of the key, or nothing when the section or the key is missing.
    std::optional<QString> ReadValue(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &fallback) const;
    qint32 ReadInteger(const QString &section, const QString &key, qint32 fallback) const;
    bool ReadBool(const QString &section, const QString &key, bool fallback) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, qint32 value);
    void WriteBool(const QString &section, const QString &key, bool value);

private:
    // Byte offsets into Text; every line ends in CR LF there.
    struct TRange {
        qsizetype Header = -1;  // start of the section's own line, -1 when missing
        qsizetype Body = 0;     // start of the line after it
        qsizetype End = 0;      // start of the next section's line, or the end of the text
    };
    // A line's bytes without its CR LF, and the start of the line after it.
    struct TLine {
        QByteArrayView Bytes;
        qsizetype Next;
    };
    TLine LineAt(qsizetype start) const;
    qsizetype NextSectionLine(qsizetype from) const;
    TRange FindSection(const QString &section) const;
    TRange SearchSection(const QString &section) const;
    qsizetype FindKey(const TRange &range, const QString &key) const;
    qsizetype InsertionPoint(const TRange &range) const;
    bool EndsInBlankLine() const;
    // Both leave the section written to as the one found last.
    void ReplaceInSection(const TRange &range, qsizetype start, qsizetype length, const QByteArray &bytes);
    void AppendSection(const QString &section, const QByteArray &keyLine);

    static std::optional<QStringConverter::Encoding> WideEncodingOf(QByteArrayView content);
    static TProfileFile FromNarrowBytes(const QByteArray &content);

    QByteArray Text;
    bool HasByteOrderMark = false;
    // Set for a UTF-16 file: Text holds it as UTF-8 and ToBytes turns it back.
    std::optional<QStringConverter::Encoding> WideEncoding;
    // The section found last: the settings are read and written section by section, so each
    // section is searched for once. Every write keeps it true.
    mutable bool CacheValid = false;
    mutable QString CachedName;
    mutable TRange CachedRange;
};

// Reads an integer value the way the settings file has always been read: "0x"/"0X" followed
// by hexadecimal digits; otherwise optional leading blanks and either an optional sign with
// decimal digits or "$" with up to eight hexadecimal digits taken as a 32-bit pattern. Nothing
// for any other text, including trailing characters and values that do not fit.
std::optional<qint32> ParseProfileInteger(QStringView text);

// The whole content of a file, or nothing when it is missing, cannot be read or is not a regular
// file (a FIFO, a device, a socket), which is never waited on.
std::optional<QByteArray> ReadWholeFile(const QString &path);

// Replaces the file with the content in one step, so a failure leaves the old file as it was.
// Through a symbolic link, only a regular file of the user's own is replaced, and the link stays.
bool ReplaceWholeFile(const QString &path, const QByteArray &content);
