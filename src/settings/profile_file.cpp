#include "profile_file.h"

#include "regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");
const QByteArray LineEnd("\r\n");

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool IsBlank(QChar c)
{
    return c.unicode() < 0x80 && IsBlank(char(c.unicode()));
}

// The blanks are ASCII and UTF-8 never uses ASCII bytes inside a longer character, so lines
// are taken apart as bytes and only the pieces asked for are decoded.
QByteArrayView TrimBlanks(QByteArrayView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

// A line split into what the reader cares about. Section lines carry their name; every other
// line is a key line whose name is the text before the first "=" (a line without "=" is a key
// with an empty value, and a blank line a key with no name, which nothing looks up).
struct TParsedLine {
    bool IsSection = false;
    QByteArrayView Name;
    QByteArrayView Value;
};

TParsedLine ParseLine(QByteArrayView raw)
{
    const QByteArrayView text = TrimBlanks(raw);
    TParsedLine line;
    if (text.startsWith('[')) {
        const qsizetype close = text.lastIndexOf(']');
        const QByteArrayView inside = close > 0 ? text.sliced(1, close - 1) : text.sliced(1);
        line.IsSection = true;
        line.Name = TrimBlanks(inside);
        return line;
    }
    const qsizetype equals = text.indexOf('=');
    line.Name = TrimBlanks(equals < 0 ? text : text.first(equals));
    if (equals >= 0)
        line.Value = TrimBlanks(text.sliced(equals + 1));
    return line;
}

bool IsKeyLine(QByteArrayView raw)
{
    const QByteArrayView text = TrimBlanks(raw);
    return !text.isEmpty() && !text.startsWith(';') && !text.startsWith('#') && !text.startsWith('[');
}

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool IsAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool IsUtf8(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

// A name as a lookup wants it. ASCII names, nearly all of them, compare without decoding the
// line; any other name goes through Qt's case folding.
class TName {
public:
    explicit TName(const QString &text) : Text(text), Ascii(IsAscii(text)) {}

    // A quick look at the first byte of a name in the file, after any blanks: false when the
    // name surely differs, so that most lines of a long file are passed over without parsing.
    bool MayStartWith(QByteArrayView rest) const
    {
        qsizetype i = 0;
        while (i < rest.size() && IsBlank(rest[i]))
            ++i;
        if (!Ascii || Text.isEmpty() || i == rest.size() || uchar(rest[i]) >= 0x80)
            return true;
        return AsciiLower(rest[i]) == AsciiLower(char(Text[0].unicode()));
    }

    bool Matches(QByteArrayView name) const
    {
        if (!Ascii || !IsAscii(name))
            return QString::fromUtf8(name).compare(Text, Qt::CaseInsensitive) == 0;
        if (name.size() != Text.size())
            return false;
        for (qsizetype i = 0; i < name.size(); ++i)
            if (AsciiLower(name[i]) != AsciiLower(char(Text[i].unicode())))
                return false;
        return true;
    }

private:
    static char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    const QString &Text;
    bool Ascii;
};

// Splits the text into its lines, each without its line end, and says whether the line ended
// in CR LF; a last line without a line end counts as one that needs it.
template <typename Visit>
void ForEachLine(QByteArrayView text, Visit visit)
{
    const char *at = text.data();
    const char *end = at + text.size();
    while (at < end) {
        const auto *lineFeed = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        const char *lineEnd = lineFeed ? lineFeed : end;
        const bool endsInCr = lineEnd > at && lineEnd[-1] == '\r';
        visit(QByteArrayView(at, (endsInCr ? lineEnd - 1 : lineEnd) - at), lineFeed && endsInCr);
        at = lineFeed ? lineFeed + 1 : end;
    }
}

// The value as read: one pair of matching quotes dropped, then cut after MaxValueLength
// characters. A character takes at most four bytes, so only the bytes that can hold those
// characters are decoded, however long the value is.
QString ValueOf(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    const qsizetype mostBytes = 4 * TProfileFile::MaxValueLength;
    const QString text = QString::fromUtf8(value.first(std::min(value.size(), mostBytes)));
    if (text.size() <= TProfileFile::MaxValueLength)
        return text;
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() <= TProfileFile::MaxValueLength)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()),
                             TProfileFile::MaxValueLength);
}

bool BreaksItsLine(const QString &value)
{
    return value.contains(u'\n') || value.contains(u'\r');
}

// Reading drops blanks at either end of a value and then one pair of matching quotes; so a
// value with blanks there, or one in such quotes of its own, goes in quotes and comes back exactly.
QByteArray KeyLine(const QByteArray &name, const QString &value)
{
    const bool inQuotes = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
                          && value.back() == value.front();
    const bool quoted = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()) || inQuotes);
    return name + '=' + (quoted ? u'"' + value + u'"' : value).toUtf8() + LineEnd;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<qint32> ParseHexPattern(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 result = 0;
    for (QChar c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        result = result << 4 | quint32(digit);
    }
    return qint32(result);
}

std::optional<qint32> ParseDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 magnitude = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > 2147483647)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}

} // namespace

std::optional<qint32> ParseProfileInteger(QStringView text)
{
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        return ParseHexPattern(text.sliced(2));
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    if (text.startsWith(u'$'))
        return ParseHexPattern(text.sliced(1));
    return ParseDecimal(text);
}

// Most files already end every line in CR LF and are taken over as they are; the others are
// copied once, line by line, into a text of exactly the size needed.
TProfileFile TProfileFile::FromBytes(const QByteArray &content)
{
    const std::optional<QStringConverter::Encoding> wide = WideEncodingOf(content);
    if (!wide)
        return FromNarrowBytes(content);
    // A unit that does not decode was damaged before we read it and comes back as U+FFFD.
    const QString text = QStringDecoder(*wide, QStringDecoder::Flag::Stateless).decode(content);
    TProfileFile file = FromNarrowBytes(text.toUtf8());
    file.WideEncoding = wide;
    return file;
}

TProfileFile TProfileFile::FromNarrowBytes(const QByteArray &content)
{
    TProfileFile file;
    QByteArrayView rest(content);
    if (rest.startsWith(ByteOrderMark)) {
        file.HasByteOrderMark = true;
        rest = rest.sliced(ByteOrderMark.size());
    }
    qsizetype lines = 0;
    qsizetype crLfLines = 0;
    ForEachLine(rest, [&](QByteArrayView, bool crLf) {
        ++lines;
        crLfLines += crLf;
    });
    if (crLfLines == lines) {
        file.Text = file.HasByteOrderMark ? rest.toByteArray() : content;
        return file;
    }
    file.Text.resize(rest.size() + (lines - crLfLines) * (LineEnd.size() - 1) + 1);
    char *out = file.Text.data();
    ForEachLine(rest, [&](QByteArrayView line, bool) {
        out = std::copy(line.begin(), line.end(), out);
        out = std::copy(LineEnd.begin(), LineEnd.end(), out);
    });
    file.Text.truncate(out - file.Text.constData());
    return file;
}

// A file written as UTF-16, as Windows editors save it, is read and written back as such. Its
// byte-order mark says so: without one, no file is taken for UTF-16, so a file never changes
// its encoding between a save and the next load.
std::optional<QStringConverter::Encoding> TProfileFile::WideEncodingOf(QByteArrayView content)
{
    if (content.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (content.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QByteArray TProfileFile::ToBytes() const
{
    const QByteArray bytes = HasByteOrderMark ? ByteOrderMark + Text : Text;
    if (!WideEncoding)
        return bytes;
    // Every U+FEFF the text starts with is a character of the file: Qt's converters would take
    // the first for a mark and drop it, so neither is left to handle marks.
    const QString text = QStringDecoder(QStringConverter::Utf8, QStringDecoder::Flag::ConvertInitialBom).decode(bytes);
    const QByteArray mark = *WideEncoding == QStringConverter::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
    return mark + QByteArray(QStringEncoder(*WideEncoding, QStringEncoder::Flag::Stateless).encode(text));
}

TProfileFile::TLine TProfileFile::LineAt(qsizetype start) const
{
    const char *text = Text.constData();
    const auto *lineFeed = static_cast<const char *>(std::memchr(text + start, '\n', size_t(Text.size() - start)));
    const qsizetype end = lineFeed - text;
    return {QByteArrayView(text + start, end - 1 - start), end + 1};
}

// Section lines are found by their bracket, so that a search costs little more than a scan
// for '[', however many lines the file has. From may lie inside a line already looked at.
qsizetype TProfileFile::NextSectionLine(qsizetype from) const
{
    const char *text = Text.constData();
    for (;;) {
        const qsizetype bracket = Text.indexOf('[', from);
        if (bracket < 0)
            return -1;
        qsizetype start = bracket;
        while (start > 0 && IsBlank(text[start - 1]))
            --start;
        if (start == 0 || text[start - 1] == '\n')
            return start;
        from = LineAt(bracket).Next;
    }
}

TProfileFile::TRange TProfileFile::FindSection(const QString &section) const
{
    if (!CacheValid || CachedName != section) {
        CachedRange = SearchSection(section);
        CachedName = section;
        CacheValid = true;
    }
    return CachedRange;
}

TProfileFile::TRange TProfileFile::SearchSection(const QString &section) const
{
    const TName name(section);
    TRange range;
    range.End = Text.size();
    for (qsizetype start = NextSectionLine(0); start >= 0;) {
        if (range.Header >= 0) {
            range.End = start;
            break;
        }
        qsizetype bracket = start;
        while (Text[bracket] != '[')
            ++bracket;
        if (!name.MayStartWith(QByteArrayView(Text).sliced(bracket + 1))) {
            start = NextSectionLine(bracket + 1);
            continue;
        }
        const TLine line = LineAt(start);
        if (name.Matches(ParseLine(line.Bytes).Name)) {
            range.Header = start;
            range.Body = line.Next;
        }
        start = NextSectionLine(line.Next);
    }
    return range;
}

qsizetype TProfileFile::FindKey(const TRange &range, const QString &key) const
{
    if (range.Header < 0)
        return -1;
    const TName name(key);
    for (qsizetype start = range.Body; start < range.End;) {
        const TLine line = LineAt(start);
        if (name.MayStartWith(line.Bytes) && name.Matches(ParseLine(line.Bytes).Name))
            return start;
        start = line.Next;
    }
    return -1;
}

// Right after the section's last key, so blank lines and comments that lead into the next
// section stay in front of it. Searched from the section's end, where that key nearly always is.
qsizetype TProfileFile::InsertionPoint(const TRange &range) const
{
    for (qsizetype next = range.End; next > range.Body;) {
        const qsizetype start = Text.lastIndexOf('\n', next - LineEnd.size() - 1) + 1;
        if (IsKeyLine(LineAt(start).Bytes))
            return next;
        next = start;
    }
    return range.Body;
}

bool TProfileFile::EndsInBlankLine() const
{
    const qsizetype start = Text.lastIndexOf('\n', Text.size() - LineEnd.size() - 1) + 1;
    return TrimBlanks(LineAt(start).Bytes).isEmpty();
}

std::optional<QString> TProfileFile::ReadValue(const QString &section, const QString &key) const
{
    const qsizetype line = FindKey(FindSection(section), key);
    if (line < 0)
        return std::nullopt;
    return ValueOf(ParseLine(LineAt(line).Bytes).Value);
}

QString TProfileFile::ReadString(const QString &section, const QString &key, const QString &fallback) const
{
    return ReadValue(section, key).value_or(fallback);
}

qint32 TProfileFile::ReadInteger(const QString &section, const QString &key, qint32 fallback) const
{
    const std::optional<QString> value = ReadValue(section, key);
    if (!value)
        return fallback;
    return ParseProfileInteger(*value).value_or(fallback);
}

bool TProfileFile::ReadBool(const QString &section, const QString &key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TProfileFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (BreaksItsLine(value))
        return;
    const TRange range = FindSection(section);
    if (range.Header < 0) {
        AppendSection(section, KeyLine(key.toUtf8(), value));
        return;
    }
    const qsizetype line = FindKey(range, key);
    if (line < 0) {
        ReplaceInSection(range, InsertionPoint(range), 0, KeyLine(key.toUtf8(), value));
        return;
    }
    // The key keeps the spelling the file gives it.
    const TLine old = LineAt(line);
    // A value in another encoding than UTF-8 reads as replacement characters; written back
    // unchanged it would lose what the file held, so a line that reads as the value stays.
    const QByteArrayView oldValue = ParseLine(old.Bytes).Value;
    if (!IsUtf8(oldValue) && ValueOf(oldValue) == value)
        return;
    ReplaceInSection(range, line, old.Next - line, KeyLine(ParseLine(old.Bytes).Name.toByteArray(), value));
}

void TProfileFile::ReplaceInSection(const TRange &range, qsizetype start, qsizetype length, const QByteArray &bytes)
{
    Text.replace(start, length, bytes);
    CachedRange = range;
    CachedRange.End += bytes.size() - length;
}

void TProfileFile::AppendSection(const QString &section, const QByteArray &keyLine)
{
    if (!Text.isEmpty() && !EndsInBlankLine())
        Text += LineEnd;
    CachedRange.Header = Text.size();
    Text += (u'[' + section + u']').toUtf8() + LineEnd;
    CachedRange.Body = Text.size();
    Text += keyLine;
    CachedRange.End = Text.size();
    CachedName = section;
    CacheValid = true;
}

void TProfileFile::WriteInteger(const QString &section, const QString &key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

void TProfileFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}

std::optional<QByteArray> ReadWholeFile(const QString &path)
{
    QFile file;
    if (!OpenRegularFile(path, file))
        return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

namespace {

// A settings file may be a link into a folder of dotfiles the user keeps elsewhere. The link
// stays, and the file it leads to is written whole beside itself and renamed into place, but
// only if it is a regular file of the user's own: a link must not turn our save into a
// rewrite of whatever file it happens to name.
bool MayWriteThrough(const QString &path)
{
    struct stat link {};
    if (::lstat(QFile::encodeName(path).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return false;
    return S_ISREG(target.st_mode) && target.st_uid == ::geteuid();
}

} // namespace

bool ReplaceWholeFile(const QString &path, const QByteArray &content)
{
    if (!MayWriteThrough(path))
        return false;
    // QSaveFile writes the file a link leads to, through a file beside it and a rename.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write that fails part-way (disk full, size limit) only shows at
    // commit, which then puts the truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
