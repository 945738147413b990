#include "char_list.h"
#include "direct_decoders.h"
#include "error.h"
#include "fuzz_checks.h"
#include "html_writer.h"
#include "jpeg_reduced.h"
#include "orientation.h"
#include "picture_converter.h"
#include "picture_limits.h"
#include "picture_lines.h"
#include "picture_reader.h"
#include "qt_parts_impl.h"
#include "run_setup.h"
#include "scratch_file.h"
#include "rich_document.h"
#include "run_attachment.h"
#include "text_writer.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QStringDecoder>

#include <array>
#include <cstring>
#include <vector>
#include <memory>

namespace {

// Larger pictures are refused before they are decoded: what matters here is how the program
// takes a picture's content, and a small picture converts in well under a millisecond.
constexpr qint64 MaxSide = 128;

// The one call into the program's picture reader, under the lower limit: the reader learns the
// size as it always does, so an input it refuses cheaply costs the check no more than the program.
std::optional<QImage> SmallPicture(QByteArrayView data)
{
    QByteArray bytes = data.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        return DecodePicture(buffer);
    } catch (const TError &) {
        return std::nullopt;  // refused with a message: handled
    }
}

// Characters the writers must escape or encode with care, beside the usual set.
const QString FuzzCharSet = QStringLiteral(". ,:;=+itIYVXRBMW{}\\<>&\"'") + QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");

TConvertSettings FuzzSettings(bool color)
{
    TConvertSettings settings;
    settings.Font.Name = QStringLiteral("Courier");
    settings.Font.Size = 6;  // a small cell keeps conversion quick
    settings.Chars = FuzzCharSet;
    settings.Color = color;
    return settings;
}

// Measured once for the whole run, in black and white and in colour.
TCharList &GlyphTable(bool color)
{
    static const std::array<std::unique_ptr<TCharList>, 2> tables = [] {
        std::array<std::unique_ptr<TCharList>, 2> made;
        for (bool withColor : {false, true}) {
            made[withColor] = std::make_unique<TCharList>();
            const TConvertSettings settings = FuzzSettings(withColor);
            BuildGlyphTable(*made[withColor], settings);
            static const TRunSetup setups[] = {{false, {}, {}, 1}, {true, {}, {}, 1}};
            setups[withColor].ApplyTo(*made[withColor]);
        }
        return made;
    }();
    return *tables[color];
}

qint64 TilesAlong(int pixels, int cell)
{
    return (qint64(pixels) + cell) / (cell + 1);
}

// One row per band of tiles and one tile per cell across, then the empty row a run ends with;
// the text window holds the same lines.
std::optional<QString> CheckShape(const TCharList &list, QSize picture, const TRichDocument &document)
{
    const TRows &rows = list.Data.Rows;
    const qint64 bands = TilesAlong(picture.height(), list.CellHeight);
    const qint64 across = TilesAlong(picture.width(), list.CellWidth);
    if (qint64(rows.size()) != bands + 1 || !rows.back().empty())
        return QStringLiteral("%1 rows for a picture %2 tiles high").arg(rows.size()).arg(bands);
    for (qint64 y = 0; y < bands; ++y)
        if (qint64(rows[size_t(y)].size()) != across)
            return QStringLiteral("row %1 has %2 cells, not %3").arg(y).arg(rows[size_t(y)].size()).arg(across);
    if (document.LineCount() != int(rows.size()))
        return QStringLiteral("the text window has %1 lines for %2 rows").arg(document.LineCount()).arg(rows.size());
    for (int y = 0; y < document.LineCount(); ++y)
        if (document.LineLength(y) != int(rows[size_t(y)].size()))
            return QStringLiteral("line %1 of the text window has %2 characters, not %3")
                .arg(y)
                .arg(document.LineLength(y))
                .arg(rows[size_t(y)].size());
    return std::nullopt;
}

bool IsUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

std::optional<QString> CheckPlainText(const TRows &rows)
{
    const QByteArray text = PlainText(rows);
    if (!IsUtf8(text))
        return QStringLiteral("the plain text is not UTF-8");
    const QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    // Every row's line ends in CR LF, so the split leaves an empty piece after the last one.
    if (lines.size() != qsizetype(rows.size()) + 1 || !lines.back().isEmpty())
        return QStringLiteral("the plain text has %1 lines for %2 rows").arg(lines.size() - 1).arg(rows.size());
    for (size_t y = 0; y < rows.size(); ++y) {
        QString expected;
        for (const TCell &cell : rows[y])
            expected += QString::fromUcs4(&cell.Ch, 1);
        if (lines[qsizetype(y)] != expected)
            return QStringLiteral("line %1 of the plain text differs from its row").arg(y);
    }
    return std::nullopt;
}

// Groups open and close in pairs once escaped braces and control words are skipped.
std::optional<QString> CheckRtf(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return QStringLiteral("the rich text does not start with an RTF header");
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;  // the escaped character or the first letter of a control word
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}' && --depth < 0) {
            return QStringLiteral("the rich text closes a group it never opened");
        } else if (uchar(rtf[i]) > 127) { // char is unsigned on arm64
            return QStringLiteral("the rich text holds a byte above 127 unescaped");
        }
    }
    if (depth != 0)
        return QStringLiteral("the rich text leaves %1 groups open").arg(depth);
    return std::nullopt;
}

} // namespace

// The converter reads a PNG or JPEG band by band while it decodes it, and falls back to the
// whole-picture reader only when the lines turn out damaged. So whatever the lines give in full
// must be the picture that reader gives, and a file it refuses must not be read in full.
std::optional<QString> CheckLinesAgree(QByteArrayView data, const std::optional<QImage> &whole)
{
    const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(WriteScratchFile("lines", data));
    if (!lines)
        return std::nullopt;
    QImage read(lines->Size(), QImage::Format_RGB32);
    for (int top = 0; top < read.height(); top += 5) {
        const int bottom = std::min(top + 4, read.height() - 1);
        qsizetype stride = 0;
        const uchar *band = lines->Lines(top, bottom, stride);
        if (!band)
            return std::nullopt;
        for (int y = top; y <= bottom; ++y)
            std::memcpy(read.scanLine(y), band + stride * (y - top), size_t(read.width()) * 4);
    }
    if (!lines->Finish())
        return std::nullopt;
    if (!whole)
        return QStringLiteral("the lines were read in full from a file the picture reader refuses");
    if (read != OpaqueRgb32(*whole))
        return QStringLiteral("the lines differ from the picture the picture reader gives");
    return std::nullopt;
}

// The PNG decoder gives a PNG at 16 bits a sample as the opaque 32-bit picture the engine makes
// of Qt's image, and one at 8 bits as Qt's image itself: whatever the reader gives in full for
// a PNG, Qt's reader gives the same picture of.
std::optional<QString> CheckPngAgreesWithQt(QByteArrayView data, const std::optional<QImage> &whole)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    if (!whole || !IsPng(bytes, data.size()) || StoredOrientation(bytes, data.size()) != kUpright)
        return std::nullopt;
    QByteArray copy = data.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QImage qt = reader.read();
    // The pixels alone: the direct decoders attach no colour space, as the conversion reads
    // pixels only, while the pictures left to Qt keep the one Qt's reader attached.
    const auto pixels = [](const QImage &image) {
        QImage opaque = OpaqueRgb32(image);
        opaque.setColorSpace(QColorSpace());
        return opaque;
    };
    if (!qt.isNull() && pixels(qt) != pixels(*whole))
        return QStringLiteral("the picture reader and Qt's reader give different pictures of a PNG");
    return std::nullopt;
}

// A JPEG decoded at a reduced size reads alike on one thread and on two, and reads in full only a
// file the picture reader takes.
std::optional<QString> CheckReducedJpeg(QByteArrayView data, const std::optional<QImage> &whole)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    for (const int eighths : {1, 4}) {
        std::vector<quint32> pixels[2];
        bool finished[2] = {};
        for (const bool split : {false, true}) {
            const std::unique_ptr<TReducedJpeg> decoder = TReducedJpeg::Open(bytes, data.size(), eighths);
            if (!decoder || decoder->Width() > MaxSide || decoder->Height() > MaxSide)
                return std::nullopt;
            std::vector<quint32> &read = pixels[split];
            read.resize(size_t(decoder->Width()) * size_t(decoder->Height()));
            decoder->Start(split);
            bool good = true;
            for (int top = 0; top < decoder->Height() && good; top += 3)
                good = decoder->ReadLines(reinterpret_cast<uchar *>(read.data() + size_t(top) * size_t(decoder->Width())),
                                          qsizetype(decoder->Width()) * 4, std::min(3, decoder->Height() - top));
            finished[split] = good && decoder->Finish();
        }
        if (finished[0] != finished[1] || (finished[0] && pixels[0] != pixels[1]))
            return QStringLiteral("the reduced JPEG decoder reads differently on two threads");
        if (finished[0] && !whole)
            return QStringLiteral("the reduced JPEG decoder read in full a file the picture reader refuses");
    }
    return std::nullopt;
}

std::optional<QString> CheckPicture(QByteArrayView data)
{
    const TPixelLimitScope smallOnly(MaxSide);
    try {
        const std::optional<QImage> image = SmallPicture(data);
        if (const std::optional<QString> fault = CheckLinesAgree(data, image))
            return fault;
        if (const std::optional<QString> fault = CheckReducedJpeg(data, image))
            return fault;
        if (const std::optional<QString> fault = CheckPngAgreesWithQt(data, image))
            return fault;
        if (!image)
            return std::nullopt;
        // Which table converts follows from the input, so the fuzzer reaches both.
        const bool color = data.size() % 2 == 1;
        TCharList &list = GlyphTable(color);
        const TConvertSettings settings = FuzzSettings(color);
        TImagePicture picture(*image);
        TRichDocument document;
        document.SetDefaultFont(settings.Font);
        document.SetBackgroundColor(settings.HtmlBgColor);
        {
            const TRunAttachment attached(list, &picture, &document);
            list.Convert();
        }
        const TRows &rows = list.Data.Rows;
        for (const std::optional<QString> &fault :
             {CheckShape(list, image->size(), document), CheckPlainText(rows), CheckRtf(document.StreamOutRtf())})
            if (fault)
                return fault;
        const QByteArray page = HtmlPage(rows, settings.HtmlTitle, settings.HtmlBgColor, settings.HtmlBackground,
                                         list.Data.HtmlFont.Name, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        if (page.isEmpty() || !IsUtf8(page))
            return QStringLiteral("the web page is empty or not UTF-8");
    } catch (const TError &error) {
        return error.Message();
    }
    return std::nullopt;
}
