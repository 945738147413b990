/*
 * Encodes pictures into an animated GIF held in memory. The first Add opens the file at that
 * picture's size and stores it whole; later ones store just the rectangle that differs from Last,
 * relying on the decoder to keep what is already drawn. PutFrame reduces each part to a palette
 * and indices and hands them to giflib, whose output AppendBytes collects in Bytes. Finish closes
 * the file, and only then are the bytes complete. Errors are thrown as TError.
 */
#include "gif_encoder.h"

#include "error.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// The encoded file is held whole until it is written; past this it is refused.
constexpr qint64 kMaxGifBytes = qint64(512) << 20;
constexpr int kMaxColors = 256;

struct TColorCount {
    QRgb Color;
    qint64 Count;
};

int Channel(QRgb color, int channel)
{
    return channel == 0 ? qRed(color) : channel == 1 ? qGreen(color) : qBlue(color);
}

// A box of colours in the median cut: a range of the colour list.
struct TBox {
    // The range includes First and stops before End.
    size_t First, End;
    int WidestChannel = 0;
    int Width = 0;
};

// Finds the channel with the largest spread; on a tie the earlier of red, green and blue wins. The
// range must not be empty, as the lowest and highest colours are dereferenced. Width stays 0 for a
// single colour.
TBox Measured(const std::vector<TColorCount> &colors, size_t first, size_t end)
{
    TBox box{first, end};
    for (int channel = 0; channel < 3; ++channel) {
        const auto [low, high] = std::minmax_element(
            colors.begin() + long(first), colors.begin() + long(end),
            [channel](const TColorCount &a, const TColorCount &b) { return Channel(a.Color, channel) < Channel(b.Color, channel); });
        const int width = Channel(high->Color, channel) - Channel(low->Color, channel);
        if (width > box.Width) {
            box.Width = width;
            box.WidestChannel = channel;
        }
    }
    return box;
}

// Each colour weighs as many times as it has pixels, and the division rounds down: three pixels
// with red 10 and one with red 20 give 50 / 4 = 12.
QRgb MeanColor(const std::vector<TColorCount> &colors, const TBox &box)
{
    std::array<qint64, 3> sums{};
    qint64 count = 0;
    for (size_t i = box.First; i < box.End; ++i) {
        for (int channel = 0; channel < 3; ++channel)
            sums[size_t(channel)] += Channel(colors[i].Color, channel) * colors[i].Count;
        count += colors[i].Count;
    }
    return qRgb(int(sums[0] / count), int(sums[1] / count), int(sums[2] / count));
}

std::vector<QRgb> MedianCut(std::vector<TColorCount> colors)
{
    std::vector<TBox> boxes{Measured(colors, 0, colors.size())};
    while (boxes.size() < kMaxColors) {
        const auto widest = std::max_element(boxes.begin(), boxes.end(),
                                             [](const TBox &a, const TBox &b) { return a.Width < b.Width; });
        // The widest box has no spread left, so no box can be split further.
        if (widest->Width == 0)
            break;
        // A copy, because the entry in the list is overwritten with the left half before the right
        // half is measured from box.End.
        const TBox box = *widest;
        const auto begin = colors.begin() + long(box.First), end = colors.begin() + long(box.End);
        // Only this box's own range is reordered, so the ranges of the other boxes stay valid.
        std::sort(begin, end, [&](const TColorCount &a, const TColorCount &b) {
            return Channel(a.Color, box.WidestChannel) < Channel(b.Color, box.WidestChannel);
        });
        qint64 total = 0;
        for (auto it = begin; it != end; ++it)
            total += it->Count;
        // The weighted median, leaving at least one colour on each side.
        size_t split = box.First + 1;
        // With counts 1, 5, 2, 2 the total is 10: seen starts at 1, the second colour makes it 6,
        // and 12 is no longer below 10, so the split falls after two colours.
        for (qint64 seen = begin->Count; split + 1 < box.End && seen * 2 < total; ++split)
            seen += colors[split].Count;
        *widest = Measured(colors, box.First, split);
        boxes.push_back(Measured(colors, split, box.End));
    }
    std::vector<QRgb> palette;
    for (const TBox &box : boxes)
        palette.push_back(MeanColor(colors, box));
    return palette;
}

// The squared distance is enough for comparing, and its largest value, 3 * 255 * 255 = 195075,
// fits an int.
int Distance(QRgb a, QRgb b)
{
    const int red = qRed(a) - qRed(b), green = qGreen(a) - qGreen(b), blue = qBlue(a) - qBlue(b);
    return red * red + green * green + blue * blue;
}

// Each pixel's nearest palette entry, each distinct colour searched once.
std::vector<GifPixelType> Indices(const QImage &picture, const std::vector<QRgb> &palette)
{
    std::unordered_map<QRgb, GifPixelType> nearest;
    std::vector<GifPixelType> indices;
    indices.reserve(size_t(picture.width()) * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The top byte is forced to opaque as in PaletteOf, so that pixels differing only
            // there share one entry.
            const QRgb color = line[x] | 0xff000000u;
            auto found = nearest.find(color);
            if (found == nearest.end()) {
                const auto best = std::min_element(palette.begin(), palette.end(), [color](QRgb a, QRgb b) {
                    return Distance(a, color) < Distance(b, color);
                });
                found = nearest.emplace(color, GifPixelType(best - palette.begin())).first;
            }
            indices.push_back(found->second);
        }
    }
    return indices;
}

// The write callback given to EGifOpen, with UserData pointing at the encoder's Bytes. Returning
// the full length tells giflib that everything was written.
int AppendBytes(GifFileType *gif, const GifByteType *bytes, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), length);
    return length;
}

} // namespace

// The scan lines are read as QRgb, so the picture must be in a 32-bit format; Add converts each
// frame before it gets here.
std::vector<QRgb> PaletteOf(const QImage &picture)
{
    std::unordered_map<QRgb, qint64> counts;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            ++counts[line[x] | 0xff000000u];
    }
    std::vector<TColorCount> colors;
    for (const auto &[color, count] : counts)
        colors.push_back({color, count});
    // The same palette for the same picture, whatever order the map keeps.
    std::sort(colors.begin(), colors.end(), [](const TColorCount &a, const TColorCount &b) { return a.Color < b.Color; });
    if (colors.size() <= kMaxColors) {
        std::vector<QRgb> palette;
        for (const TColorCount &c : colors)
            palette.push_back(c.Color);
        return palette;
    }
    return MedianCut(std::move(colors));
}

// Gif is still set here when Finish was not reached, for instance after an exception. Closing can
// still write through AppendBytes, and Bytes exists until this body has ended.
TGifEncoder::~TGifEncoder()
{
    if (Gif)
        EGifCloseFile(Gif, nullptr);
}

void TGifEncoder::Fail(int error) const
{
    throw TError(QStringLiteral("The GIF animation cannot be written: %1").arg(QString::fromUtf8(GifErrorString(error))));
}

void TGifEncoder::Open(QSize size)
{
    if (size.width() > 65535 || size.height() > 65535)
        throw TError(QStringLiteral("The GIF animation would be %1x%2 pixels; a GIF holds at most 65535x65535")
                         .arg(size.width())
                         .arg(size.height()));
    int error = 0;
    Gif = EGifOpen(&Bytes, AppendBytes, &error);
    if (!Gif)
        Fail(error);
    // The version goes out with the header, so it is set before the screen descriptor. The
    // extensions for delays and looping belong to GIF89.
    EGifSetGifVersion(Gif, true);
    if (EGifPutScreenDesc(Gif, size.width(), size.height(), 8, 0, nullptr) == GIF_ERROR)
        Fail(Gif->Error);
    // Without the loop extension the animation plays once, so a single play needs none.
    if (Plays != 1)
        PutLoops();
}

// The application extension browsers read as the number of times to play again, 0 for ever.
void TGifEncoder::PutLoops()
{
    // The file counts repeats after the first play, low byte first: 300 plays give 299, stored as
    // 43 and 1.
    const int again = Plays == 0 ? 0 : std::min(Plays - 1, 65535);
    const GifByteType loops[3] = {1, GifByteType(again & 0xff), GifByteType(again >> 8)};
    if (EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_ERROR || EGifPutExtensionBlock(Gif, 3, loops) == GIF_ERROR ||
        EGifPutExtensionTrailer(Gif) == GIF_ERROR)
        Fail(Gif->Error);
}

void TGifEncoder::PutFrame(const QImage &part, QPoint at, int delayMs)
{
    GraphicsControlBlock control{};
    // The picture must stay on screen, since the next frame covers only the part that changed.
    control.DisposalMode = DISPOSE_DO_NOT;
    // GIF delays are in hundredths of a second, rounded to the nearest: 44 ms becomes 4 and 45 ms
    // becomes 5.
    control.DelayTime = std::clamp((delayMs + 5) / 10, 0, 65535);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
        Fail(Gif->Error);

    std::vector<QRgb> palette = PaletteOf(part);
    std::vector<GifPixelType> indices = Indices(part, palette);
    // giflib wants a power of two entries, at least two.
    int entries = 2;
    // Five colours take a table of 8; the spare entries are black and no index points at them.
    while (entries < int(palette.size()))
        entries *= 2;
    std::vector<GifColorType> colors(size_t(entries), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colors[i] = {GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])), GifByteType(qBlue(palette[i]))};
    ColorMapObject *map = GifMakeMapObject(entries, colors.data());
    const int put = EGifPutImageDesc(Gif, at.x(), at.y(), part.width(), part.height(), false, map);
    // giflib keeps its own copy of the map, and freeing ours before the check avoids a leak when
    // Fail throws.
    GifFreeMapObject(map);
    if (put == GIF_ERROR)
        Fail(Gif->Error);
    for (int y = 0; y < part.height(); ++y)
        if (EGifPutLine(Gif, indices.data() + size_t(y) * size_t(part.width()), part.width()) == GIF_ERROR)
            Fail(Gif->Error);
    // Checked after each frame, so the buffer can pass the limit by the frame just added before it
    // is refused.
    if (Bytes.size() > kMaxGifBytes)
        throw TError(QStringLiteral("The GIF animation would take more than %1 MiB").arg(kMaxGifBytes >> 20));
}

void TGifEncoder::Add(const QImage &frame, int delayMs)
{
    QImage picture = frame.convertToFormat(QImage::Format_RGB32);
    // The first frame fixes the screen size. A larger later frame is cropped to it, and a smaller
    // one is filled out with zero pixels.
    if (Gif && picture.size() != Last.size())
        picture = picture.copy(Last.rect());
    if (!Gif) {
        Open(picture.size());
        PutFrame(picture, {0, 0}, delayMs);
    } else {
        QRect changed = ChangedRect(Last, picture);
        // A frame like the one before still takes its time: one pixel, as it was.
        if (changed.isEmpty())
            changed = QRect(0, 0, 1, 1);
        PutFrame(picture.copy(changed), changed.topLeft(), delayMs);
    }
    // The whole picture is kept, not just the stored part, because the next frame is compared over
    // its full area.
    Last = picture;
}

QByteArray TGifEncoder::Finish()
{
    if (!Gif)
        throw TError(QStringLiteral("The animation has no frames"));
    int error = 0;
    const int closed = EGifCloseFile(Gif, &error);
    // Cleared before the result is checked, since Fail throws and the destructor would otherwise
    // close the same handle again.
    Gif = nullptr;
    if (closed == GIF_ERROR)
        Fail(error);
    return Bytes;
}
