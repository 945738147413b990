// The Qt parts as a module of their own, which skribly-convert loads when a run first needs one.
#include "qt_parts_impl.h"

extern "C" __attribute__((visibility("default"))) TQtParts *SkriblyQtParts()
{
    static const std::unique_ptr<TQtParts> parts = NewLinkedQtParts();
    return parts.get();
}
