#include "profile_file.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r';
}

QStringView TrimBlanks(QStringView text)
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
    QString Name;
    QString Value;
};

TParsedLine ParseLine(const QByteArray &raw)
{
    const QString decoded = QString::fromUtf8(raw);
    const QStringView text = TrimBlanks(decoded);
    TParsedLine line;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.lastIndexOf(u']');
        const QStringView inside = close > 0 ? text.sliced(1, close - 1) : text.sliced(1);
        line.IsSection = true;
        line.Name = TrimBlanks(inside).toString();
        return line;
    }
    const qsizetype equals = text.indexOf(u'=');
    line.Name = TrimBlanks(equals < 0 ? text : text.first(equals)).toString();
    if (equals >= 0)
        line.Value = TrimBlanks(text.sliced(equals + 1)).toString();
    return line;
}

bool IsKeyLine(const QByteArray &raw)
{
    const QString decoded = QString::fromUtf8(raw);
    const QStringView text = TrimBlanks(decoded);
    return !text.isEmpty() && !text.startsWith(u';') && !text.startsWith(u'#') && !text.startsWith(u'[');
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Unquoted(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// Counted in characters, not UTF-16 units, so a cut never splits a character in two.
QString CutToMaxLength(const QString &value)
{
    if (value.size() <= TProfileFile::MaxValueLength)
        return value;
    const QList<uint> codePoints = value.toUcs4();
    if (codePoints.size() <= TProfileFile::MaxValueLength)
        return value;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()),
                             TProfileFile::MaxValueLength);
}

QByteArray KeyLine(const QString &key, const QString &value)
{
    return (key + u'=' + value).toUtf8();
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

TProfileFile TProfileFile::FromBytes(const QByteArray &content)
{
    TProfileFile file;
    QByteArrayView rest(content);
    if (rest.startsWith(ByteOrderMark)) {
        file.HasByteOrderMark = true;
        rest = rest.sliced(ByteOrderMark.size());
    }
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        file.Lines.append(line.toByteArray());
    }
    return file;
}

QByteArray TProfileFile::ToBytes() const
{
    QByteArray out;
    if (HasByteOrderMark)
        out += ByteOrderMark;
    for (const QByteArray &line : Lines)
        out += line + "\r\n";
    return out;
}

TProfileFile::TRange TProfileFile::FindSection(const QString &section) const
{
    TRange range;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const TParsedLine line = ParseLine(Lines[i]);
        if (!line.IsSection)
            continue;
        if (range.Header >= 0) {
            range.End = i;
            return range;
        }
        if (SameName(line.Name, section))
            range.Header = i;
    }
    range.End = Lines.size();
    return range;
}

qsizetype TProfileFile::FindKey(const TRange &range, const QString &key) const
{
    if (range.Header < 0)
        return -1;
    for (qsizetype i = range.Header + 1; i < range.End; ++i)
        if (SameName(ParseLine(Lines[i]).Name, key))
            return i;
    return -1;
}

// Right after the section's last key, so blank lines and comments that lead into the next
// section stay in front of it.
qsizetype TProfileFile::InsertionPoint(const TRange &range) const
{
    for (qsizetype i = range.End; i > range.Header + 1; --i)
        if (IsKeyLine(Lines[i - 1]))
            return i;
    return range.Header + 1;
}

std::optional<QString> TProfileFile::ReadValue(const QString &section, const QString &key) const
{
    const qsizetype index = FindKey(FindSection(section), key);
    if (index < 0)
        return std::nullopt;
    return CutToMaxLength(Unquoted(ParseLine(Lines[index]).Value));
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
    const TRange range = FindSection(section);
    if (range.Header < 0) {
        if (!Lines.isEmpty() && !TrimBlanks(QString::fromUtf8(Lines.back())).isEmpty())
            Lines.append(QByteArray());
        Lines.append((u'[' + section + u']').toUtf8());
        Lines.append(KeyLine(key, value));
        return;
    }
    const qsizetype index = FindKey(range, key);
    if (index < 0) {
        Lines.insert(InsertionPoint(range), KeyLine(key, value));
        return;
    }
    // The key keeps the spelling the file gives it.
    Lines[index] = KeyLine(ParseLine(Lines[index]).Name, value);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

bool ReplaceWholeFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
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
