#include "huge_page_image.h"

#include <climits>
#include <memory>
#include <sys/mman.h>

namespace {

constexpr qsizetype HugePage = 2 * 1024 * 1024;

void UnmapPixels(void *info)
{
    const auto *mapping = static_cast<const std::pair<void *, size_t> *>(info);
    munmap(mapping->first, mapping->second);
    delete mapping;
}

} // namespace

QImage HugePageImage(QSize size, QImage::Format format, qint64 byteLimit)
{
    if (size.isEmpty())
        return {};
    const qsizetype bytesPerLine =
        (qsizetype(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    if (bytes < HugePage || bytesPerLine > INT_MAX || bytes > byteLimit)
        return {};
    // Only whole, aligned 2 MiB stretches become huge pages, so the pixels start on a boundary.
    const size_t pixelBytes = size_t((bytes + HugePage - 1) / HugePage * HugePage);
    const size_t length = pixelBytes + size_t(HugePage);
    void *memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return {};
    const quintptr aligned = (quintptr(memory) + quintptr(HugePage) - 1) / quintptr(HugePage) * quintptr(HugePage);
    uchar *pixels = reinterpret_cast<uchar *>(aligned);
    madvise(pixels, pixelBytes, MADV_HUGEPAGE);
    auto mapping = std::make_unique<std::pair<void *, size_t>>(memory, length);
    QImage image(pixels, size.width(), size.height(), bytesPerLine, format, UnmapPixels, mapping.get());
    if (image.isNull()) {
        munmap(memory, length);
        return {};
    }
    mapping.release();
    return image;
}
