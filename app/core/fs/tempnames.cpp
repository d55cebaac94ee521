#include "core/fs/tempnames.h"

#include <QRandomGenerator>

#include <cstdio>

namespace tolva {
namespace {

constexpr std::size_t kNameMax = 255;

}  // namespace

std::string temporaryName(const std::string& kind, const std::string& name)
{
    // The system's random source, thread-safe on every platform Qt runs on.
    const unsigned long long bits = QRandomGenerator::system()->generate64();
    char random[17];
    std::snprintf(random, sizeof random, "%016llx", bits);
    std::string result = kTemporaryPrefix + kind + "-" + random + "-";
    std::size_t room = kNameMax > result.size() ? kNameMax - result.size() : 0;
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
