// The Qt parts linked into the program, as the tests have them.
#include "qt_parts_impl.h"

TQtParts &QtParts()
{
    static const std::unique_ptr<TQtParts> parts = NewLinkedQtParts();
    return *parts;
}
