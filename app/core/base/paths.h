// Path-string rules used throughout Tolva. Paths are byte strings ("/"
// separates components); nothing here touches the file system.
#pragma once

#include <optional>
#include <string>

namespace tolva {

// Joins with exactly one "/". An absolute component nests under the base:
// "/a/b" + "/c/d.plist" gives "/a/b/c/d.plist"; "" + "c" gives "c".
std::string joinPath(const std::string& base, const std::string& component);

// "/a/b" -> "/a", "/a" -> "/", "/" -> "/", "a" -> "", trailing "/" ignored.
std::string parentPath(const std::string& path);

// The last component; "/" for "/", "" for "".
std::string fileNameOf(const std::string& path);

// Drops the last component's extension and its dot, if any. A leading dot
// (".profile") is not an extension.
std::string withoutExtension(const std::string& path);

// QString::mid and QString::left on UTF-8 text, counting code points, so a
// multi-byte character is never cut in half. Counts past the end clamp.
std::string utf8Mid(const std::string& text, std::size_t index);
std::string utf8Left(const std::string& text, std::size_t length);

// The code point of the UTF-8 sequence at text[at], moving at past it; none,
// with at unchanged, for a sequence that is not well-formed: a stray or
// missing continuation byte, an overlong form, a surrogate, or a value beyond
// U+10FFFF.
std::optional<char32_t> nextCodePoint(const std::string& text, std::size_t& at);

}  // namespace tolva
