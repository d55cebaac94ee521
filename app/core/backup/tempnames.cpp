/*
 * Builds temporary names from the prefix, the kind, 16 random hex digits, then as much of the
 * given name as fits in kNameMax bytes, and recognizes them by their prefix alone.
 */
#include "core/backup/tempnames.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/platform/platform.h"

namespace tolva {
namespace {

constexpr std::size_t kNameMax = 255;

std::uint64_t randomBits()
{
    std::uint64_t value = 0;
    if (platform::randomBytes(&value, sizeof value))
        return value;
    // Fallback: time and process id, good enough to avoid our own collisions.
    static std::uint64_t counter = 0;
    value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return value ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter;
}

}  // namespace

std::string temporaryName(const std::string& kind, const std::string& name)
{
    char random[17];
    // random holds the 16 hex digits and the terminating NUL.
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(randomBits()));
    std::string result = kTemporaryPrefix + kind + "-" + random + "-";
    std::size_t room = kNameMax > result.size() ? kNameMax - result.size() : 0;
    // If the cut falls on a UTF-8 continuation byte (10xxxxxx), take backs off to the first byte
    // of that character: with room 10 and a three-byte character at bytes 9 to 11, take becomes 9.
    std::size_t take = name.size() < room ? name.size() : room;
    // Never cut a multi-byte character in half.
    while (take > 0 && take < name.size() && (static_cast<unsigned char>(name[take]) & 0xC0) == 0x80)
        --take;
    return result + name.substr(0, take);
}

bool isTemporaryName(const std::string& name)
{
    return name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) == 0;
}

}  // namespace tolva
