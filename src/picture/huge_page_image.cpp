/*
 * Lays a QImage over a huge-page block and ties the block's life to the image's.
 */
#include "huge_page_image.h"

#include "huge_pages.h"

#include <climits>

namespace {

void ReleasePages(void *pages)
{
    delete static_cast<THugePages *>(pages);
}

} // namespace

QImage HugePageImage(QSize size, QImage::Format format, qint64 byteLimit)
{
    if (size.isEmpty())
        return {};
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits, 72 bits, take 12 bytes.
    const qsizetype bytesPerLine =
        (qsizetype(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    if (bytesPerLine > INT_MAX)
        return {};
    std::unique_ptr<THugePages> pages = THugePages::Map(bytesPerLine * size.height(), byteLimit);
    if (!pages)
        return {};
    QImage image(pages->Data(), size.width(), size.height(), bytesPerLine, format, ReleasePages, pages.get());
    if (image.isNull())
        return {};
    // From here ReleasePages frees the block; until now `pages` did, on the null return too.
    pages.release();
    return image;
}
