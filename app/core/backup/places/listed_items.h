// What a record found in the backup tree (an undo record, the journal) may
// act on, whatever the record says: the listed items of every slot as the
// store holds them now. Records are not orders: a data folder copied from
// another machine or home brings records naming paths that are not this
// user's items, and those are refused.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tolva {

struct ListedItems {
    // Slot backup folder name ("03-Safari") -> that slot's listed items.
    std::map<std::string, std::vector<std::string>> bySlot;

    // True when path is one of the slot's listed items or lies inside one.
    bool coversInSlot(const std::string& slotFolderName, const std::string& path) const;
    // The same, for the items of any slot.
    bool covers(const std::string& path) const;
    // True when path is itself a listed item of any slot (not only inside one).
    bool lists(const std::string& path) const;
    // These items added to the slot's own (an operation's slot, as it was given).
    void add(const std::string& slotFolderName, const std::vector<std::string>& items);
};

}  // namespace tolva
