/*
 * Maps one huge page more than the rounded-up size, so that an aligned block fits wherever the
 * mapping starts.
 */
#include "huge_pages.h"

#include <sys/mman.h>

namespace {

constexpr qsizetype HugePage = 2 * 1024 * 1024;

} // namespace

std::unique_ptr<THugePages> THugePages::Map(qsizetype bytes, qint64 byteLimit)
{
    if (bytes < HugePage || bytes > byteLimit)
        return nullptr;
    // Only whole, aligned 2 MiB stretches become huge pages, so the block starts on a boundary.
    const size_t blockBytes = size_t((bytes + HugePage - 1) / HugePage * HugePage);
    const size_t length = blockBytes + size_t(HugePage);
    void *memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    // Rounds up to a boundary: a mapping at 3 MiB gives a block at 4 MiB.
    const quintptr aligned = (quintptr(memory) + quintptr(HugePage) - 1) / quintptr(HugePage) * quintptr(HugePage);
    uchar *block = reinterpret_cast<uchar *>(aligned);
    // Only a hint; if refused, the block still works with ordinary pages.
    madvise(block, blockBytes, MADV_HUGEPAGE);
    return std::unique_ptr<THugePages>(new THugePages(memory, length, block));
}

THugePages::~THugePages()
{
    // Takes the mapping's own start, which may lie before Aligned.
    munmap(Mapping, Length);
}
