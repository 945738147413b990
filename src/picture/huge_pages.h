#pragma once

#include <QtGlobal>
#include <memory>

// Memory the kernel may back with huge pages. A large picture touches thousands of fresh 4 KiB
// pages while it is decoded, and on virtual machines the faults on them cost more than the
// decoding itself; 2 MiB pages take a few hundred faults. The memory is not cleared.
class THugePages {
public:
    // Null when `bytes` is less than a huge page, more than `byteLimit`, or cannot be had; the
    // caller then allocates as usual.
    static std::unique_ptr<THugePages> Map(qsizetype bytes, qint64 byteLimit);
    ~THugePages();
    THugePages(const THugePages &) = delete;
    THugePages &operator=(const THugePages &) = delete;

    uchar *Data() const { return Aligned; }

private:
    THugePages(void *mapping, size_t length, uchar *aligned) : Mapping(mapping), Length(length), Aligned(aligned) {}
    void *Mapping;
    size_t Length;
    uchar *Aligned;
};
