// Preloaded into the tests of a build for another processor when they run under qemu-user
// (scripts/test-arm64). Qt starts processes with clone(CLONE_PIDFD) wherever waitid(P_PIDFD)
// answers, and qemu-user 7 answers it but refuses that clone, so that no test could start the
// converter; told that the kernel lacks pidfds, Qt forks as it does on older kernels.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <cstdlib>
#include <sys/syscall.h>

namespace {

constexpr long kPidfdIdType = 3; // P_PIDFD

// The processes a test starts are the build machine's own (a shell) or go through the emulator,
// which preloads the shim again: none of them is to be handed an arm64 library to preload.
[[gnu::constructor]] void ForgetPreload()
{
    unsetenv("LD_PRELOAD");
}

} // namespace

extern "C" long syscall(long number, ...) noexcept
{
    va_list list;
    va_start(list, number);
    long args[6];
    for (long &arg : args)
        arg = va_arg(list, long);
    va_end(list);
    if (number == SYS_waitid && args[0] == kPidfdIdType) {
        errno = ENOSYS;
        return -1;
    }
    using TSyscall = long (*)(long, ...);
    static const auto next = reinterpret_cast<TSyscall>(dlsym(RTLD_NEXT, "syscall"));
    return next(number, args[0], args[1], args[2], args[3], args[4], args[5]);
}
