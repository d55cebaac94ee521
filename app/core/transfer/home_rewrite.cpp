/*
 * Replaces an old home path with a new one in imported file content and in link targets.
 * rewrittenHome replaces only occurrences that stand alone as a path, judged by the byte before
 * and the byte after. rewrittenLinkTarget accepts only a whole leading path part.
 */
#include "core/transfer/home_rewrite.h"

#include <QString>

#include <cstring>

namespace tolva {
namespace {

// "/" counts, so "/mnt/home/alice" does not match "/home/alice" at its tail.
bool continuesAName(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
           || c == '-' || c == '~' || c == '/';
}

bool endsAPath(char c)
{
    return c == '/' || c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':';
}

bool isText(std::string_view bytes)
{
    if (std::memchr(bytes.data(), 0, bytes.size()))
        return false;
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    // Invalid UTF-8 turns into replacement characters on decoding, so the round trip differs from
    // the raw bytes.
    return QString::fromUtf8(raw).toUtf8() == raw;
}

}  // namespace

std::optional<std::string> rewrittenHome(std::string_view bytes, const std::string& oldHome, const std::string& newHome)
{
    // An old home of "" or "/" would match nearly everywhere, so it is refused.
    if (oldHome.size() < 2 || oldHome == newHome || bytes.find(oldHome) == std::string_view::npos || !isText(bytes))
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    bool changed = false;
    std::size_t from = 0;
    for (std::size_t at; (at = bytes.find(oldHome, from)) != std::string_view::npos;) {
        const std::size_t end = at + oldHome.size();
        // For "x=/home/alice/y", the byte before is "=" and the byte after is "/": the path is
        // replaced. For "/home/alicia", the byte after is "i": it is kept.
        const bool alone = (at == 0 || !continuesAName(bytes[at - 1]))
                           && (end == bytes.size() || endsAPath(bytes[end]));
        out.append(bytes.substr(from, at - from));
        out.append(alone ? newHome : oldHome);
        changed = changed || alone;
        from = end;
    }
    out.append(bytes.substr(from));
    // None when every occurrence was embedded in a longer name.
    return changed ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

std::optional<std::string> rewrittenLinkTarget(const std::string& target, const std::string& oldHome,
                                               const std::string& newHome)
{
    if (oldHome.size() < 2 || oldHome == newHome)
        return std::nullopt;
    if (target == oldHome)
        return newHome;
    // "/home/alicex" is not under "/home/alice": the next byte must be "/".
    if (target.size() > oldHome.size() && target.compare(0, oldHome.size(), oldHome) == 0
        && target[oldHome.size()] == '/')
        return newHome + target.substr(oldHome.size());
    return std::nullopt;
}

}  // namespace tolva
