// The unified diff of a changed text file against its saved copy, as the
// system's own `diff -u` writes it. Files that are large or do not look like
// text get a short reason instead.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/error.h"

namespace tolva {

// Larger files get no diff: the window would not show one well.
inline constexpr std::uint64_t kLargestDiffedFile = 1024 * 1024;

// Not binary: no NUL byte in the first block, and well-formed UTF-8 or,
// failing that, no control characters beside the usual white space.
bool looksLikeText(const std::string& bytes);

// diff -u of the regular files at savedPath and livePath, the header naming
// them savedLabel and liveLabel (control characters shown escaped). An error
// says why there is none: "binary file", "larger than 1 MiB", "diff is not
// installed", "the contents are the same", diff's own error, or a timeout.
// No shell is involved: the files reach diff as open descriptors, so no name
// is ever read as an option.
Result<std::string> unifiedDiff(const std::string& savedPath, const std::string& livePath,
                                const std::string& savedLabel, const std::string& liveLabel, int timeoutMs = 10000);

}  // namespace tolva
