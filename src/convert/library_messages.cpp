// libjxl prints a trace of every fault it meets in a damaged file to standard error, a dozen raw
// lines before the converter's own one, and dav1d, which libheif decodes AVIF with, prints a line
// when libheif hands it a damaged picture ("Input validation check ... failed"); neither can be
// told not to: they are written with fprintf(stderr, ...) from inside the libraries. Standard error
// belongs to the converter's lines, which scripts read, so these definitions, which the dynamic
// linker finds before the C library's, drop what those libraries write there and pass every other
// call on unchanged. The decoder still fails, and the converter says why in its own line.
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

// The libraries whose writes to standard error are dropped, known by their files' names the first
// time they are seen, from then on by where they are loaded. The batch's threads print as well:
// where each lies is handed between them atomically.
struct TQuietLibrary {
    const char *FileName;
    std::atomic<const void *> Base{nullptr};
};

TQuietLibrary QuietLibraries[] = {{"/libjxl.so"}, {"/libdav1d.so"}};

bool IsQuiet(const Dl_info &info, TQuietLibrary &library)
{
    if (const void *known = library.Base.load(std::memory_order_acquire))
        return info.dli_fbase == known;
    const char *name = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
    if (!name || std::strncmp(name, library.FileName, std::strlen(library.FileName)) != 0)
        return false;
    library.Base.store(info.dli_fbase, std::memory_order_release);
    return true;
}

// Whether the code at `caller` lies in one of those libraries.
bool InQuietLibrary(const void *caller)
{
    Dl_info info{};
    if (!dladdr(caller, &info) || !info.dli_fbase)
        return false;
    for (TQuietLibrary &library : QuietLibraries)
        if (IsQuiet(info, library))
            return true;
    return false;
}

int Print(const void *caller, FILE *stream, int flag, const char *format, va_list arguments)
{
    if (stream == stderr && InQuietLibrary(caller))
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
