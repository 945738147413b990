// Pictures up to 4096 pixels a side, read the ways the program reads them: whole, by bands, and
// by bands at a reduced size. What counts here is what a picture costs: a file must not make the
// readers take more time or memory than its size calls for.
#include "direct_decoders.h"
#include "error.h"
#include "fuzz_checks.h"
#include "picture_limits.h"
#include "picture_lines.h"
#include "picture_reader.h"
#include "scratch_file.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr qint64 MaxSide = 4096;
constexpr qint64 MarginBytes = qint64(128) << 20;

bool BudgetsChecked = false;

// The most memory the process has held since the last reset, in bytes: pages mapped directly
// (huge pages, file mappings) count as much as the heap.
qint64 PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The size the file says it has, as far as the picture's own header tells; the largest picture
// the check takes when it tells nothing. A PNG with a chunk far longer than the file is not shown
// to Qt's reader, which would set the chunk's length aside before finding the file short, as the
// picture reader refuses it before any reader sees it.
qint64 ClaimedPixels(QByteArrayView data)
{
    const auto *start = reinterpret_cast<const uchar *>(data.data());
    if (IsPng(start, data.size()) && PngClaimsFarMoreThanItHolds(start, data.size()))
        return MaxSide * MaxSide;
    QByteArray bytes = data.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    if (!size.isValid() || size.width() > MaxSide || size.height() > MaxSide)
        return MaxSide * MaxSide;
    return qint64(size.width()) * size.height();
}

void ReadWhole(QByteArrayView data)
{
    QByteArray bytes = data.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        (void)DecodePicture(buffer);
    } catch (const TError &) {
    }
}

void ReadByBands(const QString &file, bool reduced)
{
    try {
        const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
        if (!lines)
            return;
        if (reduced)
            lines->ReduceTo(QSize(80, 40));
        const int height = lines->Size().height();
        for (int top = 0; top < height; top += 64) {
            qsizetype stride = 0;
            if (!lines->Lines(top, std::min(top + 63, height - 1), stride))
                return;
        }
        lines->Finish();
    } catch (const TError &) {
    }
}

} // namespace

void CheckLargePictureBudgets()
{
    BudgetsChecked = true;
}

std::optional<QString> CheckLargePicture(QByteArrayView data)
{
    const TPixelLimitScope largeOnly(MaxSide);
    const qint64 pixels = ClaimedPixels(data);
    const QString file = WriteScratchFile(QStringLiteral("large"), data);
    ResetPeakResident();
    const qint64 before = PeakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    ReadWhole(data);
    ReadByBands(file, false);
    ReadByBands(file, true);
    if (!BudgetsChecked)
        return std::nullopt;
    // Under the sanitizers a pixel costs far more time than in the program, and their shadow
    // and quarantine take memory of their own.
    const auto took = std::chrono::steady_clock::now() - start;
    if (took > std::chrono::seconds(2) + std::chrono::nanoseconds(pixels * 400))
        return QStringLiteral("reading a picture of %1 pixels took %2 ms")
            .arg(pixels)
            .arg(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    const qint64 held = PeakResidentBytes() - before;
    const qint64 allowed = pixels * 4 * 5 / 4 + MarginBytes;
    if (held > allowed)
        return QStringLiteral("reading a picture of %1 pixels took %2 MB, more than %3 MB")
            .arg(pixels)
            .arg(held >> 20)
            .arg(allowed >> 20);
    return std::nullopt;
}
