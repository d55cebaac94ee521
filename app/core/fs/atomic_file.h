#pragma once

#include <string>

#include "core/base/error.h"

namespace tolva {

// Replaces the file at `path` with `bytes` so that a reader finds either the
// old or the new content: a temporary file in the same folder, flushed and
// synced, renamed over the old one, then the folder synced. On failure the
// old file is left whole; the error names the path.
Result<void> writeFileAtomically(const std::string& path, const std::string& bytes);

// Whether new files can be made in `folder` (tries one, then removes it):
// unlike access(2) this also answers for root on a read-only mount.
bool canCreateFilesIn(const std::string& folder);

}  // namespace tolva
