#include "file_mapping.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The mappings in use, where the signal handler can find them without taking a lock. A slot is
// free while its start is 0.
struct TSlot {
    std::atomic<quintptr> Start{0};
    std::atomic<quintptr> End{0};
    std::atomic<bool> Changed{false};
};
constexpr quintptr kClaimed = 1;
std::array<TSlot, 64> Slots;
quintptr PageSize = 4096;
struct sigaction Previous {};

void PassOn(int signal, siginfo_t *info, void *context)
{
    if ((Previous.sa_flags & SA_SIGINFO) != 0 && Previous.sa_sigaction) {
        Previous.sa_sigaction(signal, info, context);
    } else if (Previous.sa_handler != SIG_DFL && Previous.sa_handler != SIG_IGN) {
        Previous.sa_handler(signal);
    } else {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

// A page of a mapping that lies past the file's end is put back as a page of zeros, and the
// read that faulted is tried again.
void OnBusError(int signal, siginfo_t *info, void *context)
{
    const quintptr address = quintptr(info->si_addr);
    for (TSlot &slot : Slots) {
        const quintptr start = slot.Start.load();
        if (start <= kClaimed || address < start || address >= slot.End.load())
            continue;
        void *page = reinterpret_cast<void *>(address & ~(PageSize - 1));
        if (mmap(page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        slot.Changed.store(true);
        return;
    }
    PassOn(signal, info, context);
}

bool InstallHandler()
{
    PageSize = quintptr(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &Previous) == 0;
}

int ClaimSlot()
{
    for (size_t i = 0; i < Slots.size(); ++i) {
        quintptr free = 0;
        if (Slots[i].Start.compare_exchange_strong(free, kClaimed))
            return int(i);
    }
    return -1;
}

} // namespace

std::unique_ptr<TFileMapping> TFileMapping::Map(int fd, qsizetype size)
{
    static const bool handled = InstallHandler();
    if (!handled || size <= 0)
        return nullptr;
    const int slot = ClaimSlot();
    if (slot < 0)
        return nullptr;
    void *bytes = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) {
        Slots[size_t(slot)].Start.store(0);
        return nullptr;
    }
    TSlot &s = Slots[size_t(slot)];
    s.Changed.store(false);
    s.End.store(quintptr(bytes) + quintptr(size));
    s.Start.store(quintptr(bytes));
    return std::unique_ptr<TFileMapping>(new TFileMapping(static_cast<const uchar *>(bytes), size, slot));
}

std::unique_ptr<TFileMapping> TFileMapping::Read(int fd, qsizetype size)
{
    constexpr qsizetype kMinBytes = 4 * 1024 * 1024;
    constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;
    std::unique_ptr<THugePages> pages = size >= kMinBytes ? THugePages::Map(size, kMaxBytes) : nullptr;
    if (!pages)
        return Map(fd, size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t read = pread(fd, pages->Data() + done, size_t(size - done), off_t(done));
        if (read == 0)
            break;
        if (read < 0 && errno != EINTR)
            return Map(fd, size);
        done += std::max<ssize_t>(read, 0);
    }
    std::unique_ptr<TFileMapping> copy(new TFileMapping(pages->Data(), size, -1));
    copy->Pages = std::move(pages);
    // Fresh pages are zeros, as a mapping reads past a file's new end.
    copy->CutShort = done < size;
    return copy;
}

TFileMapping::~TFileMapping()
{
    if (Slot < 0)
        return;
    // Let go of the slot first: once the pages are unmapped, their addresses may be another's.
    Slots[size_t(Slot)].Start.store(kClaimed);
    munmap(const_cast<uchar *>(Bytes), size_t(Length));
    Slots[size_t(Slot)].Start.store(0);
}

bool TFileMapping::FileChanged() const
{
    if (Slot < 0)
        return CutShort;
    return Slots[size_t(Slot)].Changed.load();
}
