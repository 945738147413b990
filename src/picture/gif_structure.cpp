/*
 * Walks a GIF's blocks from the device's current position, skipping their contents, to count whole
 * frames and word the first fault met. WalkGifBlocks makes one TGifWalk for a single pass: Damage
 * loops over the blocks, and a helper whose read comes up short returns false, which ends the walk
 * with a message. An empty message means no fault was found.
 */
#include "gif_structure.h"

#include <QByteArray>
#include <optional>

namespace {

constexpr char kImageSeparator = 0x2C;
constexpr char kExtensionIntroducer = 0x21;
constexpr char kTrailer = 0x3B;

class TGifWalk {
public:
    explicit TGifWalk(QIODevice &device) : Device(device) {}

    QString Damage()
    {
        const QByteArray header = Device.read(13);
        if (header.size() < 13 || !header.startsWith("GIF8"))
            return QStringLiteral("The GIF file's header is cut short");
        // Byte 10 is the packed byte: 0x91 has its top bit set and 1 in its low three, so 3 * 4 =
        // 12 bytes are skipped.
        if (!SkipColorTable(quint8(header[10])))
            return QStringLiteral("The GIF file's colour table is cut short");
        for (;;) {
            char introducer = 0;
            // Browsers show a file that ends between blocks, its trailer left out, as it is.
            if (!Device.getChar(&introducer))
                return {};
            if (introducer == kTrailer)
                return {};
            if (introducer == kExtensionIntroducer) {
                if (!Device.getChar(nullptr) || !SkipSubBlocks())
                    return Cut();
            } else if (introducer == kImageSeparator) {
                if (!SkipImage())
                    return Cut();
                // Counted once its data is passed, so that Frames + 1 names the frame at hand.
                ++Frames;
            } else {
                return QStringLiteral("Frame %1 of the animation is damaged: a block of unknown kind 0x%2")
                    .arg(Frames + 1)
                    .arg(quint8(introducer), 2, 16, QLatin1Char('0'));
            }
        }
    }

    int Frames = 0;

private:
    QString Cut() const { return QStringLiteral("Frame %1 of the animation is cut short").arg(Frames + 1); }

    bool Skip(qint64 count) { return count == 0 || Device.read(count).size() == count; }

    // The colour table that follows a descriptor whose packed byte is `flags`, if it has one.
    bool SkipColorTable(quint8 flags) { return (flags & 0x80) == 0 || Skip(3 * (qint64(1) << ((flags & 7) + 1))); }

    bool SkipSubBlocks()
    {
        for (;;) {
            char size = 0;
            if (!Device.getChar(&size))
                return false;
            if (size == 0)
                return true;
            // Plain char may be signed: without the cast a length of 200 would become -56.
            if (!Skip(quint8(size)))
                return false;
        }
    }

    bool SkipImage()
    {
        const QByteArray descriptor = Device.read(9);
        if (descriptor.size() < 9 || !SkipColorTable(quint8(descriptor[8])))
            return false;
        // The LZW code size, then the image data.
        return Device.getChar(nullptr) && SkipSubBlocks();
    }

    QIODevice &Device;
};

} // namespace

TGifBlocks WalkGifBlocks(QIODevice &device)
{
    TGifWalk walk(device);
    // Kept ahead of the return: inside the braces, Frames would be copied first, while still 0.
    QString damage = walk.Damage();
    return {walk.Frames, std::move(damage)};
}
