/*
 * Walks the text with nextCodePoint, which must advance at itself since the loop does not; any
 * undecodable sequence makes it invalid.
 */
#include "fuzz_check.h"

#include "core/base/paths.h"

namespace tolva::fuzz {

bool isValidUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (!nextCodePoint(text, at))
            return false;
    }
    return true;
}

}  // namespace tolva::fuzz
