#include "core/base/error.h"

#include <system_error>

namespace tolva {

Error Error::fromErrno(int code, const std::string& what)
{
    // The category's message is thread-safe, unlike strerror.
    return Error{code, what + ": " + std::generic_category().message(code)};
}

}  // namespace tolva
