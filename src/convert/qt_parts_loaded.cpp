// skribly-convert's Qt parts: a module installed with the program, loaded when a run first needs
// one of them, so that every other run starts without the drawing library.
#include "qt_parts.h"

#include "error.h"

#include <QByteArray>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr const char *kModuleName = "skribly-convert-qt.so";

QByteArray ProgramFolder()
{
    QByteArray path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), size_t(path.size()));
    if (length <= 0 || length >= path.size())
        return {};
    path.truncate(qsizetype(length));
    return path.left(path.lastIndexOf('/'));
}

// The module lies in the program's own library folder, installed and in the build tree alike.
QByteArray ModulePath()
{
    return ProgramFolder() + '/' + SKRIBLY_QT_PARTS_DIR + '/' + kModuleName;
}

TQtParts *LoadModule()
{
    const QByteArray path = ModulePath();
    if (access(path.constData(), F_OK) != 0)
        throw TError(QStringLiteral("%1 is missing from the installation: %2")
                         .arg(QLatin1String(kModuleName), QString::fromLocal8Bit(path)));
    void *module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw TError(QStringLiteral("cannot load %1: %2").arg(QString::fromLocal8Bit(path),
                                                             QString::fromLocal8Bit(dlerror())));
    using TEntry = TQtParts *(*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(module, "SkriblyQtParts"));
    if (!entry)
        throw TError(QStringLiteral("%1 is not the module of this skribly-convert").arg(QString::fromLocal8Bit(path)));
    return entry();
}

} // namespace

TQtParts &QtParts()
{
    static std::once_flag loaded;
    static TQtParts *parts = nullptr;
    std::call_once(loaded, [] { parts = LoadModule(); });
    return *parts;
}
