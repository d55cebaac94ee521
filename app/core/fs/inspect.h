// A look at a live item before a restore replaces it, so that what the swap
// could not undo is refused while the item is still untouched.
#pragma once

#include <optional>
#include <string>

#include "core/base/reason.h"

namespace tolva {

// Why the item at path must not be swapped for its backup copy, or none:
//   - another file system is mounted at it or inside it (the swap would
//     carry the mount away, and removing the previous version would empty
//     it), a bind mount of the same file system included;
//   - an entry in it is immutable or append-only, so the previous version
//     could never be removed after the swap.
// Nothing there, or a link, is no obstacle (a link is replaced, never followed).
std::optional<Reason> obstacleToReplacing(const std::string& path);
// The same for moving the item into an undo entry whole: a folder that cannot
// be looked into is no obstacle there, since a rename does not read it.
std::optional<Reason> obstacleToKeeping(const std::string& path);

}  // namespace tolva
