// Making the folder a copy needs: find the deepest part of the path that
// exists, then make each missing level below it, top down.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolva {

// False when a missing level could not be made, else true. An existing
// folder, writable or not, and an existing plain file are left as they are.
bool createWritableDirectory(const std::string& path);

// The deepest member of path's chain (path, its parent, ...) that exists;
// the empty string when none of a relative path exists; none for none.
std::optional<std::string> existingPath(const std::optional<std::string>& path);

// The components leading from fromDir down to path, top first; empty when
// either is none, when they are equal, or when fromDir is not in path's chain.
std::vector<std::string> directoriesToAdd(const std::optional<std::string>& path,
                                          const std::optional<std::string>& fromDir);

// True when a folder stands at path at the end: there already, or made now.
bool ensureDirectory(const std::string& path);

}  // namespace tolva
