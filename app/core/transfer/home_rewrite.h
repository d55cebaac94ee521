// The home folder's path rewritten in imported settings: in a text file
// (valid UTF-8, no NUL byte) each occurrence of the old home as a path (not
// within a longer name, and followed by "/", a quote, white space, ":" or
// the end) becomes the new home. "/home/alice/x" changes, "/home/alicia/x"
// and "/mnt/home/alice" do not. Binary files are left alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// The rewritten bytes, or none when the file is not text or holds no such path.
std::optional<std::string> rewrittenHome(std::string_view bytes, const std::string& oldHome,
                                         const std::string& newHome);
// A link's target under the old home, pointed under the new one; none when
// it leads elsewhere.
std::optional<std::string> rewrittenLinkTarget(const std::string& target, const std::string& oldHome,
                                               const std::string& newHome);

}  // namespace tolva
