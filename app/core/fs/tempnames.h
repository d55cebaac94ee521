// Every temporary name the engine makes starts with one distinctive prefix,
// and only names that the journal records are ever cleaned up.
#pragma once

#include <string>

namespace tolva {

inline const std::string kTemporaryPrefix = ".tolva-tmp-";

// A fresh temporary name for something beside `name`: the prefix, the kind
// ("new" for a copy being made, "old" for a live item put aside), a random
// part, then as much of name as fits in one file name.
std::string temporaryName(const std::string& kind, const std::string& name);

bool isTemporaryName(const std::string& name);

}  // namespace tolva
