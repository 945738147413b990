#pragma once

#include "error.h"

#include <exception>

// The text the general error display shows for a failure: the program's own message for a
// TError, the library's description for anything else.
inline QString ErrorMessage(const std::exception &error)
{
    if (auto *own = dynamic_cast<const TError *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}
