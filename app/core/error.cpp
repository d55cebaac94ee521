/*
 * Builds errors whose text adds the C library's description of an errno code.
 */
#include "core/error.h"

#include <cstring>

namespace tolva {

Error Error::fromErrno(int code, const std::string& what)
{
    return Error{code, what + ": " + std::strerror(code)};
}

}  // namespace tolva
