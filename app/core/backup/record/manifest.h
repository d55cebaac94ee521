// The record of what one save held: the listed items copied whole into the
// slot backup folder. It is written last into the new backup, so it is
// synced and swapped in with it. A folder that exists in a backup only on the
// way to another item's copy is not a copy of that folder, and only this
// record tells the two apart. A backup made before the record existed has
// none: every copy in it counts as saved.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace tolva {

class Manifest {
public:
    Manifest() = default;
    explicit Manifest(std::vector<std::string> items);

    // True when item was saved itself or lies inside a folder that was.
    bool covers(const std::string& item) const;
    const std::vector<std::string>& items() const { return items_; }

    // Writes the record into the open slot backup folder; the caller syncs it.
    Result<void> write(int slotFolderFd) const;
    // Reads the record of the slot backup folder at path: none when there is
    // none, an error when it cannot be read (EBADMSG: not a record).
    static Result<std::optional<Manifest>> read(const std::string& slotFolder);

private:
    std::vector<std::string> items_;  // normalized paths
};

}  // namespace tolva
