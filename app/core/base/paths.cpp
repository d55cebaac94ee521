/*
 * Pure string helpers over slash-separated byte paths and over UTF-8 text. The path functions
 * first strip trailing slashes through withoutTrailingSlashes, so "a/b/" and "a/b" give the same
 * answers, and "/" is the one result that ends in a slash. The UTF-8 helpers walk lead and
 * continuation bytes: byteOffsetOfChar turns a count of code points into a byte offset for utf8Mid
 * and utf8Left, while nextCodePoint decodes and checks a single sequence.
 */
#include "core/base/paths.h"

namespace tolva {
namespace {

// The path without trailing slashes, except that "/" (or "//") stays "/".
std::string withoutTrailingSlashes(const std::string& path)
{
    // end stops at 1, so a path made only of slashes keeps its first one: "///" gives "/", and ""
    // stays "".
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

// Byte offset of the code point at `index`, or text.size() when past the end.
std::size_t byteOffsetOfChar(const std::string& text, std::size_t index)
{
    std::size_t offset = 0;
    // Each step passes one lead byte and its continuation bytes; with "éx", where é takes two
    // bytes, index 1 gives offset 2, and an index past the end stops at text.size().
    for (std::size_t seen = 0; seen < index && offset < text.size(); ++seen) {
        ++offset;
        // Continuation bytes (10xxxxxx) belong to the character just started.
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

}  // namespace

std::string joinPath(const std::string& base, const std::string& component)
{
    // Leading slashes only mark the component as absolute; they are stripped so that it nests
    // under base instead of replacing it.
    std::size_t start = 0;
    while (start < component.size() && component[start] == '/')
        ++start;
    const std::string tail = withoutTrailingSlashes(component.substr(start));
    // With no base the component keeps a single leading slash if it had any: "" + "//c/" gives
    // "/c".
    if (base.empty())
        return component.empty() ? std::string() : (start > 0 ? "/" + tail : tail);
    std::string head = withoutTrailingSlashes(base);
    // A component of nothing but slashes adds nothing: "/a/" + "/" gives "/a".
    if (tail.empty() || tail == "/")
        return head;
    // Avoids a doubled slash under the root: "/" + "x" gives "/x".
    if (head == "/")
        return "/" + tail;
    return head + "/" + tail;
}

std::string parentPath(const std::string& path)
{
    const std::string trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/")
        return "/";
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    // Slashes left before the last component are stripped as well: "/a//b" gives "/a".
    return withoutTrailingSlashes(trimmed.substr(0, slash));
}

std::string fileNameOf(const std::string& path)
{
    const std::string trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/")
        return "/";
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string withoutExtension(const std::string& path)
{
    const std::string trimmed = withoutTrailingSlashes(path);
    const std::size_t slash = trimmed.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // This is the last dot in the whole path, and it only counts inside the last component past
    // its first byte: "a.b/c" and ".profile" come back unchanged, "file.tar.gz" gives "file.tar".
    const std::size_t dot = trimmed.rfind('.');
    const std::string name = trimmed.substr(nameStart);
    // A name of ".." has a dot past its first byte, so it is kept whole rather than cut to ".".
    if (dot == std::string::npos || dot <= nameStart || name == "..")
        return trimmed;
    return trimmed.substr(0, dot);
}

// The caller must hold at below text.size(), because the lead byte is read with no bound check.
std::optional<char32_t> nextCodePoint(const std::string& text, std::size_t& at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t extra = 0;
    char32_t code = 0;
    // A byte below 0x80 is a whole character, with nothing more to check.
    if (lead < 0x80) {
        ++at;
        return char32_t(lead);
    }
    // The lead byte's high bits give the number of continuation bytes and its low bits the start
    // of the value; a lone continuation byte, or a lead of 0xF8 and above, fails here.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    // The lead and all its continuation bytes must lie inside the text; a sequence cut off at the
    // end fails.
    if (at + extra >= text.size())
        return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (byte(at + k) & 0x3Fu);
    }
    // kSmallest holds the lowest value each length may carry, so an overlong form, such as "/"
    // written in two bytes, is refused.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    // at moves only on success, so a caller decides itself how to pass a malformed byte.
    at += extra + 1;
    return code;
}

std::string utf8Mid(const std::string& text, std::size_t index)
{
    // An index past the end gives text.size(), and substr at that offset yields "" instead of
    // throwing.
    return text.substr(byteOffsetOfChar(text, index));
}

std::string utf8Left(const std::string& text, std::size_t length)
{
    return text.substr(0, byteOffsetOfChar(text, length));
}

}  // namespace tolva
