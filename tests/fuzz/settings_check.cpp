#include "config.h"
#include "error.h"
#include "fuzz_checks.h"
#include "profile_file.h"
#include "scratch_file.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

// The settings object reads and writes nothing but its file. These two functions are the only
// calls into the settings code; the rest of the check works on bytes.
void LoadSettings(TConfig &config, QByteArrayView bytes)
{
    config.FileName = WriteScratchFile(QStringLiteral("Skribly.cfg"), bytes);
    config.Load();
}

// Saves over the file the settings were loaded from, as the program does at exit.
QByteArray SaveSettings(const TConfig &config)
{
    config.Save();
    const std::optional<QByteArray> saved = ReadWholeFile(config.FileName);
    if (!saved)
        throw TError(QStringLiteral("cannot read the saved settings file"));
    return *saved;
}

// The lines of a settings file as the program splits them: after an optional UTF-8 byte-order
// mark, at every LF, with one CR before it dropped. Written apart from the reader, so that the
// check does not take the reader's word for it.
QList<QByteArrayView> SplitLines(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QList<QByteArrayView> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

// A line whose name is one the program writes, in any section: a save may rewrite it, so only
// the other lines must come back unchanged.
bool MayBeWritten(QByteArrayView line)
{
    static const std::array<QString, 20> names = {
        QStringLiteral("USINGCHARSET"), QStringLiteral("ALLOWCOLOR"), QStringLiteral("File1"),
        QStringLiteral("File2"), QStringLiteral("File3"), QStringLiteral("File4"),
        QStringLiteral("File5"), QStringLiteral("TITLE"), QStringLiteral("BGCOLOR"),
        QStringLiteral("BACKGROUND"), QStringLiteral("CASCADESTYLESHEETS"), QStringLiteral("NAME"),
        QStringLiteral("SIZE"), QStringLiteral("COLOR"), QStringLiteral("ALLOWBOLD"),
        QStringLiteral("ALLOWUNDERLINE"), QStringLiteral("ALLOWITALIC"), QStringLiteral("ALLOWSTRIKEOUT"),
        QStringLiteral("CHARS"), QString()};
    const QString text = QString::fromUtf8(line);
    const qsizetype equals = text.indexOf(u'=');
    QString name = equals < 0 ? text : text.first(equals);
    // Blanks as the reader counts them.
    while (!name.isEmpty() && QStringLiteral(" \t\v\f\r").contains(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && QStringLiteral(" \t\v\f\r").contains(name.back()))
        name.chop(1);
    // The reader decodes a name on its own, and Qt's UTF-8 decoder drops a byte-order mark at
    // the start of what it decodes: a name behind one reads as the name alone.
    if (name.startsWith(QChar(0xFEFF)))
        name.remove(0, 1);
    for (const QString &own : names)
        if (!own.isEmpty() && name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QString> CheckForeignLinesKept(QByteArrayView original, QByteArrayView saved)
{
    const QList<QByteArrayView> before = SplitLines(original);
    const QList<QByteArrayView> after = SplitLines(saved);
    qsizetype next = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (MayBeWritten(before[i]))
            continue;
        while (next < after.size() && after[next] != before[i])
            ++next;
        if (next == after.size())
            return QStringLiteral("line %1 of the file was lost or moved by the save: \"%2\"")
                .arg(i + 1)
                .arg(QString::fromUtf8(before[i]));
        ++next;
    }
    return std::nullopt;
}

std::optional<QString> CheckLineEnds(QByteArrayView saved)
{
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (saved[i] == '\n' && (i == 0 || saved[i - 1] != '\r'))
            return QStringLiteral("the saved file has a line that does not end in CR LF");
    if (!saved.isEmpty() && !saved.endsWith("\r\n"))
        return QStringLiteral("the saved file does not end in CR LF");
    return std::nullopt;
}

// The first setting that differs, by name.
std::optional<QString> CompareSettings(const TConfig &a, const TConfig &b)
{
    const auto differs = [](const char *name, const auto &x, const auto &y) -> std::optional<QString> {
        if (x == y)
            return std::nullopt;
        return QStringLiteral("%1 changed in a save and load").arg(QLatin1StringView(name));
    };
    for (const std::optional<QString> &fault :
         {differs("the font", a.Font, b.Font), differs("the character sets", a.CharSets, b.CharSets),
          differs("the character set index", a.CharSetIndex, b.CharSetIndex),
          differs("the colour mode", a.AllowColor, b.AllowColor), differs("the page title", a.HtmlTitle, b.HtmlTitle),
          differs("the page background colour", a.HtmlBgColor, b.HtmlBgColor),
          differs("the page background", a.HtmlBackground, b.HtmlBackground),
          differs("the style sheet choice", a.UseCss, b.UseCss), differs("the history", a.History, b.History)})
        if (fault)
            return fault;
    return std::nullopt;
}

// The file as the profile reader keeps it: every line back, each ended by CR LF.
QByteArray LinesEndedByCrLf(QByteArrayView text)
{
    QByteArray lines;
    if (text.startsWith("\xEF\xBB\xBF"))
        lines = "\xEF\xBB\xBF";
    for (const QByteArrayView line : SplitLines(text))
        lines.append(line).append("\r\n");
    return lines;
}

// A UTF-16 file's lines are its characters' lines; the checks read them as UTF-8.
QByteArray AsUtf8(const QByteArray &file)
{
    const std::optional<QStringConverter::Encoding> wide = TProfileFile::FromBytes(file).Utf16Encoding();
    return wide ? QString(QStringDecoder(*wide, QStringDecoder::Flag::Stateless).decode(file)).toUtf8() : file;
}

// A UTF-16 file's lines are its characters' lines, in the file's own encoding and byte order.
std::optional<QString> CheckProfileRoundTrip(QByteArrayView data)
{
    const TProfileFile file = TProfileFile::FromBytes(data.toByteArray());
    QByteArray expected = LinesEndedByCrLf(data);
    if (const std::optional<QStringConverter::Encoding> wide = file.Utf16Encoding()) {
        const QString text = QStringDecoder(*wide, QStringDecoder::Flag::Stateless).decode(data);
        QStringEncoder encoder(*wide, QStringEncoder::Flag::Stateless);
        const QString lines = QStringDecoder(QStringConverter::Utf8, QStringDecoder::Flag::ConvertInitialBom)
                                  .decode(LinesEndedByCrLf(text.toUtf8()));
        expected = data.first(2).toByteArray() + QByteArray(encoder.encode(lines));
    }
    if (file.ToBytes() != expected)
        return QStringLiteral("reading and writing the file untouched changed its lines");
    return std::nullopt;
}

} // namespace

std::optional<QString> CheckSettings(QByteArrayView data)
{
    try {
        if (std::optional<QString> fault = CheckProfileRoundTrip(data))
            return fault;
        TConfig loaded;
        LoadSettings(loaded, data);
        const QByteArray saved = SaveSettings(loaded);
        if (std::optional<QString> fault = CheckLineEnds(AsUtf8(saved)))
            return fault;
        if (std::optional<QString> fault = CheckForeignLinesKept(AsUtf8(data.toByteArray()), AsUtf8(saved)))
            return fault;

        TConfig reloaded;
        LoadSettings(reloaded, saved);
        if (std::optional<QString> fault = CompareSettings(loaded, reloaded))
            return fault;
        if (SaveSettings(reloaded) != saved)
            return QStringLiteral("saving the settings again changed the file");
    } catch (const TError &error) {
        return error.Message();
    }
    return std::nullopt;
}
