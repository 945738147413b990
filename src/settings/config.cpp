/*
 * Holds the user's settings in memory and carries them to and from a sectioned text file in the
 * program's directory. SetLocation has to run before Load or Save, since both work on the path it
 * builds. Load resets everything to defaults and then lays the file's values over them, so a
 * missing key simply leaves or gives a default. Save goes the other way: it parses the existing
 * file, puts the current values into that text and replaces the file. The setters raise Changed
 * when a value really differs, and nothing here lowers it again.
 */
#include "config.h"

#include "error.h"
#include "profile_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

const QString DefaultCharSet = QStringLiteral(". ,:;=+itIYVXRBMW");
const QString DefaultFontName = QStringLiteral("Courier");
const QString DefaultTitle = QStringLiteral("Skribly");
constexpr TColor DefaultBgColor = 16777215;
constexpr int CharSetCount = 11;
// Slots 0 to 4 are presets and 5 to 10 belong to the user; only the user slots are read from or
// written to the settings file.
constexpr int FirstUserCharSet = 5;
constexpr int HistoryCount = 5;

// Indexed by slot number, so the order must match CharSets, with the user names starting at
// FirstUserCharSet.
const std::array<const char *, CharSetCount> CharSetNames = {
    "Default", "Preset 1", "Preset 2", "Preset 3", "Preset 4",
    "User 1",  "User 2",   "User 3",   "User 4",   "User 5", "User 6"};

const QString MainSection = QStringLiteral("MAIN");
const QString HistorySection = QStringLiteral("FILE HISTORY");
const QString HtmlSection = QStringLiteral("HTML");
const QString FontSection = QStringLiteral("FONT");
const QString CharsKey = QStringLiteral("CHARS");
const QString RenderingSection = QStringLiteral("RENDERING");
const QString MatchingKey = QStringLiteral("MATCHING");
const QString DitheringKey = QStringLiteral("DITHERING");
const QString ColorCellsKey = QStringLiteral("COLORCELLS");
const QString PictureSection = QStringLiteral("PICTURE");
const QString ColumnsKey = QStringLiteral("COLUMNS");
const QString RowsKey = QStringLiteral("ROWS");
const QString ProportionsKey = QStringLiteral("KEEPPROPORTIONS");
const QString BrightnessKey = QStringLiteral("BRIGHTNESS");
const QString ContrastKey = QStringLiteral("CONTRAST");
const QString GammaKey = QStringLiteral("GAMMA");
const QString InvertKey = QStringLiteral("INVERT");
const QString LiveKey = QStringLiteral("LIVE");

// Counts from 0, unlike the displayed names: slot 5, shown as "User 1", is kept in section "USER
// CHARSET0".
QString UserCharSetSection(int n)
{
    return QStringLiteral("USER CHARSET") + QString::number(n);
}

// The list index counts from 0 and the key from 1, so History[0] is stored as File1 and History[4]
// as File5.
QString HistoryKey(int n)
{
    return QStringLiteral("File") + QString::number(n + 1);
}

QString MatchingName(TMatching matching)
{
    // A new matching kind needs a case here and a branch in ReadRendering; without them it would
    // be saved, and read back, as CLASSIC.
    switch (matching) {
    case TMatching::Detail:
        return QStringLiteral("DETAIL");
    case TMatching::Shape:
        return QStringLiteral("SHAPE");
    case TMatching::Classic:
        break;
    }
    return QStringLiteral("CLASSIC");
}

// A setting of its own is written only when it differs from the classic one or the file holds
// it already, so the file of someone who never chose one stays exactly as it was.
void WriteRenderingValue(TProfileFile &file, const QString &key, const QString &value, bool classic)
{
    // The presence check matters when a user returns to the classic choice: with
    // DITHERING=DIFFUSION in the file, skipping the write would bring diffusion back at the next
    // load, so NONE replaces it.
    if (!classic || file.ReadValue(RenderingSection, key))
        file.WriteString(RenderingSection, key, value);
}

int ReadLevel(const TProfileFile &file, const QString &key)
{
    // Text that is not an integer gives 0, while a number beyond the limits is pulled to the
    // nearest one.
    return std::clamp(file.ReadInteger(PictureSection, key, 0), TPictureAdjustments::kMinLevel,
                      TPictureAdjustments::kMaxLevel);
}

double ReadGamma(const TProfileFile &file)
{
    bool ok = false;
    // The conversion expects a decimal point whatever the system locale, which matches how
    // WritePictureSection formats the number. A missing key arrives as an empty string, fails to
    // convert and so gives 1.0.
    const double gamma = file.ReadString(PictureSection, GammaKey, QString()).toDouble(&ok);
    return ok ? std::clamp(gamma, TPictureAdjustments::kMinGamma, TPictureAdjustments::kMaxGamma) : 1.0;
}

bool IsValidCharSet(int index)
{
    return index >= 0 && index < CharSetCount;
}

} // namespace

TConfig::TConfig()
{
    // Besides the values, this gives History and CharSets their full length, which the code that
    // indexes them relies on.
    SetDefaults();
}

void TConfig::SetLocation(const QString &programPath)
{
    // Without a slash lastIndexOf returns -1, so the directory part is empty and the path resolves
    // to the current directory.
    QString directory = programPath.left(programPath.lastIndexOf(u'/') + 1);
    directory = QDir::cleanPath(QDir::current().absoluteFilePath(directory));
    // cleanPath drops a trailing slash except on the root directory, so the slash is added only
    // where it is absent: "/opt/app/run" gives "/opt/app/Skribly.cfg".
    if (!directory.endsWith(u'/'))
        directory += u'/';
    FileName = directory + QStringLiteral("Skribly.cfg");
}

void TConfig::SetDefaults()
{
    Font = TFontDesc();
    Font.Name = DefaultFontName;
    Font.Size = 10;
    Font.Color = 0;
    // ReadFrom assigns to both lists by index and never grows them, so they must be at full length
    // before it runs.
    History = QStringList(HistoryCount, QString());
    CharSets = QStringList(CharSetCount, DefaultCharSet);
    CharSetIndex = 0;
    // ReadFrom leaves this flag alone, so it is still set once Load returns.
    Changed = true;
    AllowColor = false;
    HtmlTitle = DefaultTitle;
    HtmlBgColor = DefaultBgColor;
    HtmlBackground.clear();
    UseCss = true;
    Rendering = TRenderOptions();
    TextSize = TTextSize();
    Adjustments = TPictureAdjustments();
    Live = false;
}

// A missing or unreadable file is not an error: the program then simply starts with defaults.
void TConfig::Load()
{
    // Needed on a repeated Load too: ReadFrom skips an empty font name or character set, and
    // values from the earlier load would otherwise stay.
    SetDefaults();
    if (const std::optional<QByteArray> content = ReadWholeFile(FileName))
        ReadFrom(TProfileFile::FromBytes(*content));
}

// The new file is built whole from the old one and replaces it in one step, so the sections,
// keys and comments we do not own survive and a failed save leaves the old file as it was.
void TConfig::Save() const
{
    TProfileFile file;
    if (QFileInfo::exists(FileName)) {
        // Writing over a file we cannot read would throw away whatever else it holds.
        const std::optional<QByteArray> content = ReadWholeFile(FileName);
        if (!content)
            throw TError(QStringLiteral("Unable to write to ") + FileName);
        file = TProfileFile::FromBytes(*content);
    }
    // Nothing on disk has been touched up to here; the edits are made in memory only.
    WriteTo(file);
    if (!ReplaceWholeFile(FileName, file.ToBytes()))
        throw TError(QStringLiteral("Unable to write to ") + FileName);
}

void TConfig::ReadFrom(const TProfileFile &file)
{
    CharSetIndex = file.ReadInteger(MainSection, QStringLiteral("USINGCHARSET"), 0);
    // The index is later used directly on the slot list, so an edited file holding -1 or 11 falls
    // back to slot 0.
    if (!IsValidCharSet(CharSetIndex))
        CharSetIndex = 0;
    AllowColor = file.ReadBool(MainSection, QStringLiteral("ALLOWCOLOR"), false);
    for (int n = 0; n < HistoryCount; ++n)
        History[n] = file.ReadString(HistorySection, HistoryKey(n), QString());

    HtmlTitle = file.ReadString(HtmlSection, QStringLiteral("TITLE"), DefaultTitle);
    // Decimal and hexadecimal spellings are both accepted: 16777215, $FFFFFF and 0xFFFFFF read as
    // the same colour. WriteTo stores the decimal form.
    HtmlBgColor = TColor(file.ReadInteger(HtmlSection, QStringLiteral("BGCOLOR"), qint32(DefaultBgColor)));
    HtmlBackground = file.ReadString(HtmlSection, QStringLiteral("BACKGROUND"), QString());
    UseCss = file.ReadBool(HtmlSection, QStringLiteral("CASCADESTYLESHEETS"), true);

    const QString name = file.ReadString(FontSection, QStringLiteral("NAME"), QString());
    if (!name.isEmpty())
        Font.Name = name;
    Font.Size = file.ReadInteger(FontSection, QStringLiteral("SIZE"), 10);
    Font.Color = TColor(file.ReadInteger(FontSection, QStringLiteral("COLOR"), 0));
    Font.Bold = file.ReadBool(FontSection, QStringLiteral("ALLOWBOLD"), false);
    Font.Underline = file.ReadBool(FontSection, QStringLiteral("ALLOWUNDERLINE"), false);
    Font.Italic = file.ReadBool(FontSection, QStringLiteral("ALLOWITALIC"), false);
    Font.StrikeOut = file.ReadBool(FontSection, QStringLiteral("ALLOWSTRIKEOUT"), false);

    // Six rounds, 11 - 5: n = 0 fills slot 5 and n = 5 fills slot 10. An empty value keeps the
    // default characters.
    for (int n = 0; n < CharSetCount - FirstUserCharSet; ++n) {
        const QString chars = file.ReadString(UserCharSetSection(n), CharsKey, QString());
        if (!chars.isEmpty())
            CharSets[FirstUserCharSet + n] = chars;
    }
    ReadRendering(file);
    ReadPictureSection(file);
}

// Values other than the ones we write read as the classic choice.
void TConfig::ReadRendering(const TProfileFile &file)
{
    // Upper-casing first lets a hand-edited "detail" or "Detail" match.
    const QString matching = file.ReadString(RenderingSection, MatchingKey, QString()).toUpper();
    Rendering.Matching = matching == QLatin1String("DETAIL") ? TMatching::Detail
                         : matching == QLatin1String("SHAPE") ? TMatching::Shape
                                                               : TMatching::Classic;
    const QString dithering = file.ReadString(RenderingSection, DitheringKey, QString()).toUpper();
    Rendering.Dithering = dithering == QLatin1String("DIFFUSION") ? TDithering::Diffusion : TDithering::None;
    Rendering.ColorCells = file.ReadBool(RenderingSection, ColorCellsKey, false);
}

void TConfig::WriteRendering(TProfileFile &file) const
{
    const TMatching matching = Rendering.Matching;
    // Each of the three keys is judged by itself, so choosing only diffusion in a fresh file
    // writes DITHERING and leaves the other two out.
    WriteRenderingValue(file, MatchingKey, MatchingName(matching), matching == TMatching::Classic);
    const bool diffusion = Rendering.Dithering == TDithering::Diffusion;
    WriteRenderingValue(file, DitheringKey, diffusion ? QStringLiteral("DIFFUSION") : QStringLiteral("NONE"),
                        !diffusion);
    WriteRenderingValue(file, ColorCellsKey, Rendering.ColorCells ? QStringLiteral("1") : QStringLiteral("0"),
                        !Rendering.ColorCells);
}

void TConfig::ReadPictureSection(const TProfileFile &file)
{
    // Zero is the lower bound as well as the default, so a negative count such as -5 reads the
    // same as a missing key.
    TextSize.Columns = std::clamp(file.ReadInteger(PictureSection, ColumnsKey, 0), 0, TTextSize::kMaxCells);
    TextSize.Rows = std::clamp(file.ReadInteger(PictureSection, RowsKey, 0), 0, TTextSize::kMaxCells);
    TextSize.KeepProportions = file.ReadBool(PictureSection, ProportionsKey, true);
    Adjustments.Brightness = ReadLevel(file, BrightnessKey);
    Adjustments.Contrast = ReadLevel(file, ContrastKey);
    Adjustments.Gamma = ReadGamma(file);
    Adjustments.Invert = file.ReadBool(PictureSection, InvertKey, false);
    Live = file.ReadBool(PictureSection, LiveKey, false);
}

// The section is written whole once anything in it differs from the default, and kept up to
// date from then on; a file that never had it stays as it was.
void TConfig::WritePictureSection(TProfileFile &file) const
{
    // Must list every key written below; one left out would not count as a sign that the file
    // already has the section.
    const QString keys[] = {ColumnsKey, RowsKey, ProportionsKey, BrightnessKey, ContrastKey, GammaKey, InvertKey, LiveKey};
    const bool present = std::any_of(std::begin(keys), std::end(keys),
                                     [&](const QString &key) { return file.ReadValue(PictureSection, key).has_value(); });
    // Changing only Columns to 80 makes all eight keys appear. Once one is present, a return to
    // defaults is written as well, so stale values cannot come back.
    if (!present && TextSize == TTextSize() && Adjustments.IsNeutral() && !Live)
        return;
    file.WriteInteger(PictureSection, ColumnsKey, TextSize.Columns);
    file.WriteInteger(PictureSection, RowsKey, TextSize.Rows);
    file.WriteBool(PictureSection, ProportionsKey, TextSize.KeepProportions);
    file.WriteInteger(PictureSection, BrightnessKey, Adjustments.Brightness);
    file.WriteInteger(PictureSection, ContrastKey, Adjustments.Contrast);
    // QString::number keeps six significant digits by default, so 1.2345678 is stored as 1.23457.
    file.WriteString(PictureSection, GammaKey, QString::number(Adjustments.Gamma));
    file.WriteBool(PictureSection, InvertKey, Adjustments.Invert);
    file.WriteBool(PictureSection, LiveKey, Live);
}

void TConfig::WriteTo(TProfileFile &file) const
{
    file.WriteInteger(MainSection, QStringLiteral("USINGCHARSET"), CharSetIndex);
    file.WriteBool(MainSection, QStringLiteral("ALLOWCOLOR"), AllowColor);
    for (int n = 0; n < HistoryCount; ++n)
        file.WriteString(HistorySection, HistoryKey(n), History[n]);

    file.WriteString(HtmlSection, QStringLiteral("TITLE"), HtmlTitle);
    file.WriteInteger(HtmlSection, QStringLiteral("BGCOLOR"), qint32(HtmlBgColor));
    file.WriteString(HtmlSection, QStringLiteral("BACKGROUND"), HtmlBackground);
    file.WriteBool(HtmlSection, QStringLiteral("CASCADESTYLESHEETS"), UseCss);

    file.WriteString(FontSection, QStringLiteral("NAME"), Font.Name);
    file.WriteInteger(FontSection, QStringLiteral("SIZE"), Font.Size);
    file.WriteInteger(FontSection, QStringLiteral("COLOR"), qint32(Font.Color));
    file.WriteBool(FontSection, QStringLiteral("ALLOWBOLD"), Font.Bold);
    file.WriteBool(FontSection, QStringLiteral("ALLOWUNDERLINE"), Font.Underline);
    file.WriteBool(FontSection, QStringLiteral("ALLOWITALIC"), Font.Italic);
    file.WriteBool(FontSection, QStringLiteral("ALLOWSTRIKEOUT"), Font.StrikeOut);

    // Uses the same slot-to-section mapping as ReadFrom; the two loops have to change together.
    for (int n = 0; n < CharSetCount - FirstUserCharSet; ++n)
        file.WriteString(UserCharSetSection(n), CharsKey, CharSets[FirstUserCharSet + n]);
    WriteRendering(file);
    WritePictureSection(file);
}

int TConfig::GetCharSetCount() const
{
    return CharSetCount;
}

QString TConfig::GetCharSetName(int index) const
{
    return IsValidCharSet(index) ? QString::fromLatin1(CharSetNames[index]) : QString();
}

bool TConfig::IsPresetCharSet(int index) const
{
    // Indexes outside the slots count as presets too: -1 and 11 both give true. SetCharSet depends
    // on this as its range check.
    return !(index >= FirstUserCharSet && index < CharSetCount);
}

QString TConfig::GetCharSet(int index) const
{
    return IsValidCharSet(index) ? CharSets[index] : QString();
}

void TConfig::SetCharSet(int index, const QString &text)
{
    // The preset test has to come first, because it keeps an invalid index from reaching
    // CharSets[index].
    if (IsPresetCharSet(index) || CharSets[index] == text)
        return;
    Changed = true;
    CharSets[index] = text;
}

// An index outside the slots is ignored, so CharSetIndex always names a real slot.
void TConfig::SetCharSetIndex(int index)
{
    if (!IsValidCharSet(index) || index == CharSetIndex)
        return;
    Changed = true;
    CharSetIndex = index;
}

void TConfig::SetAllowColor(bool value)
{
    // Setting the old value again leaves the flag as it is, and switching there and back still
    // leaves it raised.
    if (value != AllowColor)
        Changed = true;
    AllowColor = value;
}

const TFontDesc &TConfig::GetFont() const
{
    // The reference shows later SetFont calls as well; a caller that needs the earlier font must
    // copy it.
    return Font;
}

void TConfig::SetFont(const TFontDesc &font)
{
    // Font is also a public member, and writing to it directly bypasses this comparison and leaves
    // Changed as it was.
    if (!(font == Font))
        Changed = true;
    Font = font;
}

void TConfig::AddHistory(const QString &path)
{
    // The sixth entry falls off the end: A B C D E with F added becomes F A B C D. A path already
    // in the list is not moved but entered again.
    History.prepend(path);
    History.resize(HistoryCount);
}

QString TConfig::GetHistory(int index) const
{
    // An unused entry is an empty string as well, so callers cannot tell it from an index out of
    // range.
    return index >= 0 && index < HistoryCount ? History.value(index) : QString();
}
