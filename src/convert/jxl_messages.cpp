// libjxl prints a trace of every fault it meets in a damaged file to standard error, a dozen raw
// lines before the converter's own one, and has no way to be told not to: they are written with
// fprintf(stderr, ...) from inside the library. Standard error belongs to the converter's lines,
// which scripts read, so these definitions, which the dynamic linker finds before the C library's,
// drop what libjxl writes there and pass every other call on unchanged. The decoder still fails,
// and the converter says why in its own line.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

using TVfprintfChk = int (*)(FILE *stream, int flag, const char *format, va_list arguments);

TVfprintfChk NextVfprintfChk()
{
    static const auto next = reinterpret_cast<TVfprintfChk>(dlsym(RTLD_NEXT, "__vfprintf_chk"));
    return next;
}

// Whether the code at `caller` lies in libjxl, known by its file's name, the first time it is
// seen; from then on by where it is loaded.
bool InLibJxl(const void *caller)
{
    // The batch's threads print as well: where libjxl lies is handed between them atomically.
    static std::atomic<const void *> libJxl{nullptr};
    Dl_info info{};
    if (!dladdr(caller, &info) || !info.dli_fbase)
        return false;
    if (const void *known = libJxl.load(std::memory_order_acquire))
        return info.dli_fbase == known;
    const char *name = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
    if (!name || std::strncmp(name, "/libjxl.so", 10) != 0)
        return false;
    libJxl.store(info.dli_fbase, std::memory_order_release);
    return true;
}

int Print(const void *caller, FILE *stream, int flag, const char *format, va_list arguments)
{
    if (stream == stderr && InLibJxl(caller))
        return 0;
    const TVfprintfChk next = NextVfprintfChk();
    return next ? next(stream, flag, format, arguments) : -1;
}

} // namespace

extern "C" int __vfprintf_chk(FILE *stream, int flag, const char *format, va_list arguments)
{
    return Print(__builtin_return_address(0), stream, flag, format, arguments);
}

extern "C" int __fprintf_chk(FILE *stream, int flag, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int printed = Print(__builtin_return_address(0), stream, flag, format, arguments);
    va_end(arguments);
    return printed;
}
