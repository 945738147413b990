#pragma once

#include "huge_pages.h"

#include <QtGlobal>
#include <memory>

// A file mapped to be read, safe against the file being cut short meanwhile. Another program may
// truncate a picture while it is decoded (a copy over it, an editor saving it), and reading a
// mapped page past the file's new end would end the whole process with SIGBUS. Such a page reads
// as zeros instead, and the mapping remembers that the file changed, so that the caller can read
// the file again as it now is.
class TFileMapping {
public:
    // The first `size` bytes of the open file; null when they cannot be mapped.
    static std::unique_ptr<TFileMapping> Map(int fd, qsizetype size);
    // The same bytes read into huge pages, where the kernel gives them and the file is of a few
    // to some tens of megabytes; else mapped. On virtual machines every page of a mapping costs
    // a fault, together several times what reading the file costs. A file cut short before the
    // read reads as zeros past its end, and counts as changed.
    static std::unique_ptr<TFileMapping> Read(int fd, qsizetype size);
    ~TFileMapping();
    TFileMapping(const TFileMapping &) = delete;
    TFileMapping &operator=(const TFileMapping &) = delete;

    const uchar *Data() const { return Bytes; }
    qsizetype Size() const { return Length; }
    // Whether a page was found cut off from the file, and read as zeros.
    bool FileChanged() const;

private:
    TFileMapping(const uchar *bytes, qsizetype length, int slot) : Bytes(bytes), Length(length), Slot(slot) {}
    const uchar *Bytes;
    qsizetype Length;
    // The mapping's slot, or -1 for bytes read into Pages.
    int Slot;
    std::unique_ptr<THugePages> Pages;
    bool CutShort = false;
};
