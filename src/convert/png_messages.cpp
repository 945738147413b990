// libpng writes its errors straight to standard error when its caller leaves the error handler
// to it, as Qt's PNG reader does, so a damaged PNG printed a raw "libpng error: ..." line before
// the converter's own one. Standard error belongs to the converter's lines, which scripts read:
// this definition, which the dynamic linker finds before libpng's, hands libpng a handler that
// ends the read as libpng's own does, without a word; the reader then fails, and the converter
// says why in its own line.
#include <dlfcn.h>

namespace {

using TPngMessage = void (*)(void *png, const char *message);
using TSetErrorFn = void (*)(void *png, void *errorPointer, TPngMessage error, TPngMessage warning);
using TLongJump = void (*)(void *png, int value);

// libpng is loaded with the Qt parts, privately, so it is found by its name among the loaded
// libraries rather than by the next definition in the program's own search order.
void *LibPngSymbol(const char *name)
{
    static void *const library = dlopen("libpng16.so.16", RTLD_LAZY | RTLD_NOLOAD);
    return library ? dlsym(library, name) : nullptr;
}

[[noreturn]] void QuietError(void *png, const char *)
{
    static const auto longJump = reinterpret_cast<TLongJump>(LibPngSymbol("png_longjmp"));
    longJump(png, 1);
    __builtin_unreachable();
}

} // namespace

extern "C" void png_set_error_fn(void *png, void *errorPointer, TPngMessage error, TPngMessage warning)
{
    static const auto setErrorFn = reinterpret_cast<TSetErrorFn>(LibPngSymbol("png_set_error_fn"));
    static const bool quiet = LibPngSymbol("png_longjmp") != nullptr;
    if (setErrorFn)
        setErrorFn(png, errorPointer, error || !quiet ? error : QuietError, warning);
}
